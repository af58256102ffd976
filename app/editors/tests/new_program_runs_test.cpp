// Programs made by the New Program wizard with the shipped templates run in their program window
// against the simulated motors, in millimetre and in inch display: a dispensing run over two
// joined paths, a palletizing grid of 3 x 2 cells, and pick and place with three places. Each
// ends without error with the motors where its last move put them, and its logged lines come in
// the order of its moves.
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <chrono>

#include "app/editors/bcd_services.h"
#include "app/editors/multi_motor_program_form.h"
#include "app/editors/tests/new_program_wizard_fixture.h"
#include "app/shell/application.h"
#include "app/shell/threaded_window.h"
#include "basic/run_control.h"
#include "library/motorlink/imotor.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "testsupport/main_loop.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

using namespace std::chrono_literals;

struct Display {
  int unit;
  const char* name;
  // Texts typed in the fields, and the logged numbers, in this unit.
  const char* speed;         // dispensing speed (the bound is 100 mm/s)
  const char* acceleration;  // dispensing acceleration (the bound is 500 mm/s²)
  const char* gridLength;    // X: two cells further than the first
  const char* gridDelta;     // the distance between cells, also Y
  std::vector<std::string> cells;
  std::vector<std::string> pickAndPlace;
  int32_t gridEnd[2];  // where the last cell is, in counts
};

const Display kMillimetres{
    2,
    "mm",
    "50",
    "500",
    "10",
    "5",
    {"Cell 1/1 at 0, 0", "Cell 1/2 at 5, 0", "Cell 1/3 at 10, 0", "Cell 2/1 at 0, 5",
     "Cell 2/2 at 5, 5", "Cell 2/3 at 10, 5"},
    {"Home at 0, 0", "Pick at 5, 15", "Place 1 at 10, 0", "Pick at 5, 15", "Place 2 at 10, 10",
     "Pick at 5, 15", "Place 3 at 20, 10", "Home at 0, 0"},
    {4000, 2000}};

const Display kInches{
    3,
    "inch",
    "2",
    "19",
    "0.4",
    "0.2",
    {"Cell 1/1 at 0, 0", "Cell 1/2 at 0.2, 0", "Cell 1/3 at 0.4, 0", "Cell 2/1 at 0, 0.2",
     "Cell 2/2 at 0.2, 0.2", "Cell 2/3 at 0.4, 0.2"},
    {"Home at 0, 0", "Pick at 0.197, 0.591", "Place 1 at 0.394, 0", "Pick at 0.197, 0.591",
     "Place 2 at 0.394, 0.394", "Pick at 0.197, 0.591", "Place 3 at 0.787, 0.394", "Home at 0, 0"},
    {4064, 2032}};

class WizardProgramRunsTest : public ::testing::TestWithParam<Display> {
 protected:
  WizardProgramRunsTest() : fx({.motors = 2, .unit = GetParam().unit}) {
    openGuiThreadCalls();
    prepareGuiThreadCalls();
    setMainEventLoopLevel(1);
    fx.open();
  }
  ~WizardProgramRunsTest() override {
    for (const auto& window : fx.main().application()->threadedWindows())
      window->stopProgram();
    fx.main().application()->shutDownPrograms(10s);
    openGuiThreadCalls();
  }

