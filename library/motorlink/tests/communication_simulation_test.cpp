// The simulated chain over three simulated motors on a real settings file: the command
// interpreter form by form, the reply queue, the configured motor count, the engine host's path
// interface with no port, and the members by name.
#include "library/motorlink/communication_simulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/idri_comm.h"
#include "engine/idri_path.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/tests/simulated_motor_fixture.h"
#include "platform/member_table.h"

namespace korrin::testing {
namespace {

namespace B = MotorStatusWordBits;

// Motors 1 (a Tamble type), 2 (a Drivon type) and 3 (an Oskel actuator) on the simulated chain,
// in the slides' list as a connection puts them.
class SimulatedChainTest : public SimulatedMotorTest {
 public:
  // Maps a one-based motor number to the zero-based vector. It indexes motors_ and not the slides'
  // list, so m(1) stays the same motor after chain() reorders the list. It is public because the
  // checks in the tests' rows call it through a SimulatedChainTest reference, which protected
  // access would not allow.
  MotorSimulation& m(int index) { return *motors_[static_cast<size_t>(index - 1)]; }

 protected:
  // The link is made before the motors, because init hands it to them. The tests rely on the list
  // order set at the end: place 1 holds the motor that starts at 1000, place 2 the one at 2000,
  // place 3 the one at 3000.
  void SetUp() override {
    SimulatedMotorTest::SetUp();
    sim_ = std::make_shared<CommunicationSimulation>();
    for (int32_t index = 1; index <= 3; ++index) {
      MotorSimulation::Options options;
      options.homingTimeScale = 0;
      // Ignores the range it is asked for and gives a fixed number, so the start positions are
      // known. The index is captured by value because the function can run after the loop has
      // moved on.
      options.random = [index](int32_t, int32_t) { return 1000 * index; };
      auto m = std::make_shared<MotorSimulation>(options);
      m->init(index, sim_, 4000);
      motors_.push_back(m);
    }
    chain(motors_);
  }
  // Copies the queue and takes nothing from it, so a test can look at the replies and still read
  // or purge them afterwards.
  std::vector<std::string> queued() const {
    return {sim_->replies().begin(), sim_->replies().end()};
  }

