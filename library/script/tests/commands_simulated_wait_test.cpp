// The waits of Commands on the simulated chain and the simulated external module, with the
// motion waits' clock injected (each reading one second later): every wait kind against the
// time-outs -1, 0 and 3, a stop request before or during the wait, and a condition met at once or
// only late. Late means between two polls, long after any time-out has passed; a row that
// neither times out nor looks at the stop request ends only then.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor_simulation.h"
#include "library/script/commands.h"
#include "library/script/io_data.h"
#include "library/script/io_point.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::Variant;

// Runs the acts between the polls of a wait on the GUI thread: a queued call that queues itself
// again runs once per pass of events (Qt delivers a call posted during a pass in the next one),
// and does the act of that pass.
class BetweenPolls {
 public:
  explicit BetweenPolls(std::map<int, std::function<void()>> acts)
      : acts_(std::move(acts)), alive_(std::make_shared<bool>(true)) {
    queue();
  }
  ~BetweenPolls() { *alive_ = false; }
  BetweenPolls(const BetweenPolls&) = delete;
  BetweenPolls& operator=(const BetweenPolls&) = delete;
  int passes() const { return passes_; }

 private:
  void queue() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
          if (!*alive) return;
          ++passes_;
          if (const auto act = acts_.find(passes_); act != acts_.end()) act->second();
          queue();
        },
        Qt::QueuedConnection);
  }

  std::map<int, std::function<void()>> acts_;
  std::shared_ptr<bool> alive_;
  int passes_ = 0;
};

class CommandsSimulatedWaitTest : public ::testing::Test {
 protected:
  CommandsSimulatedWaitTest() {
    tavlo::testing::loadFreshSettings(
        lib_, tavlo::testing::MotorChainFixture::typingSql({1, 1}) +
                  "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Go', 1);"
                  "UPDATE Config SET keyValue = '2' WHERE keyName = 'softwareMotors';");
    slides().setIsSimulation(true);
    slides().setIsSimulationMute(true);
    slides().openConnection(9600, "COM1");
  }
  ~CommandsSimulatedWaitTest() override { lib_.library().flags().programStop = false; }

  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  std::shared_ptr<MotorSimulation> motor(int index) {
    return slides().motors()->itemAs<MotorSimulation>(index);
  }
  std::shared_ptr<IO> goInput() {
    auto module = std::dynamic_pointer_cast<IIOData>(lib_.library().object(LibrarySlot::IOData));
    return module->ios(IOTypes::DIGITAL_INPUT)->item(1).toObjectOf<IO>();
  }
  // A slow move towards the farther end of the stroke: it outlasts every row.
  void startLongMove(int index) {
    const std::shared_ptr<MotorSimulation> m = motor(index);
    m->goWithVelocity(m->position() < m->travel() / 2 ? 65536 : -65536, 16);
  }
  std::string call(const char* member, std::vector<Variant> args) {
    try {
      auto commands = lib_.library().object(LibrarySlot::Commands);
      return tavlo::invokeMember(*commands, member, tavlo::MemberKind::Method, args, {}).toString();
    } catch (const tavlo::AutomationError& e) {
      return "#" + std::to_string(e.number());
    }
  }

  tavlo::testing::TempLibrary lib_;
  tavlo::testing::ScopedMotorWaitClock clock_{1s};
};

