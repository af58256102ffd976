// The single-motor program editor on the wire: the library's real link to the motor-chain
// emulator on a pseudo-terminal, three Drivon motors. Build, download, upload back into the
// programs folder, run and stop with their texts, and the "failed" texts of a motor without
// power.
#include <gtest/gtest.h>

#include <QAction>

#include "app/editors/tests/single_motor_editor_fixture.h"
#include "engine/idri_comm.h"
#include "library/motorlink/icommunication.h"

namespace tavlo::testing {
namespace {

using editors::SingleMotorProgramForm;
using Lines = std::vector<std::string>;

// Each test opens a program in the editor, triggers toolbar actions by name and then checks both
// ends of the link: the status line and message boxes in the editor, and the program and command
// lines held by the emulated motor. The number at the end of the file name matches the motor
// expected to take part, so move_1.smp goes with motor 1 and dead_2.smp with motor 2. Recorded
// command lines are cleared before a step whose exact traffic is compared.
class SingleMotorChainTest : public ::testing::Test {
 protected:
  SingleMotorChainTest() {
    // A motor that does not answer is given up after 200 ms.
    fx.program().slides().getCommunication()->getObject()->setTimeout(200);
    // Drops whatever opening the link has already sent, so a test starts with empty lists.
    clearLines();
  }
  void clearLines() {
    for (int m = 1; m <= 3; ++m)
      chain.updateMotor(m, [](EmulatedMotor& motor) { motor.commands.clear(); });
  }
  // The empty string stands for "no box yet", so a missing box fails the comparison instead of
  // calling back() on an empty vector.
  std::string lastBoxTitle() { return fx.boxes().empty() ? "" : fx.boxes().back().title; }

  // Must stay declared before fx: fx opens its link to this chain while being built and has to be
  // destroyed first.
  MotorChainEmulator chain{{.motors = 3}};
  SingleMotorEditorFixture fx{{.chain = &chain}};
};

TEST_F(SingleMotorChainTest, BuildsDownloadsUploadsRunsAndStopsTheMotorsProgram) {
  const std::string program = fx.write("move_1.smp", "a=5\r\nMP\r\nEND\r\n");
  SingleMotorProgramForm* form = fx.open(program);
  ASSERT_NE(form, nullptr);
  const std::string name = "MotorX";

  SingleMotorEditorFixture::action(form, "build")->trigger();
  EXPECT_EQ(lastBoxTitle(), "Build successful");
  SingleMotorEditorFixture::action(form, "download")->trigger();
  EXPECT_EQ(SingleMotorEditorFixture::status(form),
            "Program " + program + " downloaded to " + name);
  EXPECT_EQ(lastBoxTitle(), "Download successful");
  // The build left its result beside the source as move_1.dvx; the motor must hold exactly these
  // bytes, not the source text.
  const std::string compiled = SingleMotorEditorFixture::read(fx.file("programs/move_1.dvx"));
  EXPECT_EQ(chain.motor(1).program, compiled);

  // The motor's program comes back into the programs folder and the editor shows it.
  const std::string destination = fx.file("programs/MotorX_1.smp");
  SingleMotorEditorFixture::action(form, "upload")->trigger();
  EXPECT_EQ(SingleMotorEditorFixture::status(form),
            "Program uploaded from " + name + " to " + destination);
  EXPECT_EQ(lastBoxTitle(), "Upload successful");
  EXPECT_EQ(form->currentFilePath(), destination);
  EXPECT_EQ(form->windowTitle().toStdString(), destination);
  std::string shown;
  // The view's plain text separates lines with LF alone, so CRs are dropped before comparing.
  for (char c : compiled)
    if (c != '\r') shown += c;
  EXPECT_EQ(SingleMotorEditorFixture::text(form) + "\n", shown + "\n");
  // The upload reused the open window, which is why form stays valid and the texts below name the
  // destination file.
  EXPECT_EQ(fx.application().singleMotorWindows().size(), 1u);

  // Removes the download and upload traffic, so that the exact comparison sees only what "run"
  // sends.
  clearLines();
  SingleMotorEditorFixture::action(form, "run")->trigger();
  EXPECT_EQ(SingleMotorEditorFixture::status(form),
            "Running program " + destination + " on motor " + name);
  EXPECT_EQ(lastBoxTitle(), "Run successful");
  EXPECT_EQ(chain.motor(1).commands, (Lines{"TALK", "RUN"}));
  clearLines();
  SingleMotorEditorFixture::action(form, "stop")->trigger();
  EXPECT_EQ(SingleMotorEditorFixture::status(form),
            "Stopped program " + destination + " on motor " + name);
  EXPECT_EQ(lastBoxTitle(), "Stop successful");
  EXPECT_EQ(chain.motor(1).commands, (Lines{"END", "TALK"}));
}

TEST_F(SingleMotorChainTest, AMotorWithoutPowerGivesTheFailedTexts) {
  const std::string program = fx.write("dead_2.smp", "a=5\r\nEND\r\n");
  SingleMotorProgramForm* form = fx.open(program);
  ASSERT_NE(form, nullptr);
  SingleMotorEditorFixture::action(form, "build")->trigger();
  ASSERT_EQ(lastBoxTitle(), "Build successful");
  // Power goes only after the build has succeeded, so the failures below come from the link
  // actions.
  chain.updateMotor(2, [](EmulatedMotor& m) { m.dead = true; });
  const std::string name = "MotorY";
  const struct {
    const char* action;
    std::string status;
    const char* title;
  } cases[] = {
      {"download", "Program " + program + " failed to download to " + name, "Download failed"},
      {"run", "Program " + program + " failed to run on " + name, "Run failed"},
      {"stop", "Program " + program + " failed to stop on " + name, "Stop failed"},
      {"upload", "Program failed to upload from " + name, "Upload failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Leaves only this action's box in the list, which makes the count of one and the index 0
    // below meaningful.
    fx.clearCalls();
    SingleMotorEditorFixture::action(form, c.action)->trigger();
    EXPECT_EQ(SingleMotorEditorFixture::status(form), c.status);
    ASSERT_EQ(fx.boxes().size(), 1u);
    EXPECT_EQ(fx.boxes()[0].title, c.title);
    EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  }
  EXPECT_EQ(form->currentFilePath(), program) << "a failed upload loads nothing";
}

}  // namespace
}  // namespace tavlo::testing
