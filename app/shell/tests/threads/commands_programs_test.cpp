// Multi-motor programs calling the library's Commands object from their own threads, wired as the
// program windows wire their engines, on the simulated chain and the simulated external module:
// the waits of two programs, the general stop that only one wait takes, and two programs' path
// runs one after the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/program_threads.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "app/shell/tests/threads/simulated_plant.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motorlink/motor_simulation.h"
#include "library/script/commands.h"
#include "library/script/io_data.h"
#include "library/script/io_point.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {
namespace {

using basic::RunResult;

// The lines a program prints and the end of its run.
class OutputListener : public basic::EngineListener {
 public:
  void output(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool printed(const std::string& line) {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct Program {
  Program(int number, const std::string& source) {
    engine.setSource(source);
    shell::connectProgramEngine(engine, number, listener);
  }
  ~Program() {
    engine.stop();
    pumpEventsUntil(MonotonicClock::now() + 10s, [this] { return !engine.running(); });
  }
  bool ended() const { return !engine.running(); }

  basic::Engine engine;
  std::shared_ptr<OutputListener> listener = std::make_shared<OutputListener>();
};

class CommandsProgramsTest : public ::testing::Test {
 protected:
  CommandsProgramsTest() {
    openSimulatedPlant(
        lib_,
        "INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet');"
        "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) VALUES (1, 'Line1', 2, 1);"
        "INSERT INTO Node (nodeName, pathKey, datasetKey, p1, p2, p3, orderNumber) VALUES "
        "('a', 1, 2, 4000, 4000, 0, 1), ('b', 1, 2, 6000, 4000, 0, 2);"
        "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Go', 1), (2, 'Ready', 1);");
    setMainEventLoopLevel(1);
    lib_.library().user()->setUserRole(korrin::UserRoles::DEVELOPER);
    logged_ = lib_.library().log()->messagedLogged.connect(
        [this](const std::string& text, int16_t) { log_.push_back(text); });
  }
  ~CommandsProgramsTest() override { lib_.library().flags().programStop = false; }

  korrin::LinearSlides& slides() { return *lib_.library().linearSlides(); }
  std::shared_ptr<Dispatch> commands() {
    return lib_.library().object(korrin::LibrarySlot::Commands);
  }
  std::shared_ptr<korrin::MotorSimulation> motor(int index) {
    return slides().motors()->itemAs<korrin::MotorSimulation>(index);
  }
  std::shared_ptr<korrin::IO> externalInput(int position) {
    auto module = std::dynamic_pointer_cast<korrin::IIOData>(
        lib_.library().object(korrin::LibrarySlot::IOData));
    return module->ios(korrin::IOTypes::DIGITAL_INPUT)->item(position).toObjectOf<korrin::IO>();
  }
  std::shared_ptr<korrin::Path> storedPath(const std::string& name) {
    const auto dataSet = lib_.library().dataSets()->getDatasetByName("Pallet");
    return slides().getPathFromNodePath(dataSet->getPathByName(name));
  }
  // A program with the library's object registered as a program window registers it.
  std::unique_ptr<Program> program(int number, const std::string& source) {
    auto p = std::make_unique<Program>(number, source);
    p->engine.addExtension("-tavlo.", commands());
    p->engine.addExtension("-Pallet.Line1.", storedPath("Line1"));
    return p;
  }
  size_t loggedCount(const std::string& line) const {
    return static_cast<size_t>(std::count(log_.begin(), log_.end(), line));
  }

  TempLibrary lib_;
  korrin::Event<const std::string&, int16_t>::Connection logged_;
  // Written on the GUI thread (the library logs there), read there.
  std::vector<std::string> log_;
};

TEST_F(CommandsProgramsTest, TwoProgramsWaitOnTheirOwnAndTheGeneralStopEndsOneWait) {
  // A slow move of motor 1 that outlasts the test.
  motor(1)->goWithVelocity(motor(1)->position() < motor(1)->travel() / 2 ? 65536 : -65536, 16);
  auto a = program(1,
                   "Sub Main\n"
                   "  Debug.Print \"A \" & tavlo.WaitForSwitch(0, \"Go\", 1)\n"
                   "  On Error Resume Next\n"
                   "  r = tavlo.WaitForSwitch(0, \"Ready\", 1)\n"
                   "  Debug.Print \"A \" & Err.Number & \" \" & r\n"
                   "End Sub\n");
  auto b = program(2,
                   "Sub Main\n"
                   "  On Error Resume Next\n"
                   "  r = tavlo.WaitForStop(1, 0, \"Ready\", 1, True, 600)\n"
                   "  Debug.Print \"B \" & Err.Number & \" \" & r\n"
                   "End Sub\n");
  ASSERT_TRUE(a->engine.start());
  ASSERT_TRUE(b->engine.start());
  ASSERT_TRUE(runMainLoopUntil([&] {
    return loggedCount("Waiting for inputSwitch Go on external IO to have status = 1") == 1 &&
           loggedCount("Executing WaitForStop command for motor 1") == 1;
  }));

  // The wait's steps run on the GUI thread, which its lines name.
  EXPECT_EQ(loggedCount("WaitForSwitch command started in thread " +
                        std::to_string(static_cast<long>(::gettid()))),
            1u);

  // The input comes on: A's wait returns while B's goes on.
  externalInput(1)->setState(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return a->listener->printed("A True"); }));
  EXPECT_FALSE(b->ended());
  EXPECT_TRUE(motor(1)->isMoving());

  // Both wait now, each looking at the stop flag; the general stop sets it once.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return loggedCount("Waiting for inputSwitch Ready on external IO to have status = 1") == 1;
  }));
  auto& stopProgram = dynamic_cast<korrin::Commands&>(*commands());
  stopProgram.StopProgram("");
  ASSERT_TRUE(runMainLoopUntil([&] { return a->ended() || b->ended(); }));
  EXPECT_FALSE(lib_.library().flags().programStop) << "the wait that ended took the request";
  Program& stopped = a->ended() ? *a : *b;
  Program& waiting = a->ended() ? *b : *a;
  EXPECT_EQ(stopped.listener->lines().back(), a->ended() ? "A 5 " : "B 5 ");
  EXPECT_FALSE(waiting.ended());

  // The other wait still ends through its own condition.
  externalInput(2)->setState(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return waiting.ended(); }));
  EXPECT_EQ(waiting.listener->lines().back(), &waiting == a.get() ? "A 0 True" : "B 0 True");
  for (Program* p : {a.get(), b.get()})
    EXPECT_EQ(p->engine.lastResult().outcome, RunResult::Outcome::Completed)
        << p->engine.lastResult().description;
  // B's wait, whichever way it ended, stopped the motor only when its input came on.
  EXPECT_EQ(motor(1)->isMoving(), &waiting != b.get());
}

