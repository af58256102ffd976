// Simulated motors on a real settings file: travel limits, homing and the homed flag, the Oskel
// reduction, input rules, the Tamble tables with the BCD trigger, status bits and replies, the
// members of the motor for all motors, and the member table.
#include "library/motorlink/motor_simulation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/motorlink/tests/simulated_motor_fixture.h"
#include "platform/member_table.h"
#include "testsupport/temp_library.h"

namespace korrin::testing {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::TempLibrary;

// Checks simulated motors against settings records: the slide's stroke and pitch give the travel
// in counts, and homing moves the zero and shifts the limits with it. The homed flag is kept as a
// configuration value per motor index, so a new motor object with the same index finds it again.
// Tables pass through files on disk, which the tests write and read byte for byte. Motor 0 takes
// its answers from the motors given to chain(), which a test must therefore call before it relies
// on them.
std::string readAll(const std::string& path) {
  return TempLibrary::readAll(path);
}

// Binary mode keeps CR LF and bare LF as given on every platform; the table tests depend on the
// difference.
void writeAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(SimulatedMotorTest, UnhomedLimitsFollowTheStroke) {
  // Start values that no valid range would give, so a random function that was not called shows in
  // the checks.
  int32_t low = -1, high = -1;
  MotorSimulation::Options options;
  options.random = [&](int32_t l, int32_t h) {
    low = l;
    high = h;
    return 12345;
  };
  auto m = std::make_shared<MotorSimulation>(options);
  // 4000 is the encoder counts per revolution: 100 mm at 10 mm a revolution is 10 revolutions, or
  // 40000 counts.
  m->init(1, link_, 4000);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 40000) << "100 mm on pitch 10";
  EXPECT_EQ(m->axis().position(), 12345);
  EXPECT_EQ(m->position(), 12345);
  EXPECT_EQ(m->axis().negativeLimit(), 0);
  EXPECT_EQ(m->axis().positiveLimit(), 40000);
  EXPECT_EQ(m->lastIndexPosition(), 40000);
  EXPECT_EQ(m->travel(), 40000);
  EXPECT_FALSE(m->isHomed());
  // A stored "0" must read the same as a value that was never stored.
  config().storeConfigValue("simulation_isHomed_1", "0");
  EXPECT_FALSE(m->isHomed());
  EXPECT_EQ(m->name(), "Motor1");
  EXPECT_TRUE(logged("Motor[]->Initializing korrin.MotorSimulation"));
  EXPECT_TRUE(loggedPart("] PositiveLastIndex is at 100\r\n"));
}

// Homing in direction 1 puts the zero at the positive end. The travel of 40000 then lies below it,
// with 3900 counts of allowance at both ends, and the offset of 500 is taken from everything:
// -40000 - 3900 - 500 = -44400 and 3900 - 500 = 3400. The motor itself ends at -500.
TEST_F(SimulatedMotorTest, HomingMovesTheZeroAndKeepsTheFlag) {
  auto m = motor(1, 20000);
  EXPECT_TRUE(m->home(500, 1, false, 10000, 100));
  EXPECT_EQ(config().getConfigValue("simulation_isHomed_1"), "1");
  EXPECT_EQ(m->axis().position(), -500);
  EXPECT_EQ(m->axis().negativeLimit(), -44400);
  EXPECT_EQ(m->axis().positiveLimit(), 3400);
  EXPECT_TRUE(logged("Motor[Motor1]->Motor is now homed."));
  EXPECT_TRUE(
      logged("Homing Motor1 with offset = 500 direction = 1 forceFlag = False dvuSpeed = "
             "10000 dvuAcceleration = 100"));

  // The flag outlives the object; the limits follow the record's offset (0) at once.
  auto again = motor(1, 777);
  EXPECT_TRUE(again->isHomed());
  EXPECT_EQ(again->homeDirection(), 1);
  EXPECT_EQ(again->axis().negativeLimit(), -43900);
  EXPECT_EQ(again->axis().positiveLimit(), 3900);
  // Without force a homed motor reports success and stays where it is, so True does not mean that
  // a homing ran.
  EXPECT_TRUE(again->home(500, 1, false, 10000, 100));
  EXPECT_TRUE(logged("Motor[Motor1]->Motor is already homed."));
  EXPECT_EQ(again->axis().position(), 777) << "no homing without force";

  // Direction -1 puts the zero at the negative end: -3900 - 500 = -4400 below and 40000 + 3900 -
  // 500 = 43400 above.
  EXPECT_TRUE(again->home(500, -1, true, 10000, 100));
  EXPECT_EQ(config().getConfigValue("simulation_isHomed_1"), "-1");
  EXPECT_EQ(again->axis().position(), -500);
  EXPECT_EQ(again->axis().negativeLimit(), -4400);
  EXPECT_EQ(again->axis().positiveLimit(), 43400);

  // Dropping the flag brings back the unhomed travel from 0 to the stroke, without allowance or
  // offset.
  again->invalidateHoming();
  EXPECT_EQ(config().getConfigValue("simulation_isHomed_1"), "0");
  EXPECT_EQ(again->axis().negativeLimit(), 0);
  EXPECT_EQ(again->axis().positiveLimit(), 40000);
}

