// Commands members 1 to 19 on the motor-chain emulator (pseudo-terminal, real link): argument
// checks and their order, conversions into motor units as command lines, paths and points, the
// reset after a run, switches on motors and on the simulated external module, and the two waits
// with the motion waits' clock injected.
#include "library/script/commands.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basic/engine.h"
#include "library/context/library.h"
#include "library/context/server.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/model/coordinates.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_status.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/script/io_data.h"
#include "library/script/io_point.h"
#include "library/script/tests/commands_library.h"
#include "library/script/tests/log_recorder.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/member_table.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::ScopedMotorWaitClock;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// A dataset "Pallet" with a linear path "Line1" and an arc path "Arc1" (its start at 100 counts),
// and external points "Go" (input 1), "Ready" (input 2) and "Lamp" (output 1).
constexpr const char* kPlantSql =
    "INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet');"
    "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) VALUES (1, 'Line1', 2, 1);"
    "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) VALUES (2, 'Arc1', 2, 2);"
    "INSERT INTO Node (nodeName, pathKey, datasetKey, p1, p2, p3, orderNumber) VALUES "
    "('a', 1, 2, 0, 0, 0, 1), ('b', 1, 2, 4000, 0, 0, 2),"
    "('center', 2, 2, 400, 0, 0, 1), ('start', 2, 2, 100, 0, 0, 2), ('end', 2, 2, 800, 0, 0, 3);"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Go', 1), (2, 'Ready', 1), "
    "(1, 'Lamp', 2);";

// Shared fixture for the cases below; derived fixtures differ in the motor types they pass and in
// what they set afterwards. Members are public because runBasic, a free function, reaches lib_ and
// storedPath from outside the class. A test drives Commands through call() or directly, then reads
// the effect from the emulator, the log recorder or the library's flags.
class CommandsTest : public ::testing::Test {
 public:
  // One type per motor, so the length of the list is also the length of the chain: {1, 1, 4} gives
  // three motors with motor 3 rotary, and {1, 1} gives two. The settings must be loaded before the
  // connection is opened in the body, since they carry the motor types and the choice of the
  // external module.
  explicit CommandsTest(std::vector<int16_t> types = {1, 1, 4})
      : chain_({.motors = static_cast<int>(types.size())}),
        // Simulated motors configured: the external module is the simulated one.
        settingsFile_(tavlo::testing::loadFreshSettings(
            lib_, MotorChainFixture::typingSql(types) + kPlantSql +
                      "UPDATE Config SET keyValue = '3' WHERE keyName = 'softwareMotors';")),
        log_(lib_.library()) {
    // Opens the real link on the emulator's port, so the tests exercise the serial path as well as
    // the command text.
    slides().openConnection(9600, chain_.portName());
    // Frozen motor time: a move stays where it starts and keeps moving until stopped.
    chain_.setTimeScale(0);
    // Drops what opening the connection put on the link and in the log. Without it, exact
    // comparisons such as lines(2) == {"S"} would also see the start-up traffic.
    clear();
  }

  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  Commands& commands() {
    // The library slot keeps the object alive after the temporary shared pointer is gone, so the
    // reference holds as long as lib_ does.
    return *std::dynamic_pointer_cast<Commands>(lib_.library().object(LibrarySlot::Commands));
  }
  Configuration& configuration() { return *lib_.library().configuration(); }
  IIOData& module() {
    return *std::dynamic_pointer_cast<IIOData>(lib_.library().object(LibrarySlot::IOData));
  }
  // The position counts from 1 within the points of one type. In the plant data it agrees with
  // ioNumber: input 1 is "Go", input 2 is "Ready" and output 1 is "Lamp".
  std::shared_ptr<IO> externalPoint(int16_t type, int position) {
    return module().ios(type)->item(position).toObjectOf<IO>();
  }
  // Repeated calls for one name lead to the same stored NodePath, even if the Path around it is a
  // different object. Tests rely on this: a chain built through one Path is visible through the
  // NodePath of another, as the last test checks after its program has ended.
  std::shared_ptr<Path> storedPath(const std::string& name) {
    const auto dataSet = lib_.library().dataSets()->getDatasetByName("Pallet");
    return slides().getPathFromNodePath(dataSet->getPathByName(name));
  }
  // A reference, so that a test can raise the request before a command and afterwards see whether
  // the command consumed it.
  bool& stopFlag() { return lib_.library().flags().programStop; }

  // Empties three separate records: the command lines of each motor (numbered from 1), the raw
  // bytes of the link and the log. Positions, running moves, status bits, variables and the
  // library's flags stay as they are, so tests that loop over rows must put those back themselves.
  void clear() {
    for (int i = 1; i <= chain_.motorCount(); ++i)
      chain_.updateMotor(i, [](EmulatedMotor& m) { m.commands.clear(); });
    chain_.clearReceived();
    log_.clear();
  }
  Lines lines(int motor) const { return chain_.motor(motor).commands; }
  // Sets the move directly in the emulated motor, past the link. No command line is recorded for
  // it, so a later lines(motor) shows what the tested command sent. With motor time frozen the
  // move does not finish by itself.
  void startMove(int motor) {
    chain_.updateMotor(motor, [](EmulatedMotor& m) { m.motion.start(0, 9000000, 500000, 100); });
  }
  bool moving(int motor) const { return chain_.motor(motor).motion.moving; }

  // A member called by name as a script calls it: its result as text, or "#number description".
  std::string call(const std::string& member, std::vector<Variant> args = {}) {
    return testing::CommandsLibrary::call(commands(), member, std::move(args));
  }
  // The lines logged at that level.
  Lines loggedAt(int16_t level) const { return log_.at(level); }

  // Declaration order matters. The settings and the log recorder are initialized from lib_, so it
  // has to come first; being destroyed last, it also outlives the emulator and the recorder.
  TempLibrary lib_;
  MotorChainEmulator chain_;
  std::string settingsFile_;
  testing::LogRecorder log_;
};

// Gives a 16-bit value, the script's Integer. Time-outs are written as Variant(int32_t{...}) in
// the tables instead, to pass a 32-bit value.
Variant I(int v) {
  return Variant(static_cast<int16_t>(v));
}
Variant D(double v) {
  return Variant(v);
}
Variant S(const char* v) {
  return Variant(v);
}

// The server and the library slot must give the same object, since scripts and the library share
// its state. The second instance is built just for its log line; the log is cleared after the role
// change so that the comparison sees nothing but the construction.
TEST_F(CommandsTest, TheLibraryCreatesOneObjectAndTheServerHandsItOut) {
  EXPECT_EQ(lib_.library().server()->commands(), lib_.library().object(LibrarySlot::Commands));
  lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  log_.clear();
  Commands another;
  EXPECT_EQ(loggedAt(LogLevel::DEVELOPER), Lines{"Commands initialized"});
}