  // Runs the program that Finish opened, to its end; the lines it logged through
  // tavlo.LogMessage (those beginning with one of the heads), in order.
  std::vector<std::string> run(const std::string& name, std::vector<std::string> heads) {
    const std::string file = fx.program(name);
    std::shared_ptr<shell::ThreadedWindow> window;
    for (const auto& w : fx.main().application()->threadedWindows())
      if (w->getFileName() == file) window = w;
    if (!window) {
      ADD_FAILURE() << "no window of " << file;
      return {};
    }
    auto* form = dynamic_cast<editors::MultiMotorProgramForm*>(window->window());
    if (!form) {
      ADD_FAILURE() << "not a program window";
      return {};
    }
    window->startProgram();
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          return !form->engine().running() &&
                 form->engine().lastResult().outcome != basic::RunResult::Outcome::None;
        },
        60s));
    const basic::RunResult result = form->engine().lastResult();
    EXPECT_EQ(result.outcome, basic::RunResult::Outcome::Completed)
        << result.line << ": " << result.description << "\n"
        << fx.read(file);
    std::vector<std::string> lines;
    std::istringstream log(fx.shell().logText());
    for (std::string line; std::getline(log, line);)
      for (const std::string& head : heads)
        if (const size_t at = line.find(head); at != std::string::npos) {
          std::string message = line.substr(at);
          while (!message.empty() && (message.back() == '\r' || message.back() == '\t'))
            message.pop_back();
          lines.push_back(message);
        }
    return lines;
  }
  std::vector<int32_t> positions() {
    return {editors::bcdMotor(1).position(), editors::bcdMotor(2).position()};
  }
  void percentagesAndFinish() {
    ASSERT_EQ(fx.wizard().page(), editors::NewProgramWizard::PercentageMotionPage);
    fx.type("txtSpeedPercentage", "100");
    fx.type("txtAccelerationPercentage", "100");
    fx.click("cmdFinish");
    ASSERT_FALSE(fx.wizard().isVisible());
  }

  NewProgramWizardFixture fx;
};

TEST_P(WizardProgramRunsTest, DispensingRunsThePathsOneAfterTheOther) {
  const Display& d = GetParam();
  fx.startProgram("optMMP", "glue");
  fx.click("optDispensing");
  fx.click("cmdNext");
  fx.clickNode("treeData", "Glue/Paths/J1", true);
  fx.clickNode("treeData", "Glue/Paths/J2", true);
  fx.click("cmdNext");
  fx.type("txtSpeedAbsolute", d.speed);
  fx.type("txtAccelerationAbsolute", d.acceleration);
  fx.click("cmdFinish");
  ASSERT_FALSE(fx.wizard().isVisible());
  run("glue.mmp", {});
  // J1 goes to (10 mm, 0), J2 on to (10 mm, 10 mm).
  const std::vector<int32_t> at = positions();
  EXPECT_NEAR(at[0], 4000, 2);
  EXPECT_NEAR(at[1], 4000, 2);
}

TEST_P(WizardProgramRunsTest, PalletizingVisitsEveryCellRowAfterRow) {
  const Display& d = GetParam();
  fx.startProgram("optMMP", "pallet");
  fx.click("optPalletizing");
  fx.click("cmdNext");
  fx.type("txtX", d.gridLength);
  fx.type("txtY", d.gridDelta);
  fx.type("txtXdelta", d.gridDelta);
  fx.type("txtYdelta", d.gridDelta);
  fx.click("cmdNext");
  percentagesAndFinish();
  EXPECT_EQ(run("pallet.mmp", {"Cell "}), d.cells);
  EXPECT_EQ(positions(), (std::vector<int32_t>{d.gridEnd[0], d.gridEnd[1]}));
}

TEST_P(WizardProgramRunsTest, PickAndPlacePutsEachPartOnItsPlace) {
  const Display& d = GetParam();
  fx.startProgram("optMMP", "pnp");
  fx.click("optMMPPickAndPlace");
  fx.click("cmdNext");
  const char* tree = "mmpPickAndPlaceTreeData";
  fx.clickNode(tree, "Glue/Points/Home");
  fx.click("cmdMMPHome");
  fx.clickNode(tree, "Glue/Points/Pick");
  fx.click("cmdMMPPick");
  fx.clickNode(tree, "Glue/Points");
  fx.clickCheckBox("Glue/Points/Home");
  fx.clickCheckBox("Glue/Points/Pick");
  fx.click("cmdMMPPlaces");
  fx.click("cmdNext");
  percentagesAndFinish();
  EXPECT_EQ(run("pnp.mmp", {"Home at", "Pick at", "Place "}), d.pickAndPlace);
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Units, WizardProgramRunsTest, ::testing::Values(kMillimetres, kInches),
                         [](const ::testing::TestParamInfo<Display>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavlo::testing