TEST_F(SimulatedMotorTest, HomingWithoutADirectionOrAFamilyFailsAndMarksNotHomed) {
  struct Case {
    int32_t index;
    int16_t direction;
    // The type is taken away after the motor was set up, so that homing itself is the step that
    // fails.
    bool typeless;
    const char* logPart;
  };
  const Case cases[] = {
      {1, 0, false, "MotorHome (1) Error -> Direction value can only be +1 or -1. Code = 11"},
      {2, 2, false, "MotorHome (2) Error -> Direction value can only be +1 or -1. Code = 11"},
      {8, 1, true,
       "MotorHome (8) Error -> Wrong MotorType 0 is passed in getPosition method Code = 11"},
  };
  for (const Case& c : cases) {
    const std::string key = "simulation_isHomed_" + std::to_string(c.index);
    // Stored as homed first, so that the "0" below must have been written by the failed homing.
    config().storeConfigValue(key, "1");
    auto m = motor(c.index, 100);
    if (c.typeless) m->setMotorType(0);
    EXPECT_FALSE(m->home(500, c.direction, true, 10000, 100)) << c.index;
    EXPECT_EQ(config().getConfigValue(key), "0") << c.index;
    EXPECT_FALSE(m->isHomed());
    EXPECT_TRUE(loggedPart(c.logPart)) << c.logPart;
    EXPECT_EQ(m->axis().position(), 100) << "no homing ran";
  }
  EXPECT_FALSE(loggedPart("Motor is now homed."));
}

// The allowance of 10000000 counts lets the axis turn on far past its stroke of 20000, while the
// reported position is folded back into one stroke.
TEST_F(SimulatedMotorTest, OskelActuatorsTurnPastTheirStroke) {
  auto m = motor(3, 0);
  EXPECT_EQ(m->limitAllowance(), 10000000);
  EXPECT_EQ(m->axis().positiveLimit(), 20000) << "360 degrees at pitch 0.2";
  EXPECT_EQ(m->motorTypeAsString(), "Oskel");
  // The limits are 0 and 20000 until the motor is homed, so samples such as -20000 or 45000 would
  // raise a limit error without this.
  ASSERT_TRUE(m->home(0, 1, true, 10000, 100));
  EXPECT_EQ(m->axis().negativeLimit(), -10020000);
  EXPECT_EQ(m->axis().positiveLimit(), 10000000);
  // Whole strokes of 20000 are taken off: 45000 - 40000 = 5000. A negative rest gets one stroke
  // added, so -1 gives 19999. For -20000 the rest is 0 and the stroke is still added, which gives
  // 20000 and not 0.
  const std::pair<int32_t, int32_t> samples[] = {
      {20001, 1}, {-1, 19999}, {-20000, 20000}, {45000, 5000}, {0, 0}};
  for (const auto& [internal, reported] : samples) {
    m->setRealTimePosition(internal);
    EXPECT_EQ(m->position(), reported) << internal;
    EXPECT_EQ(m->axis().position(), internal);
  }
}