// Pins which error wins when several arguments are bad. A script sees one error number and text,
// so swapping two checks in a command changes visible behaviour even though both errors remain
// possible.
TEST_F(CommandsTest, ArgumentsAreCheckedInOrderBeforeAnythingIsSent) {
  struct Row {
    const char* member;
    std::vector<Variant> args;
    std::string outcome;
  };
  const std::string uninitialized =
      "#11 Object is uninitialized. Please assign a new object to the variable.";
  // Rows with two bad values fix the order. DoVelocityMove with direction 0 and speed 0 reports
  // the speed; SetSwitch with motor 4 and status 2 reports the motor; DoLine without a point
  // reports the missing object before speed 0. Calibrate with speed -1 and acceleration -2 reports
  // the acceleration, so -1 passes as a speed while 0 does not. Index 0 is refused for moves but
  // stands for the external module in the switch commands.
  const Row rows[] = {
      {"DoRelativeMove", {I(0), D(1), D(1), D(1)}, "#11 Motor Index 0 is invalid."},
      {"DoPositionMove", {I(4), D(1), D(0), D(0)}, "#11 Motor Index 4 is invalid."},
      {"DoRelativeMove", {I(1), D(1), D(0), D(0)}, "#11 Speed has to be positive number."},
      {"DoPositionMove", {I(1), D(1), D(5), D(-1)}, "#11 Acceleration has to be positive number."},
      {"DoVelocityMove", {I(1), I(0), D(0), D(5)}, "#11 Speed has to be positive number."},
      {"DoVelocityMove", {I(1), I(0), D(5), D(5)}, "#11 Direction value can only be +1 or -1."},
      {"DoVelocityMove", {I(1), I(2), D(5), D(5)}, "#11 Direction value can only be +1 or -1."},
      {"StopMotion", {I(-1)}, "#11 Motor Index -1 is invalid."},
      {"LogMessage", {S("x"), I(5)}, "#11 Log levels can only be 0, 1 (default), 2, 3, 4."},
      {"SetSwitch", {I(4), S("Out1"), I(2)}, "#11 Motor Index 4 is invalid."},
      {"SetSwitch", {I(1), S("Out1"), I(2)}, "#11 Status value can only be 0 or 1."},
      {"SetSwitch", {I(1), S("In1"), I(1)}, "#11 Output IO In1 is not valid."},
      {"SetSwitch", {I(0), S("Go"), I(1)}, "#11 Output IO Go is not valid."},
      {"CheckSwitch", {I(1), S("Nope")}, "#11 Input IO Nope is not valid."},
      {"CheckSwitch", {I(1), S("1")}, "#11 Input IO 1 is not valid."},
      {"CheckSwitch", {I(1), S("in1")}, "#11 Input IO in1 is not valid."},
      {"CheckSwitch", {I(1), S("In1"), Variant(false)}, "#11 Output IO In1 is not valid."},
      {"CheckSwitch", {I(0), S("Lamp")}, "#11 Input IO Lamp is not valid."},
      {"WaitForSwitch", {I(1), S("In1"), I(2)}, "#11 Status value can only be 0 or 1."},
      {"WaitForSwitch", {I(1), S("Nope"), I(1)}, "#11 Input IO Nope is not valid."},
      {"WaitForSwitch", {I(0), S("Lamp"), I(1)}, "#11 Input IO Lamp is not valid."},
      {"WaitForStop", {I(1), I(0), S("Go"), I(2)}, "#11 Status value can only be 0 or 1."},
      {"WaitForStop", {I(1), I(4), S("Go")}, "#11 Motor Index 4 is invalid."},
      {"WaitForStop", {I(4), I(9), S("Go"), I(2)}, "#11 Motor Index 4 is invalid."},
      {"SetServoOff", {I(5)}, "#11 Motor Index 5 is invalid."},
      {"MotorStatus", {I(0)}, "#11 Motor Index 0 is invalid."},
      {"Calibrate", {I(4)}, "#11 Motor Index 4 is invalid."},
      {"Calibrate", {I(1), I(0)}, "#11 Direction value can only be +1 or -1."},
      {"Calibrate", {I(1), I(1), Variant(false), D(0)}, "#11 Speed has to be positive number."},
      {"Calibrate",
       {I(1), I(1), Variant(false), D(-1), D(-2)},
       "#11 Acceleration has to be positive number."},
      {"AppendPaths", {Variant::nothing()}, uninitialized},
      {"DoLine", {Variant::nothing(), D(0), D(0)}, uninitialized},
      {"DoLine", {Variant(Point::create()), D(0), D(-1)}, "#11 Speed has to be positive number."},
      {"DoLine",
       {Variant(Point::create()), D(1), D(0)},
       "#11 Acceleration has to be positive number."},
      {"DoPath", {Variant::nothing(), D(0), D(0), D(-1)}, uninitialized},
      {"DoPath",
       {Variant(Path::create()), D(1), D(1), D(-0.5)},
       "#11 Corner radius can not be negative number."},
      {"BeginningPathPoint", {Variant::nothing()}, uninitialized},
  };
  // Each row starts with empty records, and the raw bytes are compared as well as the outcome. A
  // mere query to a motor before the check fails would therefore show up too, not just a move.
  for (const Row& row : rows) {
    clear();
    std::vector<Variant> args = row.args;
    EXPECT_EQ(call(row.member, args), row.outcome) << row.member;
    EXPECT_EQ(chain_.receivedBytes(), "") << row.member << ": nothing sent";
  }
}

// Checks the numbers on the wire for the three units and both kinds of slide. Speed is the third
// argument and acceleration the fourth, while the lines carry A before V.
TEST_F(CommandsTest, MovesSendValuesConvertedWithTheirMotorsSlide) {
  // Every slide has pitch 10; motor 3's is rotary (degrees, revolutions per minute).
  struct Row {
    const char* what;
    int16_t unit;
    const char* member;
    std::vector<Variant> args;
    int motor;
    std::string outcome;
    Lines lines;
  };
  // With pitch 10, 1 mm is 400 counts, so 0.1 inch is 0.1 * 25.4 * 400 = 1016. A turn of the
  // rotary slide is also 400 counts: 90 degrees give 100, and 60 rpm is one turn per second, hence
  // the same V=6442 as 1 mm/s. Halves go to the even neighbour: 6442.5 becomes 6442, but 163639.5
  // becomes 163640. For the velocity move the direction shows as the sign of P, while V stays
  // positive.
  const Row rows[] = {
      {"dvu: halves to even",
       1,
       "DoPositionMove",
       {I(1), D(2.5), D(1000.5), D(10.5)},
       1,
       "",
       {"MP", "P=2", "A=10", "V=1000", "G"}},
      {"dvu: 3.5 and 7.5 round up, 1.5 to 2",
       1,
       "DoRelativeMove",
       {I(2), D(3.5), D(7.5), D(1.5)},
       2,
       "",
       {"MP", "RP", "P=4", "A=2", "V=8", "G"}},
      {"dvu: the direction signs the speed",
       1,
       "DoVelocityMove",
       {I(1), I(-1), D(20000), D(50)},
       1,
       "",
       {"ZS", "MP", "A=50", "V=20000", "P=-10000000", "y=V", "Ry", "G"}},
      {"mm: 1 mm is 400 counts, 1 mm/s 6442.5, 1 mm/s2 1.6",
       2,
       "DoRelativeMove",
       {I(1), D(1), D(1), D(1)},
       1,
       "",
       {"MP", "RP", "P=400", "A=2", "V=6442", "G"}},
      {"inch: 0.1 inch is 1016 counts, 1 inch/s 163639.5",
       3,
       "DoPositionMove",
       {I(2), D(0.1), D(1), D(1)},
       2,
       "",
       {"MP", "P=1016", "A=41", "V=163640", "G"}},
      {"rotary: 90 degrees, 60 rpm, 3600 rpm2",
       2,
       "DoPositionMove",
       {I(3), D(90), D(60), D(3600)},
       3,
       "",
       {"MP", "P=100", "A=2", "V=6442", "G"}},
      {"dvu: a speed beyond 32 bits",
       1,
       "DoVelocityMove",
       {I(1), I(1), D(2147483647.5), D(1)},
       1,
       "#6 Overflow",
       {}},
      {"mm: a distance beyond 32 bits",
       2,
       "DoRelativeMove",
       {I(1), D(1e9), D(1), D(1)},
       1,
       "#6 Overflow",
       {}},
  };
  // The unit is a setting of the whole configuration, so it is set again for each row, and the
  // same arguments mean different counts from row to row.
  for (const Row& row : rows) {
    configuration().setUnit(row.unit);
    // A move sent by the previous row is still running because motor time is frozen. Halting the
    // motors and putting them at 0 makes each row start from the same state, independent of its
    // place in the table.
    for (int m = 1; m <= 3; ++m)
      chain_.updateMotor(m, [](EmulatedMotor& e) {
        e.motion.halt();
        e.position = 0;
      });
    clear();
    std::vector<Variant> args = row.args;
    EXPECT_EQ(call(row.member, args), row.outcome) << row.what;
    EXPECT_EQ(lines(row.motor), row.lines) << row.what;
    // An overflow must be found before the first line goes out. 2147483647.5 rounds to 2147483648,
    // one more than a signed 32-bit value can hold, and 1e9 mm would be 4e11 counts. Sending the
    // lines that do convert would leave the motor with half a command, so the whole link is
    // checked and not just this motor's lines.
    if (!row.outcome.empty()) {
      EXPECT_EQ(chain_.receivedBytes(), "") << row.what;
    }
  }
}