  std::shared_ptr<CommunicationSimulation> sim_;
  std::vector<std::shared_ptr<MotorSimulation>> motors_;
};

TEST_F(SimulatedChainTest, EachFormActsOnItsMotorAndQueuesItsReply) {
  struct Row {
    std::string command;
    // The whole queue after the command, not just its newest entry. An empty list therefore also
    // demands that the replies of the row before are gone.
    std::vector<std::string> replies;
    std::function<void(SimulatedChainTest&)> check;
  };
  // The rows run in this order on one chain with no reset between them. "1RO3" reads the output
  // that "1O3=1" set, and "1BCD_OFF" ends the program that "1BCD_ON" started and "1END" left
  // running. "1D=-250" gives 1000 - 250 = 750, counted from where the motor stands; from the
  // buffered target of 4000 it would be 3750.
  const std::vector<Row> rows = {
      {"1RP", {"1000"}, nullptr},
      {"3RA", {"0"}, nullptr},
      {"3RV", {"0"}, nullptr},
      {"2RAMPS", {"1000"}, nullptr},
      {"2RE", {"1000"}, nullptr},
      {"1RSP", {"24576/477K"}, nullptr},
      {"1RBt", {"0"}, nullptr},
      {"1RBx", {}, nullptr},  // a bit the simulation does not keep: no reply
      {"1O3=1", {}, [](auto& t) { EXPECT_EQ(t.m(1).getOutputState(3), 1); }},
      {"1RO3", {"1"}, nullptr},
      {"2RO3", {"0"}, nullptr},
      {"2RI4", {"0"}, nullptr},
      {"1P=4000=5", {}, [](auto& t) { EXPECT_EQ(t.m(1).bufferedPosition(), 4000); }},
      {"1D=-250", {}, [](auto& t) { EXPECT_EQ(t.m(1).bufferedPosition(), 750); }},
      {"1A=2.5", {}, [](auto& t) { EXPECT_EQ(t.m(1).axis().bufferedAcceleration(), 2); }},
      {"1V=-500", {}, [](auto& t) { EXPECT_EQ(t.m(1).bufferedVelocity(), -500); }},
      {"1MV", {}, [](auto& t) { EXPECT_EQ(t.m(1).axis().mode(), SimulatedAxis::Mode::Velocity); }},
      {"1MP", {}, [](auto& t) { EXPECT_EQ(t.m(1).axis().mode(), SimulatedAxis::Mode::Position); }},
      {"3OFF", {}, [](auto& t) { EXPECT_TRUE(t.m(3).isServoOff()); }},
      {"1BCD_ON", {}, [](auto& t) { EXPECT_TRUE(t.m(1).programRunning()); }},
      {"1END", {}, [](auto& t) { EXPECT_TRUE(t.m(1).programRunning()); }},
      {"1BCD_OFF", {}, [](auto& t) { EXPECT_FALSE(t.m(1).programRunning()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    sim_->WriteCommand(row.command);
    EXPECT_EQ(queued(), row.replies);
    // A row given nullptr holds an empty std::function, and calling that would throw.
    if (row.check) row.check(*this);
  }
  // Covers the row with no reply too: a status bit that is not kept is passed over silently,
  // unlike a command the interpreter does not know.
  EXPECT_FALSE(loggedPart("doesn't support")) << lib_.logText();
  EXPECT_TRUE(logged("> 1O3=1"));
  EXPECT_TRUE(logged("> 1RSP"));
  EXPECT_FALSE(loggedPart("> 1RP")) << "status polls stay out of the log";
  EXPECT_FALSE(loggedPart("> 1RO3"));
}

TEST_F(SimulatedChainTest, RepliesReadBackOnceInOrder) {
  sim_->WriteCommand("1RP");
  EXPECT_EQ(sim_->ReadResponse(), "1000");
  // An empty queue reads as empty text and raises no error.
  EXPECT_EQ(sim_->ReadResponse(), "");

  // Every motor answers in motor order, the moving one with 1.
  sim_->WriteCommand("2P=4000");
  // Velocity and acceleration are buffered first; "2G" then starts the move with what is buffered.
  sim_->WriteCommand("2V=64425");
  sim_->WriteCommand("2A=16");
  sim_->WriteCommand("2G");
  sim_->WriteCommand("0RBt");
  EXPECT_EQ(queued(), (std::vector<std::string>{"0", "1", "0"}));
  // getResponseOf purges the three status replies, queues one position for each motor and takes
  // the first. The other two stay behind. Motor 2 still answers 2000 although it is moving,
  // because no timer tick has passed since its start.
  EXPECT_EQ(sim_->getResponseOf("0RP"), "1000") << "the first motor's reply";
  EXPECT_EQ(queued(), (std::vector<std::string>{"2000", "3000"})) << "until the next purge";
  EXPECT_EQ(sim_->getResponseOf("1RSP"), "24576/477K");
  EXPECT_TRUE(queued().empty());

  EXPECT_GT(runToEnd(m(2), 2000), 0);
  EXPECT_EQ(m(2).position(), 4000);
  EXPECT_FALSE(m(2).isMoving());

  // "X" stops a running move where it stands.
  sim_->WriteCommand("2P=40000");
  // This move sends just a new target. The velocity and acceleration buffered for the first move
  // are still in force.
  sim_->WriteCommand("2G");
  for (int i = 0; i < 50; ++i)
    timer().tick();
  sim_->WriteCommand("2X");
  EXPECT_FALSE(m(2).isMoving());
  // The stop also takes the motor off the timer, so later ticks cannot move it on.
  EXPECT_FALSE(timer().isRegistered(2));
  // The two bounds below show that the motor had left 4000 and was stopped short of its target. A
  // jump to the end or a return to the start would fail one of them.
  const int32_t stoppedAt = m(2).position();
  EXPECT_GT(stoppedAt, 4000);
  EXPECT_LT(stoppedAt, 40000);

  // A velocity-mode move started by command runs down to the negative limit.
  sim_->WriteCommand("3MV");
  sim_->WriteCommand("3V=-500000");
  sim_->WriteCommand("3A=1000");
  sim_->WriteCommand("3G");
  EXPECT_TRUE(m(3).isMoving());
  // No tick comes between the start and this stop, so the two checks around it compare the moving
  // state and not a distance covered.
  sim_->WriteCommand("3S");
  EXPECT_FALSE(m(3).isMoving());
}

TEST_F(SimulatedChainTest, CommandsReachTheMotorNowInTheList) {
  EXPECT_EQ(sim_->getResponseOf("1RP"), "1000");
  // The list refilled in another order, then the first motor gone and a new one in its place:
  // each command reaches the motor the list holds when it runs.
  chain({motors_[2], motors_[0], motors_[1]});
  // The address is a place in the list and not the number given to init. With the order 3, 1, 2
  // the address 1 reaches the motor standing at 3000, and the address 2 reaches the one at 1000.
  EXPECT_EQ(sim_->getResponseOf("1RP"), "3000");
  EXPECT_EQ(sim_->getResponseOf("2RP"), "1000");
  MotorSimulation::Options options;
  options.random = [](int32_t, int32_t) { return 7000; };
  auto replacement = std::make_shared<MotorSimulation>(options);
  replacement->init(1, sim_, 4000);
  // The fixture gives up its own reference to the former motor here, and the refilled list below
  // drops the other.
  motors_[2] = replacement;
  chain({replacement, motors_[0], motors_[1]});
  EXPECT_EQ(sim_->getResponseOf("1RP"), "7000");
  // A reference to the live list, so clearing and filling it changes what the next command finds.
  auto& list = *lib_.library().linearSlides()->motors();
  list.clear();
  // Place 1 exists but holds a text. That gives a type mismatch, while a place beyond the end of
  // the list gives a subscript error, as "4RP" does in a later test.
  list.add(tavlo::Variant(std::string("no motor")), "1");
  EXPECT_EQ(errorNumber([&] { sim_->getResponseOf("1RP"); }), tavlo::ErrorNumber::TypeMismatch);
}

TEST_F(SimulatedChainTest, HomingResetAndServoForms) {
  // An assertion, because the check after "1z=0" would prove nothing about a motor that had not
  // been homed.
  ASSERT_TRUE(m(1).home(500, 1, false, 10000, 100));
  sim_->WriteCommand("1z=0");
  EXPECT_FALSE(m(1).isHomed());
  // The command clears the stored setting as well as the motor's own flag.
  EXPECT_EQ(config().getConfigValue("simulation_isHomed_1"), "0");

  // Run into the positive end and clear what "ZS" clears.
  sim_->WriteCommand("1P=99999999");
  // The target of 99999999 lies beyond the positive limit, so the limit and not the target ends
  // this move.
  sim_->WriteCommand("1V=500000");
  sim_->WriteCommand("1A=1000");
  sim_->WriteCommand("1G");
  runToEnd(m(1), 100000);
  EXPECT_EQ(m(1).position(), m(1).axis().positiveLimit());
  EXPECT_EQ(m(1).axis().bit(B::Br), 1);
  EXPECT_EQ(m(1).axis().bit(B::Bp), 1);
  sim_->WriteCommand("1ZS");
  EXPECT_EQ(m(1).axis().bit(B::Br), 0) << "latched";
  EXPECT_EQ(m(1).axis().bit(B::Bp), 1) << "the switch is still pressed";
}

TEST_F(SimulatedChainTest, LinesTheInterpreterDoesNotTakeAreWarnedOnly) {
  struct Row {
    std::string command;
    std::string warning;
    bool loggedAsCommand;
  };
  // One digit is taken as the address, so "12RP" goes to motor 1 with the unknown rest "2RP".
  // Letter case counts, which makes "rp" unknown. "1RW" and "1RO11" are treated as status polls:
  // their command lines stay out of the log, yet they are still warned about.
  const std::vector<Row> rows = {
      {"12RP", "Simulation doesn't support the command 2RP", true},
      {"1RW", "Simulation doesn't support the command RW", false},
      {"1BRKRLS", "Simulation doesn't support the command BRKRLS", true},
      {"1KP=10", "Simulation doesn't support the command KP=10", true},
      {"1RO11", "Simulation doesn't support the command RO11", false},
      {"1rp", "Simulation doesn't support the command rp", true},
      {"RP", "Please prepend the motor number before the command", true},
      {"", "Please prepend the motor number before the command", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Without this reply the queue would be empty anyway, and the check below could not show that
    // a refused line purges it.
    sim_->WriteCommand("1RP");  // a reply that the next line purges
    sim_->WriteCommand(row.command);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(logged(row.warning)) << lib_.logText();
    EXPECT_EQ(logged("> " + row.command), row.loggedAsCommand);
  }

  // The warnings pass the log's gate for an operator; the command lines are developer lines.
  auto prependWarnings = [&] {
    // Counts the warnings instead of looking for one, because the rows above have already logged
    // the same text and it does not name its command.
    const std::string text = lib_.logText();
    const std::string warning = "] Please prepend the motor number before the command\r\n";
    int count = 0;
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1))
      ++count;
    return count;
  };
  const int before = prependWarnings();
  lib_.library().user()->setUserRole(UserRoles::OPERATOR);
  // The trailing 2 makes both lines new to the log. Otherwise the lines logged by the rows above
  // would be found again and hide what the operator role changes.
  sim_->WriteCommand("1BRKRLS2");
  sim_->WriteCommand("RP2");
  EXPECT_TRUE(logged("Simulation doesn't support the command BRKRLS2"));
  EXPECT_EQ(prependWarnings(), before + 1);
  EXPECT_FALSE(loggedPart("> 1BRKRLS2"));
  EXPECT_FALSE(loggedPart("> RP2"));
}

TEST_F(SimulatedChainTest, FailuresInsideACommandReachTheCaller) {
  struct Row {
    std::string command;
    int number;
  };
  // Three motors are in the list, so addresses 4 and 9 fall outside it. Output numbers start at 1,
  // which rules out 0. The value 99999999999 does not fit 32 bits and overflows, while text that
  // is no number is a type mismatch. A carriage return or the byte 0x80 refuses the whole line.
  const std::vector<Row> rows = {
      {"1P=abc", tavlo::ErrorNumber::TypeMismatch},
      {"1V=", tavlo::ErrorNumber::TypeMismatch},
      {"1P=99999999999", tavlo::ErrorNumber::Overflow},
      {"1Ox=1", tavlo::ErrorNumber::TypeMismatch},
      {"1O3=on", tavlo::ErrorNumber::TypeMismatch},
      {"1RIx", tavlo::ErrorNumber::TypeMismatch},
      {"9RP", tavlo::ErrorNumber::SubscriptOutOfRange},
      {"4RP", tavlo::ErrorNumber::SubscriptOutOfRange},
      {"1O0=1", tavlo::ErrorNumber::SubscriptOutOfRange},
      {"1RO0", tavlo::ErrorNumber::SubscriptOutOfRange},
      {"1RP\r2G", ErrorCodes::INVALID_ARGUMENTS},
      {"1P=\x80", ErrorCodes::INVALID_ARGUMENTS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Both entry points must pass on the same error number, so a caller can use either without a
    // second way of handling failures.
    EXPECT_EQ(errorNumber([&] { sim_->WriteCommand(row.command); }), row.number);
    EXPECT_EQ(errorNumber([&] { sim_->getResponseOf(row.command); }), row.number);
  }
  EXPECT_EQ(m(1).bufferedPosition(), 0) << "no field was taken";
  EXPECT_EQ(m(1).getOutputState(1), 0);
  EXPECT_FALSE(m(2).isMoving()) << "nothing after a refused character ran";
}

TEST_F(SimulatedChainTest, MotorQueriesAndDrivonProgramStopsEmptyTheQueue) {
  sim_->WriteCommand("0RP");
  ASSERT_EQ(queued().size(), 3u);
  EXPECT_EQ(m(1).getResponseOf("RBt"), "0");
  EXPECT_TRUE(queued().empty()) << "a simulated motor's own query purges the chain";

  sim_->WriteCommand("0RP");
  // The queue is filled once and both motors stop in turn. The size of 3 after the first stop
  // shows that the second one emptied it.
  m(1).StopProgram();  // a Tamble type: its program flag only
  EXPECT_EQ(queued().size(), 3u);
  m(2).StopProgram();  // a Drivon type
  EXPECT_TRUE(queued().empty());

  sim_->WriteCommand("1RP");
  sim_->OpenPort("none", 19200);
  EXPECT_TRUE(queued().empty());
  // A fresh reply, since OpenPort has just emptied the queue and setBaudRate has to be seen
  // purging on its own.
  sim_->WriteCommand("1RP");
  sim_->setBaudRate(38400);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(sim_->baudRate(), 38400);
  EXPECT_EQ(sim_->portName(), "none");
}

TEST_F(SimulatedChainTest, MotorCountIsTheConfiguredOne) {
  struct Row {
    std::string value;
    int16_t count;  // -1: NO_MOTORS_DETECTED
    std::string cause;
  };
  // The setting is a text turned into a 16-bit number. Blanks around it are ignored and 2.5
  // becomes 2. An empty text is an error and not 0, and 70000 is above the largest value of 32767.
  const std::vector<Row> rows = {
      {"3", 3, ""},
      {"0", 0, ""},
      {" 5 ", 5, ""},
      {"2.5", 2, ""},
      {"", -1, "Type mismatch"},
      {"x", -1, "Type mismatch"},
      {"70000", -1, "Overflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    config().storeConfigValue("softwareMotors", row.value);
    if (row.count >= 0) {
      // The count follows the setting alone: 5 and 0 are returned while three motors stand in the
      // list, and the argument 8 is the engine's limit.
      EXPECT_EQ(sim_->initMotors(8), row.count);
      continue;
    }
    std::string description;
    EXPECT_EQ(errorNumber([&] { sim_->initMotors(8); }, &description),
              ErrorCodes::NO_MOTORS_DETECTED);
    EXPECT_EQ(description, "No motors are detected. [" + row.cause + "]");
  }
  EXPECT_EQ(sim_->getObject()->maxMotors(), 8);
  // A valid value has to be stored again, because the last row left one that makes initMotors
  // fail.
  config().storeConfigValue("softwareMotors", "4");
  EXPECT_EQ(sim_->initMotors(NO_VALUE), 4);
  EXPECT_EQ(sim_->getObject()->maxMotors(), 8) << "NO_VALUE keeps the engine's limit";
}

TEST_F(SimulatedChainTest, EngineHostSamplesPathsWithNoPort) {
  const std::shared_ptr<dri::IDRIComm> host = sim_->getObject();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->txTimeoutConst(), CommunicationSimulation::kTxTimeoutConst);
  EXPECT_EQ(host->txTimeoutMul(), CommunicationSimulation::kTxTimeoutMul);
  // The engine host knows no motors, although three are on the simulated chain; they live in the
  // slides' list.
  EXPECT_EQ(sim_->getMotor(1), nullptr);
  // The path interface is a second face of the same host object, so the settings made through it
  // need no other object and no port.
  auto path = std::dynamic_pointer_cast<dri::IDRIPath>(host);
  ASSERT_TRUE(path);
  path->setStartClock(0);
  path->setTimeDelta(128);
  path->setStartSpeed(0);
  path->setAcceleration(0.05);
  path->setSlowToEndSpeed(true);
  path->setEndSpeed(0);
  const dri::DataPairs samples = path->generatePath(50, 100000);
  ASSERT_GT(samples.pointCount(), 2);
  EXPECT_DOUBLE_EQ(samples(1, samples.pointCount()), 100000) << "the profile reaches its length";
  // Starts at the second sample because each is compared with the one before it. Sample numbers
  // are one-based, and the last is pointCount() itself.
  for (int32_t j = 2; j <= samples.pointCount(); ++j)
    EXPECT_GE(samples(1, j), samples(1, j - 1)) << "sample " << j;
}

TEST_F(SimulatedChainTest, MembersByNameAndTheEndOfTheLink) {
  std::vector<tavlo::Variant> args = {tavlo::Variant("2RP")};
  tavlo::invokeMember(*sim_, "WriteCommand", tavlo::MemberKind::Method, args);
  std::vector<tavlo::Variant> none;
  EXPECT_EQ(tavlo::invokeMember(*sim_, "ReadResponse", tavlo::MemberKind::Method, none).toString(),
            "2000");
  args = {tavlo::Variant("3RP")};
  EXPECT_EQ(tavlo::invokeMember(*sim_, "getResponseOf", tavlo::MemberKind::Method, args).toString(),
            "3000");
  EXPECT_EQ(sim_->classInfo().name(), "CommunicationSimulation");
  EXPECT_TRUE(logged("Initializing korrin.CommunicationSimulation"));

  // The motors hold the link too; the last owner ends it.
  lib_.library().linearSlides()->motors()->clear();
  // The list was emptied first, and these are the fixture's own references to the motors. With
  // both gone, the reset below drops the last reference to the link, and its destructor writes the
  // line that is checked.
  motors_.clear();
  sim_.reset();
  EXPECT_TRUE(logged("Terminating korrin.Communication"));
}

}  // namespace
}  // namespace korrin::testing
