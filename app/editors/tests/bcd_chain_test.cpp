// The BCD editor's motor operations on the wire: the library's real link to the motor-chain
// emulator on a pseudo-terminal, three Drivon motors, each receiving its generated program; a
// program that does not build ends the download there; run all and stop all with their texts.
#include <gtest/gtest.h>

#include "app/editors/tests/bcd_editor_fixture.h"
#include "engine/idri_comm.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"

namespace tavlo::testing {
namespace {

using Lines = std::vector<std::string>;

class BcdChainTest : public ::testing::Test {
 protected:
  BcdChainTest() {
    // A motor that does not answer is given up after 200 ms.
    fx.program().slides().getCommunication()->getObject()->setTimeout(200);
    program = fx.pathProgram("pallet.bcd", 20);
    form = fx.open(program);
  }
  // The compiled program beside the generated program of the motor.
  std::string compiled(int motor) {
    std::string path = editors::generatedProgramPath(program, motor);
    return BcdEditorFixture::read(path.substr(0, path.size() - 4) + ".dvx");
  }
  std::string status() { return fx.control<QLabel>("status")->text().toStdString(); }

  MotorChainEmulator chain{{.motors = 3}};
  BcdEditorFixture fx{{.virtualMotors = 0, .types = {1, 1, 1}, .chain = &chain, .sql = ""}};
  std::string program;
  editors::BcdProgramForm* form = nullptr;
};

TEST_F(BcdChainTest, EveryMotorReceivesItsOwnProgram) {
  ASSERT_NE(form, nullptr);
  fx.clearCalls();
  fx.motorButton("build_download")->trigger();
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "All programs are successfully built and downloaded to motors.");
  EXPECT_EQ(fx.boxes()[0].title, "Build and Download successful");
  EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Information));
  for (int m = 1; m <= 3; ++m) {
    EXPECT_FALSE(compiled(m).empty());
    EXPECT_EQ(chain.motor(m).program, compiled(m)) << m;
  }
  EXPECT_NE(chain.motor(1).program, chain.motor(2).program);
  EXPECT_EQ(status(),
            "Program " + editors::generatedProgramPath(program, 3) + " downloaded to MotorZ");

  fx.clearCalls();
  fx.motorButton("run")->trigger();
  EXPECT_EQ(fx.boxes().back().text, "All programs are successfully running on motors.");
  EXPECT_EQ(fx.boxes().back().title, "Run successful");
  EXPECT_EQ(status(),
            "Running program " + editors::generatedProgramPath(program, 3) + " on motor MotorZ");
  fx.motorButton("stop")->trigger();
  EXPECT_EQ(fx.boxes().back().text, "All programs successfully stopped on motors.");
  EXPECT_EQ(fx.boxes().back().title, "Stop successful");
  EXPECT_EQ(status(),
            "Stopped program " + editors::generatedProgramPath(program, 3) + " on motor MotorZ");
}

TEST_F(BcdChainTest, AProgramThatDoesNotBuildEndsTheDownloadAtItsMotor) {
  ASSERT_NE(form, nullptr);
  // Motor 2's program is spoilt after the fill wrote it.
  std::ofstream(editors::generatedProgramPath(program, 2), std::ios::binary)
      << "GOSUB(\r\nNOT A COMMAND ((\r\n";
  fx.clearCalls();
  fx.motorButton("build_download")->trigger();
  const std::string failure =
      "Program " + editors::generatedProgramPath(program, 2) + " failed to build";
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, failure);
  EXPECT_EQ(fx.boxes()[0].title, "Build failed");
  EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_TRUE(fx.logged(failure));
  EXPECT_EQ(chain.motor(1).program, compiled(1));
  EXPECT_TRUE(chain.motor(3).program.empty());
  EXPECT_TRUE(fx.control<QToolBar>("tbBCD")->isEnabled()) << "the controls come back";

  // A motor that does not answer ends run all and stop all there; the motors after it are not
  // asked.
  chain.updateMotor(1, [](EmulatedMotor& m) { m.dead = true; });
  chain.updateMotor(2, [](EmulatedMotor& m) { m.commands.clear(); });
  fx.clearCalls();
  fx.motorButton("run")->trigger();
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text,
            "Program " + editors::generatedProgramPath(program, 1) + " failed to run on MotorX");
  EXPECT_EQ(fx.boxes()[0].title, "Run failed");
  fx.clearCalls();
  fx.motorButton("stop")->trigger();
  EXPECT_EQ(fx.boxes()[0].title, "Stop failed");
  EXPECT_TRUE(chain.motor(2).commands.empty());
}

}  // namespace
}  // namespace tavlo::testing