// A script that keeps the status of motor 1 and then asks for motor 2 holds one object under two
// names. Motor 2 is started first so that Bt differs between the two motors, which makes the
// switch visible through the older reference.
TEST_F(CommandsTest, EveryMotorStatusCallRebindsTheOneStatusObject) {
  startMove(2);
  const std::shared_ptr<MotorStatus> first = commands().MotorStatus(1);
  EXPECT_FALSE(first->Bt());
  const std::shared_ptr<MotorStatus> second = commands().MotorStatus(2);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->Bt()) << "the first reference shows motor 2 now";
}

// The second argument chooses the line sent: S when it is False, X when it is left out. Index 0
// addresses the whole chain and is logged as motor 0, whereas a given index must leave the other
// motors untouched, as the empty lines(1) shows.
TEST_F(CommandsTest, StopMotionStopsOneMotorOrAll) {
  startMove(2);
  EXPECT_EQ(call("StopMotion", {I(2), Variant(false)}), "");
  EXPECT_EQ(lines(2), Lines{"S"});
  EXPECT_EQ(lines(1), Lines{});
  clear();
  EXPECT_EQ(call("StopMotion"), "") << "index 0, decelerating";
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(lines(m), Lines{"X"}) << m;
  EXPECT_TRUE(lib_.library().flags().motionStop);
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY),
            (Lines{"Executing StopMotion command for motor 0", "StopMotion command done."}));
}

// An empty path is no error for the script: the command logs its opening and closing lines and
// sends nothing. The corner radius is left out here, which is accepted, unlike the negative one in
// the argument table.
TEST_F(CommandsTest, APathOfFewerThanTwoPointsIsOnlyLogged) {
  std::shared_ptr<Path> path = Path::create();
  path->setName("Empty");
  EXPECT_EQ(call("DoPath", {Variant(path), D(10), D(100)}), "") << "corner radius 0";
  const Lines progress = loggedAt(LogLevel::DISPLAYONLY);
  // front() and back() on an empty vector are undefined, so the test has to end here if nothing
  // was logged.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "Executing DoPath command for path Empty");
  EXPECT_EQ(progress.back(), "DoPath command done.");
  EXPECT_EQ(chain_.receivedBytes(), "");
}

// The joined Path is a new object around the NodePath of the first argument, so appending changes
// the stored chain of that first path. The second path is copied into the chain and its own
// NodePath stays separate. Passing no second path is legal and cuts the chain, whereas a missing
// first path is an error.
TEST_F(CommandsTest, PathsAreAppendedAndDissolved) {
  const std::shared_ptr<Path> line = storedPath("Line1");
  const std::shared_ptr<Path> arc = storedPath("Arc1");
  EXPECT_EQ(call("AppendPaths", {Variant(line), Variant(line)}),
            "#2 Duplicate path error for -> Line1");
  // Repeats the call directly because call() turns an error into number and description and so
  // cannot show its source.
  try {
    commands().AppendPaths(line, line);
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.source(), "TAVLO");
  }
  const std::shared_ptr<Path> joined = commands().AppendPaths(line, arc);
  EXPECT_NE(joined, line) << "a new Path";
  EXPECT_EQ(joined->getNodePath(), line->getNodePath());
  ASSERT_NE(line->getNodePath()->nextPath(), nullptr);
  EXPECT_EQ(line->getNodePath()->nextPath()->name(), "Arc1");
  EXPECT_NE(line->getNodePath()->nextPath(), arc->getNodePath()) << "a copy is appended";
  const std::shared_ptr<Path> alone = commands().AppendPaths(line, nullptr);
  EXPECT_EQ(alone->getNodePath(), line->getNodePath());
  EXPECT_EQ(line->getNodePath()->nextPath(), nullptr) << "the chain is dissolved";
}

// An arc stores its center as the first node and its start as the second, so taking the first node
// would be wrong for Arc1 while right for Line1. The start at 100 counts is 100 / 400 = 0.25 mm.
// The current point is converted per slide: 4000 counts give 10 mm and -800 give -2 mm, while 1000
// counts on the rotary motor 3 are 2.5 turns, or 900 degrees.
TEST_F(CommandsTest, TheBeginningOfAnArcIsItsStartAndTheCurrentPointReadsMotorsOneToThree) {
  const std::shared_ptr<Point> start = commands().BeginningPathPoint(storedPath("Arc1"));
  EXPECT_EQ(start->name(), "start");
  EXPECT_DOUBLE_EQ(start->x(), 0.25) << "100 counts on pitch 10, in mm";
  EXPECT_EQ(commands().BeginningPathPoint(storedPath("Line1"))->name(), "a");

  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 4000; });
  chain_.updateMotor(2, [](EmulatedMotor& m) { m.position = -800; });
  chain_.updateMotor(3, [](EmulatedMotor& m) { m.position = 1000; });
  const std::shared_ptr<Point> here = commands().CurrentPoint();
  EXPECT_EQ(here->name(), "CURRENT_POINT");
  EXPECT_DOUBLE_EQ(here->x(), 10);
  EXPECT_DOUBLE_EQ(here->y(), -2);
  EXPECT_DOUBLE_EQ(here->z(), 900) << "motor 3 is rotary: degrees";
  EXPECT_EQ(here->axisValue(4), 0);
  EXPECT_FALSE(here->isBound());
}

class CommandsTwoMotorsTest : public CommandsTest {
 protected:
  // Passing two types makes both the emulated chain and the configuration two motors long.
  CommandsTwoMotorsTest() : CommandsTest({1, 1}) {}
};

// An axis without a motor reads as 0 and raises no error, so scripts can use the z of a point on a
// two-axis machine. The other axes convert as usual: 400 counts are 1 mm and 800 are 2 mm.
TEST_F(CommandsTwoMotorsTest, TheCurrentPointOfTwoMotorsHasZeroForZ) {
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 400; });
  chain_.updateMotor(2, [](EmulatedMotor& m) { m.position = 800; });
  const std::shared_ptr<Point> here = commands().CurrentPoint();
  EXPECT_DOUBLE_EQ(here->x(), 1);
  EXPECT_DOUBLE_EQ(here->y(), 2);
  EXPECT_EQ(here->z(), 0);
}

// Two actuators whose ends the emulator knows, homed by Calibrate.
class CommandsCalibrateTest : public CommandsTest {
 protected:
  // Runs after the base constructor, so the link is already open and the variables go straight
  // into the emulated motors. Motor time is still frozen at this point; the test sets its own
  // scale for each part.
  CommandsCalibrateTest() : CommandsTest({2, 2}) {
    for (int m = 1; m <= 2; ++m)
      chain_.updateMotor(m, [](EmulatedMotor& e) {
        e.variables["Pr"] = "2000";
        e.variables["Pl"] = "-2000";
      });
  }
};