TEST_F(SimulatedMotorTest, SlidesThatGiveNoWholeRevolutionAreClearErrors) {
  EXPECT_EQ(errorNumber([&] { motor(4); }), tavlo::ErrorNumber::DivisionByZero) << "pitch 0";
  EXPECT_EQ(errorNumber([&] { motor(6); }), tavlo::ErrorNumber::ObjectVariableNotSet) << "no slide";
  // This motor can be set up. The division by its revolution of 0 counts comes only when the
  // position is asked.
  auto wide = motor(7);
  EXPECT_EQ(errorNumber([&] { wide->position(); }), tavlo::ErrorNumber::DivisionByZero)
      << "a revolution of 0 counts";
  auto unbound = std::make_shared<MotorSimulation>();
  EXPECT_EQ(errorNumber([&] { unbound->init(2, link_, 0); }), tavlo::ErrorNumber::DivisionByZero)
      << "no encoder counts";
}

class SimulatedInputRulesTest : public SimulatedMotorTest {
 protected:
  // A rule is read as motor number, Y or N, and output number: '2N3' gives input 5 of motor 1 the
  // inverse of output 3 of motor 2. The later columns hold a blank rule, a motor that is not
  // there, a letter in place of the number and a rule that is too short.
  std::string extraSql() const override {
    return "INSERT INTO Simulation (motorKey, in5, in6, in7, in8, in9, in10) VALUES "
           "(1, '2N3', '2Y3', '   ', '9Y1', 'aY1', '1');\n";
  }
};