TEST_F(CommandsProgramsTest, PathRunsOfTwoProgramsRunOneAfterTheOther) {
  const std::string source =
      "Sub Main\n"
      "  tavlo.DoPath Pallet.Line1, 50, 500\n"
      "  Debug.Print \"done\"\n"
      "End Sub\n";
  auto a = program(1, source);
  auto b = program(2, source);
  ASSERT_TRUE(a->engine.start());
  ASSERT_TRUE(b->engine.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return a->ended() && b->ended(); }, 120s));
  for (Program* p : {a.get(), b.get()}) {
    EXPECT_EQ(p->engine.lastResult().outcome, RunResult::Outcome::Completed)
        << p->engine.lastResult().description;
    EXPECT_TRUE(p->listener->printed("done"));
  }
  // Each run from its start line to its closing line, the second after the first.
  std::vector<std::string> runs;
  for (const std::string& line : log_)
    if (line == "Executing DoPath command for path Line1" || line == "DoPath command done.")
      runs.push_back(line);
  EXPECT_EQ(runs, (std::vector<std::string>{
                      "Executing DoPath command for path Line1", "DoPath command done.",
                      "Executing DoPath command for path Line1", "DoPath command done."}));
  EXPECT_EQ(motor(1)->position(), 6000);
  EXPECT_EQ(motor(2)->position(), 4000);
}

TEST_F(CommandsProgramsTest, ArgumentsLeftOutOrNamedReachTheirParameters) {
  auto p = program(1,
                   "Sub Main\n"
                   "  Debug.Print tavlo.WaitForStop(1, , , , , 5)\n"
                   "  Debug.Print tavlo.WaitForStop(timeOutSeconds:=5)\n"
                   "  Debug.Print tavlo.CheckSwitch(0, \"Go\")\n"
                   "End Sub\n");
  externalInput(1)->setState(true);
  ASSERT_TRUE(p->engine.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return p->ended(); }));
  EXPECT_EQ(p->engine.lastResult().outcome, RunResult::Outcome::Completed)
      << p->engine.lastResult().description;
  EXPECT_EQ(p->listener->lines(), (std::vector<std::string>{"True", "True", " 1 "}));
  EXPECT_EQ(loggedCount("Executing WaitForStop command for motor 1"), 1u);
  EXPECT_EQ(loggedCount("Executing WaitForStop command for motor 0"), 1u);
}

}  // namespace
}  // namespace tavlo::testing