// Goes through three homings: one that succeeds, one where motor 2 gives an unusable answer and
// one ended by the stop flag. Both failures give the script the same error 1 and text; the success
// differs in the variable z, "-1" after it and "0" after the stopped one, and in the closing log
// line.
TEST_F(CommandsCalibrateTest, AHomingThatFailsOrIsEndedByTheStopFlagIsError1) {
  // Homed: the motor's homing flag is set.
  chain_.setTimeScale(100);
  EXPECT_EQ(call("Calibrate", {I(1), I(-1), Variant(true)}), "");
  EXPECT_EQ(chain_.motor(1).variables.at("z"), "-1");
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY), (Lines{"Homing motors...", "Homing motors done."}));

  // The motor does not tell where its end is.
  chain_.setCommandHandler(
      [](EmulatedMotor& m, const std::string& c) -> std::optional<std::string> {
        // Replaces a single answer of motor 2 with text that is no number. Other requests return
        // nullopt and are left to the emulator, so the homing fails at this one point and not
        // because the link is dead. The handler is removed again before the next part.
        if (m.address == 2 && c == "RPl") return "far";
        return std::nullopt;
      });
  clear();
  EXPECT_EQ(call("Calibrate", {I(2), I(-1), Variant(true)}),
            "#1 Calibration failed for motorIndex = 2");
  chain_.setCommandHandler(nullptr);
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY), Lines{"Homing motors..."});

  // Frozen motor time: the homing move never ends, until the stop flag is set while it runs
  // (by a timer on the GUI thread, whose events the homing's waits let run).
  chain_.setTimeScale(0);
  QTimer stopWhileMoving;
  stopWhileMoving.setInterval(1);
  bool setDuringTheMove = false;
  QObject::connect(&stopWhileMoving, &QTimer::timeout, [&] {
    // Waits until motor 2 really moves and then acts once. Setting the flag earlier would not test
    // an interrupted move, and setting it again on a later tick would leave it raised after the
    // homing had consumed it, breaking the check that it is False at the end.
    if (setDuringTheMove || !moving(2)) return;
    stopFlag() = true;
    setDuringTheMove = true;
  });
  stopWhileMoving.start();
  // Calibrate has to drop this old request when it begins. If it honoured it, the homing would end
  // before the motor moved, the timer would never find a moving motor and setDuringTheMove would
  // stay false.
  stopFlag() = true;  // a request from before the homing is not this homing's
  clear();
  try {
    // Called directly to see the number, description and source of the error one by one. The two
    // -1 values are the speed and acceleration that the argument checks let through.
    commands().Calibrate(2, -1, true, -1, -1);
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 1);
    EXPECT_EQ(e.description(), "Calibration failed for motorIndex = 2");
    EXPECT_EQ(e.source(), "TAVLO");
  }
  EXPECT_TRUE(setDuringTheMove);
  EXPECT_FALSE(stopFlag()) << "the homing took the request";
  EXPECT_EQ(chain_.motor(2).variables.at("z"), "0");
}

// Three linear slides whose motors run their trajectories 20 times faster than real ones.
class CommandsRunTest : public CommandsTest {
 protected:
  // Replaces the frozen motor time of the base fixture, because here the moves have to end. Three
  // linear slides are used so that x, y and z all convert by the same factor.
  CommandsRunTest() : CommandsTest({1, 1, 1}) {
    chain_.setTimeScale(20.0);
    // The runs check where the motors end, not that this workstation keeps ahead of them.
    for (int m = 1; m <= 3; ++m)
      chain_.updateMotor(m, [](EmulatedMotor& e) { e.trajectory.detectUnderflow = false; });
    configuration().setUnit(2);  // mm: 1 mm is 400 counts on pitch 10
  }
  // Raw counts, so the tests compare where the motors stand without using the conversion under
  // test.
  std::vector<int32_t> positions() const {
    return {chain_.motor(1).position, chain_.motor(2).position, chain_.motor(3).position};
  }
};

// The commands return when the motion is over, so the positions can be read right after each call.
// The three parts build on one another: each starts where the previous one left the motors, and
// their order cannot be changed.
TEST_F(CommandsRunTest, LinesAndPathsEndWhereTheyEnd) {
  // The stored path from (0, 0, 0) to 4000 counts on axis 1.
  const std::shared_ptr<Path> line = storedPath("Line1");
  EXPECT_EQ(call("DoPath", {Variant(line), D(20), D(100)}), "");
  EXPECT_EQ(positions(), (std::vector<int32_t>{4000, 0, 0}));
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY).back(), "DoPath command done.");

  // A line in mm from there, every axis moving.
  const std::shared_ptr<Point> to = Point::create();
  // The target is absolute. From 4000 counts on axis 1, x = 2.5 mm must end at 2.5 * 400 = 1000; a
  // relative move would end at 5000. Likewise y = -5 gives -2000 and z = 1 gives 400.
  to->setName("Corner");
  to->setX(2.5);
  to->setY(-5);
  to->setZ(1);
  log_.clear();
  EXPECT_EQ(call("DoLine", {Variant(to), D(20), D(100)}), "");
  EXPECT_EQ(positions(), (std::vector<int32_t>{1000, -2000, 400}));
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY),
            (Lines{"Executing DoLine command to point Corner", "DoLine command done."}));

  // A path with a corner radius, back to its start.
  std::shared_ptr<Path> back = Path::create();
  back->setName("Back");
  // The first point repeats the current position, the second is the corner to be rounded and the
  // third is the end. The radius of 0.5 mm cuts the corner at (2.5, 0) but must not shift the end,
  // so axes 1 and 2 come back to exactly 0.
  for (auto [x, y] : {std::pair{2.5, -5.0}, {2.5, 0.0}, {0.0, 0.0}}) {
    const std::shared_ptr<Point> p = Point::create();
    p->setX(x);
    p->setY(y);
    // The same z in each point keeps axis 3 at its 400 counts for the whole path; left out, the
    // path would not hold the height reached by DoLine.
    p->setZ(1);
    back->addPoint(p);
  }
  EXPECT_EQ(call("DoPath", {Variant(back), D(20), D(100), D(0.5)}), "");
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 0, 400}));
}

// Brings about each state that a run can leave behind, a chained path, the user coordinate system
// and a moving motor, and expects Reset to undo them. The lines are compared whole, so the order
// of steps within a motor is part of the contract, and motors 2 and 3 get them although they are
// at rest.
TEST_F(CommandsTest, ResetPutsTheSlidesBackInItsOrder) {
  const std::shared_ptr<Path> line = storedPath("Line1");
  commands().AppendPaths(line, storedPath("Arc1"));
  Coordinates& coordinates = *lib_.library().coordinates();
  coordinates.setSystem(USER_SYSTEM);
  startMove(1);
  clear();
  commands().Reset();
  EXPECT_EQ(coordinates.system(), WORLD_SYSTEM);
  EXPECT_EQ(line->getNodePath()->nextPath(), nullptr);
  // Status bits cleared, the motors stopped decelerating, their programs ended (the rotary
  // motor 3 ends its program its own way): to every motor.
  EXPECT_EQ(lines(1), (Lines{"ZS", "X", "END", "TALK"}));
  EXPECT_EQ(lines(2), (Lines{"ZS", "X", "END", "TALK"}));
  EXPECT_EQ(lines(3), (Lines{"ZS", "X", "BCD_OFF"}));
  EXPECT_EQ(loggedAt(LogLevel::WARNING), Lines{});
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY), Lines{""});
}