TEST_F(CommandsSimulatedWaitTest, TheWaitMatrix) {
  enum Kind { Plain, MonitorMotor, MonitorExternal, SwitchMotor, SwitchExternal };
  // Per kind, one line per time-out (-1, 0, 3) of six cells: condition met at once with no stop
  // request, one before, one during; then the condition late, in the same order. A cell is the
  // outcome - T True at once, L True when the condition came late, F False (time-out), 5 error
  // 5 - and "!" when the stop request is still set afterwards. A request "during" comes after
  // the first poll, so a wait that ends there never sees it.
  struct Grid {
    Kind kind;
    const char* name;
    std::vector<Variant> args;  // without the time-out
    std::vector<std::vector<std::string>> cells;
  };
  const std::vector<Grid> grids = {
      // The plain wait of simulated motors ignores the stop request.
      {Plain,
       "plain WaitForStop",
       {Variant(int16_t{1}), Variant(int16_t{-1}), Variant(""), Variant(int16_t{1}), Variant(true)},
       {{"T", "T!", "T", "L", "L!", "L!"},
        {"T", "T!", "T", "F", "F!", "F"},
        {"T", "T!", "T", "F", "F!", "F!"}}},
      // The monitored wait looks at the clock and the request only with a time-out of 0 or
      // more, the clock first.
      {MonitorMotor,
       "WaitForStop monitored on a motor input",
       {Variant(int16_t{1}), Variant(int16_t{2}), Variant("In1"), Variant(int16_t{1}),
        Variant(true)},
       {{"T", "T!", "T", "L", "L!", "L!"},
        {"T", "T!", "T", "F", "F!", "F"},
        {"T", "T!", "T", "F", "5", "5"}}},
      {MonitorExternal,
       "WaitForStop monitored on an external input",
       {Variant(int16_t{1}), Variant(int16_t{0}), Variant("Go"), Variant(int16_t{1}),
        Variant(true)},
       {{"T", "T!", "T", "L", "L!", "L!"},
        {"T", "T!", "T", "F", "F!", "F"},
        {"T", "T!", "T", "F", "5", "5"}}},
      // WaitForSwitch looks at the request only without a time-out (below 1).
      {SwitchMotor,
       "WaitForSwitch on a motor",
       {Variant(int16_t{1}), Variant("In2"), Variant(int16_t{1})},
       {{"T", "T!", "T", "L", "5", "5"},
        {"T", "T!", "T", "L", "5", "5"},
        {"T", "T!", "T", "F", "F!", "F!"}}},
      {SwitchExternal,
       "WaitForSwitch on the external module",
       {Variant(int16_t{0}), Variant("Go"), Variant(int16_t{1})},
       {{"T", "T!", "T", "L", "5", "5"},
        {"T", "T!", "T", "L", "5", "5"},
        {"T", "T!", "T", "F", "F!", "F!"}}},
  };
  const int32_t timeOuts[] = {-1, 0, 3};
  const char* requests[] = {"no stop request", "stop request before", "stop request during"};
  constexpr int kLatePass = 20;
  bool& stopFlag = lib_.library().flags().programStop;

  for (const Grid& grid : grids) {
    const bool waitsForStop =
        grid.kind == Plain || grid.kind == MonitorMotor || grid.kind == MonitorExternal;
    for (int t = 0; t < 3; ++t) {
      for (int cell = 0; cell < 6; ++cell) {
        const bool met = cell < 3;
        const int request = cell % 3;
        SCOPED_TRACE(std::string(grid.name) + ", time-out " + std::to_string(timeOuts[t]) + ", " +
                     (met ? "met" : "late") + ", " + requests[request]);
        // At rest, inputs off; then the row's state.
        for (int m = 1; m <= 2; ++m)
          motor(m)->StopMotion(false);
        motor(2)->setInputState(1, 0);
        motor(1)->setInputState(2, 0);
        goInput()->setState(false);
        auto satisfy = [&] {
          switch (grid.kind) {
            case Plain:
              motor(1)->StopMotion(false);
              break;
            case MonitorMotor:
              motor(2)->setInputState(1, 1);
              break;
            case MonitorExternal:
            case SwitchExternal:
              goInput()->setState(true);
              break;
            case SwitchMotor:
              motor(1)->setInputState(2, 1);
              break;
          }
        };
        if (waitsForStop) startLongMove(1);
        if (met) satisfy();
        stopFlag = request == 1;

        std::vector<Variant> args = grid.args;
        args.emplace_back(timeOuts[t]);
        std::string outcome;
        int passes = 0;
        {
          BetweenPolls acts(
              {{1, [&] { stopFlag = stopFlag || request == 2; }}, {kLatePass, satisfy}});
          outcome = call(grid.kind <= MonitorExternal ? "WaitForStop" : "WaitForSwitch", args);
          passes = acts.passes();
        }
        std::string expected = grid.cells[t][cell];
        const bool flagAfter = expected.back() == '!';
        if (flagAfter) expected.pop_back();
        const std::map<std::string, std::string> outcomes = {
            {"T", "True"}, {"L", "True"}, {"F", "False"}, {"5", "#5"}};
        EXPECT_EQ(outcome, outcomes.at(expected));
        EXPECT_EQ(stopFlag, flagAfter);
        if (expected == "L") {
          EXPECT_GE(passes, kLatePass) << "ended before its condition came";
        } else {
          EXPECT_LT(passes, kLatePass) << "ended only by the late condition";
        }
        // The monitored wait stops the motor when it ends through its input; a time-out or a
        // stop request leaves it moving.
        if (grid.kind == MonitorMotor || grid.kind == MonitorExternal) {
          EXPECT_EQ(motor(1)->isMoving(), expected == "F" || expected == "5");
        }
      }
    }
  }
}

}  // namespace
}  // namespace korrin