// A rule is worked out when the input is read, so the output can change between two reads without
// any call to motor 1.
TEST_F(SimulatedInputRulesTest, RulesFollowOrInvertAnotherMotorsOutput) {
  auto one = motor(1);
  auto two = motor(2);
  chain({one, two});
  two->setOutputState(3, 1);
  EXPECT_EQ(one->getInputState(5), 0) << "N inverts 1";
  EXPECT_EQ(one->getInputState(6), 1) << "Y follows";
  two->setOutputState(3, 0);
  EXPECT_EQ(one->getInputState(5), 1);
  EXPECT_EQ(one->getInputState(6), 0);
  // N turns 0 into 1 and 1 into 0. For 7 it has no inverse, so input 5 keeps the 1 of the read
  // before, while Y copies the 7.
  two->setOutputState(3, 7);
  EXPECT_EQ(one->getInputState(5), 1) << "N leaves other values";
  EXPECT_EQ(one->getInputState(6), 7);

  one->setInputState(7, 4);
  EXPECT_EQ(one->getInputState(7), 4) << "a rule of blanks is no rule";
  // If the rule '1' were taken for output 1 of the motor itself, input 10 would read 9 and not the
  // 2 set next.
  one->setOutputState(1, 9);
  one->setInputState(10, 2);
  EXPECT_EQ(one->getInputState(10), 2) << "a one-character rule reads and changes nothing";
  EXPECT_EQ(errorNumber([&] { one->getInputState(8); }), tavlo::ErrorNumber::SubscriptOutOfRange)
      << "motor 9 is missing";
  EXPECT_EQ(errorNumber([&] { one->getInputState(9); }), tavlo::ErrorNumber::TypeMismatch);
  // An index past the last input or output is an error and not a 0.
  EXPECT_EQ(errorNumber([&] { one->getInputState(13); }), tavlo::ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(errorNumber([&] { one->setOutputState(11, 1); }),
            tavlo::ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(two->getInputState(5), 0) << "motor 2 has no rules";
}

// Inputs 1 and 3 stand for 1 and 4, which selects entry 5, and setting input 11 starts it. The
// download skips the line HELLO and the blanks around ACC[5].
TEST_F(SimulatedMotorTest, TambleTablesStartAnEntryOnTheBcdTrigger) {
  const std::string table = lib_.file("data/table.txt");
  writeAll(table, "al[5]=2000\r\nVEL[5]=100000\r\n  ACC[5]=50  \r\n\r\nHELLO\r\n");
  auto m = motor(1, 0);
  m->download(table);
  EXPECT_EQ(m->tableEntry("al", 5), 2000);
  EXPECT_EQ(m->tableEntry("VEL", 5), 100000);
  EXPECT_EQ(m->tableEntry("ACC", 5), 50);

  m->setInputState(1, 1);
  m->setInputState(3, 1);
  m->setInputState(11, 1);
  EXPECT_FALSE(m->isMoving()) << "without StartProgram the input is only set";
  EXPECT_EQ(m->getInputState(11), 1);

  m->StartProgram(true);
  EXPECT_TRUE(m->programRunning());
  // Input 11 is already 1 here. Writing it again is enough to trigger, so no change from 0 to 1 is
  // needed.
  m->setInputState(11, 1);
  EXPECT_TRUE(m->isMoving());
  EXPECT_EQ(m->bufferedPosition(), 2000);
  EXPECT_EQ(m->bufferedVelocity(), 100000);
  runToEnd(*m);
  EXPECT_EQ(m->position(), 2000);

  const std::string upload = lib_.file("data/upload.txt");
  m->forceUpload(upload);
  // Entry 5 is filled but never reached, because the upload starts at entry 0 and ends at the
  // first empty entry.
  EXPECT_EQ(readAll(upload), "\r\n") << "entry 0 is empty: the table ends at once";
  m->StopProgram();
  EXPECT_FALSE(m->programRunning());
}

// Entry 2 is missing from the source, so the upload ends before entry 3 and al[3]=7 is not carried
// over. The second motor starts without a table and must produce the same bytes from the uploaded
// file.
TEST_F(SimulatedMotorTest, TablesMakeAFullRoundTripWithTheirModes) {
  const std::string source = lib_.file("data/source.txt");
  writeAll(source,
           "MODE[0]=1\nal[0]=100\nVEL[0]=200\nACC[0]=300\n"
           "MODE[1]=0\nal[1]=-50\nVEL[1]=10\nACC[1]=20\n"
           "al[3]=7\n");
  auto m = motor(1);
  m->download(source);
  const std::string upload = lib_.file("data/upload.txt");
  m->forceUpload(upload);
  const std::string expected =
      "MODE[0]=1\r\nal[0]=100\r\nVEL[0]=200\r\nACC[0]=300\r\n"
      "MODE[1]=0\r\nal[1]=-50\r\nVEL[1]=10\r\nACC[1]=20\r\n\r\n";
  EXPECT_EQ(readAll(upload), expected);
  auto other = motor(1);
  other->download(upload);
  EXPECT_EQ(other->tableEntry("MODE", 0), 1);
  EXPECT_EQ(other->tableEntry("al", 1), -50);
  other->forceUpload(upload);
  EXPECT_EQ(readAll(upload), expected);
}

TEST_F(SimulatedMotorTest, TableFilesThatFailChangeNoEntry) {
  const std::string good = lib_.file("data/good.txt");
  writeAll(good, "al[0]=100\nVEL[0]=200\nACC[0]=300\n");
  auto m = motor(1);
  m->download(good);
  struct Case {
    const char* text;
    int error;
  };
  // Both files begin with a valid al[0]=5. That al[0] stays 100 shows that a file is checked to
  // its end before any entry changes. Index 101 lies outside the table, and the other file has a
  // second equals sign.
  const Case cases[] = {
      {"al[0]=5\nal[101]=5\n", tavlo::ErrorNumber::SubscriptOutOfRange},
      {"al[0]=5\nal[2]=5=6\n", tavlo::ErrorNumber::InvalidProcedureCall},
  };
  const std::string bad = lib_.file("data/bad.txt");
  for (const Case& c : cases) {
    writeAll(bad, c.text);
    EXPECT_EQ(errorNumber([&] { m->download(bad); }), c.error) << c.text;
    EXPECT_EQ(m->tableEntry("al", 0), 100) << c.text;
  }
  EXPECT_NE(errorNumber([&] { m->download(lib_.file("data/missing.txt")); }), 0);
  EXPECT_EQ(m->tableEntry("al", 0), 100);
  const std::string unwritable = lib_.file("no/such/folder/upload.txt");
  EXPECT_NE(errorNumber([&] { m->forceUpload(unwritable); }), 0);
  // The missing folder is not created on the way.
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_EQ(m->tableEntry("al", 0), 100);
}

// Bl and Br are latched: they stay set after the motor has left the limit. Bt, Bp and Bo describe
// the present state, so a reset leaves them alone.
TEST_F(SimulatedMotorTest, ResetClearsOnlyLatchedBits) {
  auto m = motor(2, 100);
  EXPECT_EQ(errorNumber([&] { m->setRealTimePosition(-10); }), 8);
  EXPECT_EQ(errorNumber([&] { m->setRealTimePosition(50000); }), 8);
  EXPECT_EQ(m->getResponseOf("RBl"), "1");
  EXPECT_EQ(m->getResponseOf("RBr"), "1");
  // The argument is the number of the bit, not its weight: Bl is bit 2, which counts 4 in the
  // status word.
  m->Reset(2);
  EXPECT_EQ(m->getResponseOf("RBl"), "0");
  EXPECT_EQ(m->getResponseOf("RBr"), "1") << "Reset(Bl) clears only Bl";
  // Bp is still set further down because no tick has moved the motor off the positive limit yet.
  m->goToPosition(1000, 64425, 16);
  ASSERT_EQ(m->getResponseOf("RBt"), "1");
  m->Reset(NO_VALUE);
  EXPECT_EQ(m->getResponseOf("RBr"), "0");
  EXPECT_EQ(m->getResponseOf("RBt"), "1");
  EXPECT_EQ(m->getResponseOf("RBp"), "1");
  m->stopServo();
  m->Reset(9);  // a bit without a letter of its own clears all latched bits
  EXPECT_EQ(m->getResponseOf("RBo"), "1");
  EXPECT_EQ(m->getResponseOf("RBp"), "1");
}

// Stopping the servo sets Bo, bit 7, and leaves Bt, bit 0, so the word is 128 + 1 = 129. In the
// text form a bit that is off is left out, and the text begins with a blank.
TEST_F(SimulatedMotorTest, RepliesAndTexts) {
  auto m = motor(2, 100);
  m->goToPosition(1000, 64425, 16);
  m->stopServo();
  EXPECT_EQ(m->getResponseOf("RW"), "129");
  EXPECT_EQ(m->toString(), " Bt - Trajectory in progress = True Bo - Motor off = True");
  EXPECT_TRUE(m->getIsResponse("RBo", "1"));
  EXPECT_EQ(m->getResponseOf("RI"), "0");
  EXPECT_EQ(m->getResponseOf("RBi"), "0");
  EXPECT_EQ(m->getResponseOf("RP"), "") << "replies only to the status queries";
  // Queries are compared with their case.
  EXPECT_EQ(m->getResponseOf("rw"), "");
  EXPECT_TRUE(m->isBitOn(129, 7));
  EXPECT_FALSE(m->isBitOn(129, 1));
  // The word has the bits 0 to 15.
  EXPECT_EQ(errorNumber([&] { m->isBitOn(1, 16); }), tavlo::ErrorNumber::SubscriptOutOfRange);
  // Gain 1 exists, but the simulated motor has no number to give for it; gain 9 is refused as an
  // index. The two errors differ for that reason.
  EXPECT_EQ(errorNumber([&] { m->getTuningValue(1); }), tavlo::ErrorNumber::TypeMismatch);
  EXPECT_EQ(errorNumber([&] { m->getTuningValue(9); }), tavlo::ErrorNumber::InvalidProcedureCall);
  EXPECT_EQ(m->temperature(), 86.0);
  EXPECT_TRUE(m->canCommunicate());
  EXPECT_EQ(m->getObject(), nullptr);
  EXPECT_EQ(m->standbyPower(), 20.0);
  EXPECT_EQ(m->MaxCurrent(), 1000);
  EXPECT_EQ(m->acceleration(), 0);
  EXPECT_EQ(m->velocity(), 0);
  EXPECT_EQ(m->motorTypeAsString(), "Drivon");
  // The stop clears Bt but does not switch the servo on again, so Bo remains.
  m->StopMotion(true);
  EXPECT_EQ(m->toString(), " Bo - Motor off = True");
}

// The chain repair's queries get a healthy motor's answers: no echo or syntax error, and an
// actuator's travel ends where its limit switches are, before and after homing.
TEST_F(SimulatedMotorTest, TheRepairsQueriesGetAHealthyMotorsAnswers) {
  auto m = motor(1, 12345);
  EXPECT_EQ(m->getResponseOf("RBf"), "0");
  EXPECT_EQ(m->getResponseOf("RBs"), "0");
  EXPECT_EQ(m->getResponseOf("RPr"), "40000");
  EXPECT_EQ(m->getResponseOf("RPl"), "0");
  // The travel ends move with the homing: 3900 - 500 = 3400, and -(40000 + 3900) - 500 = -44400.
  ASSERT_TRUE(m->home(500, 1, false, 10000, 100));
  EXPECT_EQ(m->getResponseOf("RPr"), "3400");
  EXPECT_EQ(m->getResponseOf("RPl"), "-44400");
}

// With no motors, questions that need all of them to agree give True and the question whether one
// has a fault gives False.
TEST_F(SimulatedMotorTest, TheMotorForAllMotorsAsksEachOrKeepsItsOwnState) {
  auto all = motor(0);
  EXPECT_TRUE(all->isHomed()) << "no motors";
  EXPECT_TRUE(all->isServoOff());
  EXPECT_FALSE(all->hasFault());
  auto one = motor(1, 100);
  auto two = motor(2, 100);
  chain({one, two});
  EXPECT_EQ(errorNumber([&] { one->setRealTimePosition(-5); }), 8);
  all->Reset(NO_VALUE);
  EXPECT_EQ(one->getResponseOf("RBl"), "1") << "the reset of index 0 is its own";
  EXPECT_TRUE(all->hasFault());
  // One motor with its servo still on is enough for False, and motor 2 has not been stopped.
  EXPECT_FALSE(all->isServoOff());
  // Unlike Reset, this call is passed on to the motors in the chain.
  all->stopServo();
  EXPECT_TRUE(all->isServoOff());
  EXPECT_TRUE(two->isServoOff());
  EXPECT_FALSE(all->isHomed());
  // Homing one of the two is not enough: the answer turns True only after the second.
  ASSERT_TRUE(one->home(0, 1, true, 1, 1));
  EXPECT_FALSE(all->isHomed());
  ASSERT_TRUE(two->home(0, 1, true, 1, 1));
  EXPECT_TRUE(all->isHomed());
  EXPECT_EQ(all->axis().positiveLimit(), 0) << "index 0 has no limits";
}

TEST_F(SimulatedMotorTest, MemberTableAddsItsOwnFourMembers) {
  auto m = motor(2);
  const tavlo::ClassInfo& info = m->classInfo();
  EXPECT_EQ(info.name(), "MotorSimulation");
  // Inherited members and the simulation's own must be found in the same table.
  for (const char* name : {"goToPosition", "WaitForStop", "position", "assignPhysicalAttributes",
                           "simulationTimer_Timer", "setInputState"})
    EXPECT_TRUE(info.has(name)) << name;
  EXPECT_NE(info.find("realTimePosition", tavlo::MemberKind::Let), nullptr);
  std::vector<tavlo::Variant> args = {tavlo::Variant(int16_t{4}), tavlo::Variant(int16_t{1})};
  // Member names are matched without regard to case, as scripts may write them.
  tavlo::invokeMember(*m, "SETINPUTSTATE", tavlo::MemberKind::Method, args);
  EXPECT_EQ(m->getInputState(4), 1);
  tavlo::assignMember(*m, "realtimeposition", tavlo::Variant(int32_t{123}));
  EXPECT_EQ(m->axis().position(), 123);
}

}  // namespace
}  // namespace korrin::testing