TEST_F(CommandsTest, ResetTriesEveryStepAfterAFailingLinkAndWarnsOnce) {
  const std::shared_ptr<Path> line = storedPath("Line1");
  commands().AppendPaths(line, storedPath("Arc1"));
  lib_.library().coordinates()->setSystem(USER_SYSTEM);
  // With the port closed, whatever Reset wants to tell the motors fails, while the steps within
  // the library can still succeed. Those must be carried out all the same, and the script must see
  // no error: a failing reset shows as a single warning, not one per motor or step.
  slides().getCommunication()->ClosePort();
  log_.clear();
  EXPECT_NO_THROW(commands().Reset());
  EXPECT_EQ(lib_.library().coordinates()->system(), WORLD_SYSTEM);
  EXPECT_EQ(line->getNodePath()->nextPath(), nullptr);
  EXPECT_TRUE(lib_.library().flags().motionStop) << "the stop after the failed reset was tried";
  EXPECT_EQ(loggedAt(LogLevel::WARNING), Lines{"Can't perform the reset."});
}

// Motor index 1 and up reads or sets the motor's own inputs and outputs, and index 0 goes to the
// external module by point name. The third argument of CheckSwitch, when False, looks the label up
// among the outputs; without it the label must be an input. The result is a number, 1 or 0, not a
// Boolean.
TEST_F(CommandsTest, SwitchesOnMotorsAndOnTheExternalModule) {
  chain_.updateMotor(2, [](EmulatedMotor& m) { m.inputs[3] = 1; });
  EXPECT_EQ(call("CheckSwitch", {I(2), S("In3")}), "1");
  EXPECT_EQ(call("CheckSwitch", {I(2), S("In4")}), "0");
  EXPECT_EQ(call("SetSwitch", {I(2), S("Out5"), I(1)}), "");
  EXPECT_EQ(chain_.motor(2).outputs.at(5), 1);
  EXPECT_EQ(call("CheckSwitch", {I(2), S("Out5"), Variant(false)}), "1");
  EXPECT_EQ(
      loggedAt(LogLevel::DISPLAYONLY),
      (Lines{"Checking inputSwitch In3 on MotorY.", "CheckSwitch command done.",
             "Checking inputSwitch In4 on MotorY.", "CheckSwitch command done.",
             "Setting outputSwitch Out5 on MotorY to have status = 1", "SetSwitch command done.",
             "Checking outputSwitch Out5 on MotorY.", "CheckSwitch command done."}));

  // The external module: set an output to 1, check it gives 1; an input reads its point.
  log_.clear();
  EXPECT_EQ(call("SetSwitch", {I(0), S("Lamp"), I(1)}), "");
  EXPECT_TRUE(externalPoint(IOTypes::DIGITAL_OUTPUT, 1)->state());
  EXPECT_EQ(call("CheckSwitch", {I(0), S("Lamp"), Variant(false)}), "1");
  externalPoint(IOTypes::DIGITAL_INPUT, 2)->setState(true);
  EXPECT_EQ(call("CheckSwitch", {I(0), S("Ready")}), "1");
  EXPECT_EQ(call("CheckSwitch", {I(0), S("Go")}), "0");
  // Each switch command logs an opening and a closing line, so entry 0 opens SetSwitch, entry 1
  // closes it and entry 2 opens the CheckSwitch after it.
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY)[0],
            "Setting outputSwitch Lamp on external IO to have status = 1");
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY)[2], "Checking outputSwitch Lamp on external IO.");
}

// Leaving out the second argument keeps the brake holding and False releases it. The lines of the
// first call are kept and compared with those of the second, so the test demands that the two
// differ without fixing their text.
TEST_F(CommandsTest, ServoOffWithTheBrakeHoldingOrReleased) {
  EXPECT_EQ(call("SetServoOff", {I(1)}), "");
  const Lines servoOff = lines(1);
  clear();
  EXPECT_EQ(call("SetServoOff", {I(0), Variant(false)}), "");
  for (int m = 1; m <= 3; ++m)
    EXPECT_FALSE(lines(m).empty()) << "index 0 reaches motor " << m;
  EXPECT_NE(lines(1), servoOff) << "brake released instead of holding";
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY),
            (Lines{"Setting servo off for MotorAll.", "Setting brake off for MotorAll."}));
}

// Commands does not run programs itself: it raises an event with a command name and a path, and a
// listener acts on it. Names are taken relative to the programs folder, and a backslash in them
// becomes a slash, so "cell\child.mmp" finds the file created here.
TEST_F(CommandsTest, ProgramRequestsReachTheListenersOfTheEvent) {
  std::vector<std::pair<std::string, std::string>> requests;
  auto listening = commands().advancedCommandsEvent.connect(
      [&](const std::string& command, const std::string& args) {
        requests.emplace_back(command, args);
      });
  const std::string programs = lib_.library().folders().programs;
  std::filesystem::create_directories(programs + "/cell");
  std::ofstream(programs + "/cell/child.mmp") << "Sub Main()\nEnd Sub\n";

  // Follows the stop flag through four calls. A start that fails leaves it raised, a start that
  // succeeds lowers it so that the new program is not stopped at once, stopping a named program
  // leaves it alone, and stopping without a name raises it.
  stopFlag() = true;
  EXPECT_EQ(call("StartProgram", {S("missing.mmp")}),
            "#11 Program " + programs + "/missing.mmp is not found.");
  EXPECT_TRUE(stopFlag()) << "checked before the flag is touched";
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(call("StartProgram", {S("cell\\child.mmp")}), "");
  EXPECT_FALSE(stopFlag());
  EXPECT_EQ(call("StopProgram", {S("nothere.mmp")}), "") << "a name is not checked";
  EXPECT_FALSE(stopFlag());
  EXPECT_EQ(call("StopProgram"), "");
  EXPECT_TRUE(stopFlag());
  using Request = std::pair<std::string, std::string>;
  // The failed start is missing from the list, so the event is raised after the file check.
  // Stopping without a name passes an empty path.
  EXPECT_EQ(requests, (std::vector<Request>{
                          {"TAVLO_PROGRAM_START", programs + "/cell/child.mmp"},
                          {"TAVLO_PROGRAM_STOP", programs + "/nothere.mmp"},
                          {"TAVLO_PROGRAM_STOP", ""},
                      }));
}

// Values live in memory and, when the third argument of SaveValue is true, also in the
// configuration under the prefix "tavlo.mmp.". A lookup goes to memory first and then to the
// configuration. An unknown key gives an empty string with a warning, not an error.
TEST_F(CommandsTest, ScriptValuesAreKeptWithoutRegardToCaseAndPersistedOnRequest) {
  Commands& c = commands();
  c.SaveValue("Count", "7", false);
  EXPECT_EQ(call("GetValue", {S("count")}), "7");
  EXPECT_EQ(call("GetValue", {S("never")}), "");
  EXPECT_EQ(loggedAt(LogLevel::WARNING), Lines{"Can't find value for key -> never"});
  c.SaveValue("Kept", "yes", true);
  EXPECT_EQ(configuration().getConfigValue("tavlo.mmp.Kept"), "yes");
  // A value only the configuration holds is found there and kept in memory afterwards.
  configuration().storeConfigValue("tavlo.mmp.Stored", "42");
  EXPECT_EQ(c.GetValue("stored"), "42");
  configuration().removeConfigValue("tavlo.mmp.Stored");
  EXPECT_EQ(c.GetValue("STORED"), "42");
  // Removed from memory and from the configuration; an unknown key is silent.
  c.RemoveValue("kept");
  EXPECT_EQ(configuration().getConfigValue("tavlo.mmp.Kept"), "");
  log_.clear();
  EXPECT_EQ(call("RemoveValue", {S("unknown")}), "");
  EXPECT_EQ(c.GetValue("Kept"), "");
  EXPECT_EQ(loggedAt(LogLevel::WARNING), Lines{"Can't find value for key -> Kept"});
}

// The key ignores case, and the second argument restarts the watch after the reading. 1500 ms read
// as 1.5 s; since that call restarts it, 30 hours later the watch shows 108000 s and not 108001.5.
// Asking for a timer that was not started gives 0 and a warning.
TEST_F(CommandsTest, StopwatchesMeasureOnTheMonotonicClock) {
  ScopedMotorWaitClock clock;
  Commands& c = commands();
  EXPECT_EQ(c.ElapsedTimer("lap", false), 0);
  EXPECT_EQ(loggedAt(LogLevel::WARNING),
            Lines{"First start timer with StartTimer. TimerKey lap is not found."});
  c.StartTimer("Lap");
  clock.advance(std::chrono::milliseconds(1500));
  EXPECT_DOUBLE_EQ(c.ElapsedTimer("lap", true), 1.5);
  clock.advance(std::chrono::hours(30));
  EXPECT_DOUBLE_EQ(c.ElapsedTimer("LAP", false), 30 * 3600.0) << "restarted, no midnight wrap";
}

TEST_F(CommandsTest, TransformationSetUpsAndTheNeutralCall) {
  // The transformations are compared for equality, without a tolerance, so the angle has to come
  // from this very constant. A longer value of pi could change the last digits and fail the
  // comparison.
  const double radians90 = 90 * 3.14159265358979 / 180;
  struct Row {
    const char* what;
    const char* member;
    std::vector<Variant> args;
    std::string outcome;
    int16_t system;
    // The same set-up made on a fresh coordinate system directly (none: the identity).
    std::function<void(Coordinates&)> expected;
  };
  // A set-up without arguments means no transformation: back to the identity and the world system.
  // The chained ShiftAxis with three zeros is different: it keeps what was there and stays in the
  // user system. ShiftAxis converts per axis slide, so 36 degrees on the rotary motor 3 are 36 /
  // 360 * 400 = 40 counts. A rotation around a missing point is error 91 and leaves the user
  // system selected.
  const Row rows[] = {
      {"ShiftAxis without arguments", "ShiftAxis", {}, "", WORLD_SYSTEM, {}},
      {"RotateAxis without arguments", "RotateAxis", {}, "", WORLD_SYSTEM, {}},
      {"ScaleAxis without arguments", "ScaleAxis", {}, "", WORLD_SYSTEM, {}},
      {"ReflectAxis without arguments", "ReflectAxis", {}, "", WORLD_SYSTEM, {}},
      {"RotateAxisAroundPoint without arguments",
       "RotateAxisAroundPoint",
       {},
       "",
       WORLD_SYSTEM,
       {}},
      {"RotateAxis 90 is about X",
       "RotateAxis",
       {D(90)},
       "",
       USER_SYSTEM,
       [&](Coordinates& c) { c.setupRotate(radians90, 1, false); }},
      // mm: 1 mm on motor 1 and 2 mm on motor 2 (pitch 10) are 400 and 800 counts; 36 degrees
      // on the rotary motor 3 are 40 counts.
      {"ShiftAxis per axis slide",
       "ShiftAxis",
       {D(1), D(2), D(36)},
       "",
       USER_SYSTEM,
       [](Coordinates& c) { c.setupTranslation(400, 800, 40, false); }},
      {"a chained neutral shift",
       "ShiftAxis",
       {D(0), D(0), D(0), Variant(true)},
       "",
       USER_SYSTEM,
       [](Coordinates& c) {
         c.setupScale(2, 2, 2, false);  // what each row starts from
         c.setupTranslation(0, 0, 0, true);
       }},
      {"ReflectAxis y",
       "ReflectAxis",
       {Variant(false), Variant(true)},
       "",
       USER_SYSTEM,
       [](Coordinates& c) { c.setupScale(1, -1, 1, false); }},
      {"RotateAxisAroundPoint without a point",
       "RotateAxisAroundPoint",
       {Variant::nothing(), D(30)},
       "#91 Object variable or With block variable not set",
       USER_SYSTEM,
       {}},
  };
  for (const Row& row : rows) {
    Coordinates& system = *lib_.library().coordinates();
    // Starts each row from a scale of 2 in the user system. If the start were the identity in the
    // world system, a neutral call that did nothing at all would pass.
    system.setupScale(2, 2, 2, false);
    system.setSystem(USER_SYSTEM);
    std::vector<Variant> args = row.args;
    EXPECT_EQ(call(row.member, args), row.outcome) << row.what;
    EXPECT_EQ(system.system(), row.system) << row.what;
    Coordinates reference;
    // Rows with a set-up compare against it, and successful rows without one compare against the
    // identity of a fresh Coordinates. After an error just the outcome and the system are checked.
    if (row.expected) {
      row.expected(reference);
      EXPECT_EQ(system.transformation(), reference.transformation()) << row.what;
    } else if (row.outcome.empty()) {
      EXPECT_EQ(system.transformation(), reference.transformation()) << row.what;
    }
  }
  EXPECT_EQ(call("ReversePath"), "");
  EXPECT_TRUE(lib_.library().coordinates()->reverseFlag());
  EXPECT_EQ(lib_.library().coordinates()->system(), USER_SYSTEM);
}

// System names are matched without regard to case, and the error quotes the name as the script
// wrote it. Switching is checked in both directions, with the refused name in between.
TEST_F(CommandsTest, CoordinateSystemsAndTheExtentOfAPath) {
  Coordinates& system = *lib_.library().coordinates();
  EXPECT_EQ(call("CurrentCoordinateSystem", {S("user")}), "True");
  EXPECT_EQ(system.system(), USER_SYSTEM);
  EXPECT_EQ(call("CurrentCoordinateSystem", {S("plane")}),
            "#11 Coordinate system can only be WORLD or USER. plane is not a valid name.");
  EXPECT_EQ(call("CurrentCoordinateSystem", {S("World")}), "True");
  EXPECT_EQ(system.system(), WORLD_SYSTEM);

  // The extent is given per motor in the current unit, not in counts. For Arc1 the smallest value
  // on axis 1 is its start at 100 counts, or 0.25 mm. Motor indices run from 1 to 3 here, and 0 is
  // refused because there is no external axis to measure.
  const Variant line(storedPath("Line1"));
  EXPECT_EQ(call("MaxOfPath", {line, I(1)}), "10") << "4000 counts on pitch 10, in mm";
  EXPECT_EQ(call("MinOfPath", {line, I(1)}), "0");
  EXPECT_EQ(call("MinOfPath", {Variant(storedPath("Arc1")), I(1)}), "0.25");
  EXPECT_EQ(call("MaxOfPath", {line, I(4)}), "#11 Motor Index 4 is invalid.");
  EXPECT_EQ(call("MinOfPath", {line, I(0)}), "#11 Motor Index 0 is invalid.");
  EXPECT_EQ(call("MinOfPath", {Variant::nothing(), I(1)}),
            "#11 Object is uninitialized. Please assign a new object to the variable.");
}

// ---- The waits, on the motion waits' clock (each reading one second later).

class CommandsWaitTest : public CommandsTest {
 protected:
  // The outcome of a wait, with the stop flag set before it when asked.
  std::string wait(const char* member, std::vector<Variant> args, bool stopBefore) {
    // The flag is set just before the call, after the row has prepared the motors, and the records
    // are cleared last so that they hold nothing but the wait itself.
    stopFlag() = stopBefore;
    clear();
    return call(member, std::move(args));
  }
  // Since each reading moves the time on by one second, a time-out of 3 runs out after a few polls
  // without real waiting. Being a member of the derived fixture, the clock is installed after the
  // base has opened the connection and removed before the base is torn down.
  ScopedMotorWaitClock clock_{1s};
};

TEST_F(CommandsWaitTest, WaitForSwitchOnAMotorAndOnTheExternalModule) {
  struct Row {
    const char* what;
    std::vector<Variant> args;
    bool stopBefore;
    bool reached;
    std::string outcome;
    bool stopAfter;
  };
  // Each poll looks at the switch first, so a reached status returns True and leaves a pending
  // stop request raised. Without a time-out the request ends the wait with error 5 and is
  // consumed. With a time-out of 1 or more the request is ignored, the wait returns False and the
  // flag stays raised. Leaving the time-out out, 0 and -1 behave alike.
  const Row rows[] = {
      // Without a time-out (below 1) only the stop request ends a wait that is not reached.
      {"motor, reached", {I(1), S("In2"), I(1)}, false, true, "True", false},
      {"motor, reached, a stop request is not looked at",
       {I(1), S("In2"), I(1)},
       true,
       true,
       "True",
       true},
      {"motor, no time-out, stop request",
       {I(1), S("In2"), I(1), Variant(int32_t{-1})},
       true,
       false,
       "#5 Exiting WaitForSwitch command.",
       false},
      {"motor, time-out 0 is none",
       {I(1), S("In2"), I(1), Variant(int32_t{0})},
       true,
       false,
       "#5 Exiting WaitForSwitch command.",
       false},
      {"motor, time-out 3 ignores the request",
       {I(1), S("In2"), I(1), Variant(int32_t{3})},
       true,
       false,
       "False",
       true},
      {"motor, status 0 reached",
       {I(1), S("In2"), I(0), Variant(int32_t{3})},
       false,
       false,
       "True",
       false},
      {"external, reached", {I(0), S("Go"), I(1), Variant(int32_t{3})}, false, true, "True", false},
      {"external, time-out",
       {I(0), S("Go"), I(1), Variant(int32_t{3})},
       false,
       false,
       "False",
       false},
      {"external, stop request",
       {I(0), S("Go"), I(1)},
       true,
       false,
       "#5 Exiting WaitForSwitch command.",
       false},
      {"external, status 0 of an input that is off",
       {I(0), S("Go"), I(0)},
       true,
       false,
       "True",
       true},
  };
  for (const Row& row : rows) {
    // Sets the motor input and the external point together, since a row may watch either of them
    // and the other has no effect on it.
    chain_.updateMotor(1, [&](EmulatedMotor& m) { m.inputs[2] = row.reached ? 1 : 0; });
    externalPoint(IOTypes::DIGITAL_INPUT, 1)->setState(row.reached);
    EXPECT_EQ(wait("WaitForSwitch", row.args, row.stopBefore), row.outcome) << row.what;
    EXPECT_EQ(stopFlag(), row.stopAfter) << row.what;
  }
  // The closing lines, and the time-out's warning.
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.inputs[2] = 1; });
  EXPECT_EQ(wait("WaitForSwitch", {I(1), S("In2"), I(1)}, false), "True");
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY),
            (Lines{"Waiting for inputSwitch In2 on MotorX to have status = 1",
                   "WaitForSwitch command done."}));
  // "Go" is still off from the last row, so this wait runs into its time-out. In that case the
  // warning takes the place of the closing line, which is why a single progress line is expected
  // afterwards.
  EXPECT_EQ(wait("WaitForSwitch", {I(0), S("Go"), I(1), Variant(int32_t{3})}, false), "False");
  EXPECT_EQ(loggedAt(LogLevel::WARNING),
            Lines{"InputSwitch Go didn't get value = 1 in 3 seconds."});
  EXPECT_EQ(loggedAt(LogLevel::DISPLAYONLY),
            Lines{"Waiting for inputSwitch Go on external IO to have status = 1"});
}

TEST_F(CommandsWaitTest, ARenamedLabelIsLookedUpAgainOnEveryPoll) {
  const std::shared_ptr<MotorData> record =
      configuration().motorsData()->item(1).toObjectOf<MotorData>();
  // Input 4 is off and "Door" names no input until input 4 is renamed so, at the third reading
  // of the clock; then input 4 comes on.
  clock_.onReading([&](int reading, auto) {
    if (reading != 3) return;
    // Order matters: the position in the collection is the input number. Removing the old label
    // first and inserting "Door" before position 4 puts it in the same place and leaves the later
    // labels where they were. Inserted first, "Door" would itself be at position 4 and be the one
    // removed.
    record->inputLabels()->remove(4);
    record->inputLabels()->add(Variant("Door"), std::nullopt, int32_t{4});
  });
  // The label is valid when the wait begins and becomes invalid during it, so error 11 instead of
  // a time-out shows that the name is resolved again while polling.
  EXPECT_EQ(wait("WaitForSwitch", {I(1), S("In4"), I(1), Variant(int32_t{30})}, false),
            "#11 Input IO In4 is not valid.")
      << "the old label is gone once renamed";
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.inputs[4] = 1; });
  EXPECT_EQ(record->getInputLabelIndex("Door"), 4);
  EXPECT_EQ(wait("WaitForSwitch", {I(1), S("Door"), I(1), Variant(int32_t{30})}, false), "True");
}

TEST_F(CommandsWaitTest, WaitForStopPlainAndMonitored) {
  struct Row {
    const char* what;
    std::vector<Variant> args;
    bool moving;
    bool inputOn;
    bool stopBefore;
    std::string outcome;
    // The wait stopped the motor, decelerating.
    bool stopped;
    bool stopAfter;
  };
  // The second and third arguments choose the monitored switch: -1 or an empty label makes the
  // wait plain, 0 means the external module. A stop request ends both kinds even with a time-out,
  // with error 14 for the plain wait and 5 for the monitored one. A switch that is already on wins
  // over the request, which then stays raised. The monitored wait on a motor at rest still sends X
  // once, while a time-out sends none.
  const Row rows[] = {
      {"plain, at rest", {I(1)}, false, false, false, "True", false, false},
      {"plain, time-out 3",
       {I(1), I(-1), S(""), I(1), Variant(true), Variant(int32_t{3})},
       true,
       false,
       false,
       "False",
       false,
       false},
      {"plain, stop request with a time-out",
       {I(1), I(-1), S(""), I(1), Variant(true), Variant(int32_t{3})},
       true,
       false,
       true,
       "#14 Exiting WaitForStop command.",
       false,
       false},
      {"plain, an empty label is plain",
       {I(1), I(1), S(""), I(1), Variant(true), Variant(int32_t{3})},
       true,
       true,
       false,
       "False",
       false,
       false},
      {"monitored on a motor input, on",
       {I(1), I(2), S("In1"), I(1)},
       true,
       true,
       false,
       "True",
       true,
       false},
      {"monitored on an external input, on",
       {I(1), I(0), S("Go"), I(1)},
       true,
       true,
       true,
       "True",
       true,
       true},
      {"monitored, time-out leaves it moving",
       {I(1), I(0), S("Go"), I(1), Variant(true), Variant(int32_t{3})},
       true,
       false,
       false,
       "False",
       false,
       false},
      {"monitored, stop request with a time-out",
       {I(1), I(2), S("In1"), I(1), Variant(true), Variant(int32_t{30})},
       true,
       false,
       true,
       "#5 Exiting WaitForStop command.",
       false,
       false},
      {"monitored, motor at rest",
       {I(1), I(0), S("Go"), I(1), Variant(true), Variant(int32_t{0})},
       false,
       false,
       true,
       "True",
       true,
       true},
  };
  for (const Row& row : rows) {
    // The earlier row may have left motor 1 moving or stopped, so its motion and status bits are
    // reset before the row's own state is set.
    chain_.updateMotor(1, [&](EmulatedMotor& m) {
      m.motion.halt();
      m.statusBits = 0;
      if (row.moving) m.motion.start(0, 9000000, 500000, 100);
    });
    chain_.updateMotor(2, [&](EmulatedMotor& m) { m.inputs[1] = row.inputOn ? 1 : 0; });
    externalPoint(IOTypes::DIGITAL_INPUT, 1)->setState(row.inputOn);
    EXPECT_EQ(wait("WaitForStop", row.args, row.stopBefore), row.outcome) << row.what;
    // Polling puts other lines among the motor's commands, so the test counts X instead of
    // comparing the whole list. The count must be exactly one, as a second X would mean that the
    // stop was repeated.
    const Lines sent = lines(1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "X"), row.stopped ? 1 : 0) << row.what;
    EXPECT_EQ(stopFlag(), row.stopAfter) << row.what;
  }
}

TEST_F(CommandsWaitTest, AMonitoredWaitStopsDeceleratingWhenTheInputComesOn) {
  startMove(1);
  // The input is off for the first polls and comes on at the fourth reading of the clock, so the
  // wait has to notice a change and not just a state present from the start.
  clock_.onReading([&](int reading, auto) {
    if (reading == 4) externalPoint(IOTypes::DIGITAL_INPUT, 1)->setState(true);
  });
  EXPECT_EQ(
      wait("WaitForStop", {I(1), I(0), S("Go"), I(1), Variant(true), Variant(int32_t{30})}, false),
      "True");
  const Lines sent = lines(1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "X"), 1);
  // Each poll checks the switch with its own lines; no closing line.
  const Lines progress = loggedAt(LogLevel::DISPLAYONLY);
  EXPECT_EQ(progress.front(), "Executing WaitForStop command for motor 1");
  EXPECT_EQ(progress.back(), "CheckSwitch command done.");
  // One opening line plus two lines for each check of the switch: at least three checks give 1 + 3
  // * 2 = 7.
  EXPECT_GE(progress.size(), 7u);

  clear();
  startMove(1);
  // The other outcome: "Ready" stays off, so the wait ends after 5 seconds with False and a
  // warning, and the motor is left moving. The script has to decide what to do with it.
  EXPECT_EQ(wait("WaitForStop", {I(1), I(0), S("Ready"), I(1), Variant(false), Variant(int32_t{5})},
                 false),
            "False");
  EXPECT_EQ(loggedAt(LogLevel::WARNING), Lines{"WaitForStop resulted in timeout in 5 seconds."});
  EXPECT_TRUE(moving(1));
}

// The same motor condition gives different error numbers: 4 when the monitored wait finds it after
// its own stop, 8 when the plain wait meets it. The text is identical, so a script can tell them
// apart by number alone. The status bit is not reset between the two calls.
TEST_F(CommandsWaitTest, AFaultAfterTheStopIsError4) {
  startMove(1);
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.statusBits = 1 << MotorStatusWordBits::Be; });
  externalPoint(IOTypes::DIGITAL_INPUT, 1)->setState(true);
  const std::string outcome = wait("WaitForStop", {I(1), I(0), S("Go"), I(1)}, false);
  EXPECT_EQ(outcome, "#4 Error encountered while waiting for stop");
  // The plain wait passes on the motor's own error once the motor is at rest.
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.motion.halt(); });
  EXPECT_EQ(wait("WaitForStop", {I(1)}, false), "#8 Error encountered while waiting for stop");
}

// A program of the Basic engine calling the library's object as a program window registers it,
// with the stored paths of "Pallet" and the script types: its output, or its error.
std::string runBasic(CommandsTest& test, const std::string& source) {
  // The result is always text, so one comparison covers each ending: the printed lines on success,
  // the printed lines followed by "error", number and description if the program fails, "not
  // started: ..." if it cannot begin, and "timed out" if it does not end within 60 seconds.
  tavlo::basic::Engine engine;
  struct Output : tavlo::basic::EngineListener {
    std::string text;
    void output(std::string_view line) override { text += std::string(line) + "\n"; }
  };
  auto output = std::make_shared<Output>();
  engine.setListener(output);
  // Every call runs whole on the GUI thread, as a window's call would (the program threads'
  // own crossing is tried in the shell's thread tests).
  engine.setHostCallHook(
      [](const tavlo::basic::HostCall& call) { tavlo::callOnGuiThread([&] { call.run(); }); });
  engine.addExtension("-tavlo.", test.lib_.library().object(LibrarySlot::Commands));
  engine.addExtension("-Pallet.Line1.", test.storedPath("Line1"));
  engine.addExtension("-Pallet.Arc1.", test.storedPath("Arc1"));
  engine.addExtension("~", Point::create());
  engine.addExtension("~", Path::create());
  engine.setSource(source);
  // A program that cannot start never runs, so this must be reported before the wait below.
  if (!engine.start()) return "not started: " + engine.lastResult().description;
  // The GUI thread's events run meanwhile, the program's calls among them.
  auto ended = [&] { return !engine.running(); };
  // Calls from the program are handed to the GUI thread, which is the thread running this
  // function. It has to keep handling events while it waits; simply blocking until the program
  // ended would leave both sides waiting for each other.
  if (!tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + std::chrono::seconds(60), ended,
                              std::chrono::milliseconds(1))) {
    // Stopping is a request, and the program may still be inside a call that needs this thread.
    // Events are therefore handled for up to 20 more seconds before the engine goes out of scope.
    engine.stop();
    tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + std::chrono::seconds(20), ended);
    return "timed out";
  }
  const tavlo::basic::RunResult result = engine.lastResult();
  if (result.outcome != tavlo::basic::RunResult::Outcome::Completed)
    return output->text + "error " + std::to_string(result.number) + ": " + result.description;
  return output->text;
}

TEST_F(CommandsWaitTest, ProgramsReachTheParametersAsGeneratedProgramsWriteThem) {
  // Keeps motor 1 moving so that both WaitForStop calls run into their 5 seconds and print False.
  // One leaves out the middle arguments by position and the other names timeOutSeconds, which
  // fixes the parameter order and that name for scripts.
  startMove(1);
  const std::string output = runBasic(*this,
                                      "Sub Main()\n"
                                      "  Dim v\n"
                                      "  v = 1.6\n"
                                      "  tavlo.StopMotion v, False\n"
                                      "  Debug.Print TypeName(v); v\n"
                                      "  Debug.Print tavlo.WaitForStop(1, , , , , 5)\n"
                                      "  Debug.Print tavlo.WaitForStop(timeOutSeconds:=5)\n"
                                      "  Dim q As New Path\n"
                                      "  q.name = \"Extra\"\n"
                                      "  Dim p As Path\n"
                                      "  Set p = tavlo.AppendPaths(tavlo.AppendPaths(Pallet.Line1, "
                                      "Pallet.Arc1), q)\n"
                                      "  Debug.Print p.name\n"
                                      "  tavlo.AppendPaths Pallet.Line1, Pallet.Line1\n"
                                      "End Sub\n");
  // 1.6 is converted to the Integer 2 and written back into v, so the program prints 2 and motor 2
  // receives the stop. The final AppendPaths of Line1 with itself is not handled in the program
  // and ends it, and the lines printed before that are kept.
  EXPECT_EQ(output,
            "Integer 2 \nFalse\nFalse\nLine1\n"
            "error 2: Duplicate path error for -> Line1")
      << "a Variant passed by reference holds the converted Integer afterwards";
  EXPECT_EQ(lines(2), Lines{"S"});
  // The chain is read after the program has ended: Line1, then Arc1, then "Extra". The refused
  // duplicate append at the end has left it as it was, so the check for duplicates comes before
  // any change to the chain.
  const std::shared_ptr<NodePath> line = storedPath("Line1")->getNodePath();
  ASSERT_NE(line->nextPath(), nullptr);
  ASSERT_NE(line->nextPath()->nextPath(), nullptr);
  EXPECT_EQ(line->nextPath()->nextPath()->name(), "Extra");
}

}  // namespace
}  // namespace korrin
