// The motor object over the real engine and the chain emulator: the command vocabulary by
// member name, the lines of a new motor by type, the reset letters, the motor for all motors and
// the texts refused before the wire.
#include "library/motorlink/motor.h"

#include <gtest/gtest.h>

#include "engine/engine_boundary.h"
#include "engine/idri_comm.h"
#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "testsupport/comma_locale.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::MemberKind;
using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::RecordingLink;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// The result of a call as text ("" for none), or "#" and the error number.
std::string outcome(const std::function<Variant()>& call) {
  try {
    const Variant result = call();
    return result.isEmpty() ? "" : result.toString();
  } catch (const tavlo::AutomationError& e) {
    // The sign keeps an error apart from a number: "#6" is error 6 and "6" a result.
    return "#" + std::to_string(e.number());
  }
}

// Empties the state that the rows of a table set.
void resetEmulatedMotor(EmulatedMotor& m) {
  m.statusBits = 0;
  m.variables.clear();
  m.inputs.clear();
  m.outputs.clear();
  m.position = 0;
  // The recorded lines go too, so a row sees only what its own call sent.
  m.commands.clear();
}

// The type is read from the settings at first use and then kept. A failed read gives 0 and a log
// line but is not kept, so it is tried again at the next use.
TEST(MotorTypeTest, TypeIsReadLazilyFromTheMotorsSlide) {
  TempLibrary lib;
  // Motor 2 on the rotary OZ15 (catalogue row 31), motor 3 without a slide.
  tavlo::testing::loadFreshSettings(lib,
                                    "UPDATE Motor SET slideKey = 31 WHERE motorKey = 2;"
                                    "UPDATE Motor SET slideKey = NULL WHERE motorKey = 3;");
  // Nothing here needs a reply from a motor: the types come from the settings records alone.
  auto link = std::make_shared<RecordingLink>();
  auto motor = std::make_shared<Motor>();
  motor->init(2, link, 4000);
  tavlo::assignMember(*motor, "name", Variant("Turntable"));
  EXPECT_EQ(motor->motorType(), 4);
  // The kept type stays until NO_VALUE asks for it again.
  lib.library().configuration()->motorsData()->itemAs<MotorData>(2)->setSlideData(
      lib.library().configuration()->slidesData()->itemAs<SlideData>(1));
  EXPECT_EQ(motor->motorType(), 4);
  // NO_VALUE is not stored as a type. It drops the kept one, so the next read finds slide 1 and
  // its type 2.
  tavlo::assignMember(*motor, "motorType", Variant(NO_VALUE));
  EXPECT_EQ(tavlo::getMember(*motor, "motorType").toInteger(), 2);

  auto noSlide = std::make_shared<Motor>();
  noSlide->init(3, link, 4000);
  noSlide->setName("Gripper");
  EXPECT_EQ(noSlide->motorType(), 0);
  EXPECT_NE(lib.logText().find("] Failed to get type for motor Gripper ->Object variable or With "
                               "block variable not set\r\n"),
            std::string::npos);
  auto beyond = std::make_shared<Motor>();
  beyond->init(9, link, 4000);
  beyond->setName("Ninth");
  EXPECT_EQ(beyond->motorType(), 0);
  EXPECT_NE(lib.logText().find("] Failed to get type for motor Ninth ->Subscript out of range\r\n"),
            std::string::npos);
  // Motor 3 failed for want of a slide. With slide 32 the same object must now find type 4, which
  // a kept 0 would hide.
  lib.library().configuration()->motorsData()->itemAs<MotorData>(3)->setSlideData(
      lib.library().configuration()->slidesData()->itemAs<SlideData>(32));
  EXPECT_EQ(noSlide->motorType(), 4) << "the type stayed to be read after the failure";
}

// Motors 1 to 4: Drivon, Vandry, Oskel and a type of 6 (both Tamble bits).
class MotorChainTest : public ::testing::Test {
 protected:
  MotorChainFixture fx_{{.types = {1, 2, 4, 6}}};
};

// Each row calls one member by its name, as a script does, on a motor in a known state, and
// compares the lines on the wire and the result. The lines matter as much as the result: an empty
// list means that the motor answers from what it already knows, or does nothing for its type.
TEST_F(MotorChainTest, TheVocabularyByMemberName) {
  struct Row {
    const char* member;
    MemberKind kind;
    std::vector<Variant> args;
    // The index of the motor, which also picks the type: 1 Drivon, 2 Vandry, 3 Oskel, 4 the type
    // 6.
    int motor;
    // Applied to a freshly emptied emulated motor just before the call.
    std::function<void(EmulatedMotor&)> state;
    // The lines the motor must have received, complete and in order.
    Lines lines;
    // Written as outcome() gives it, so "#13" expects error 13 and "" no value.
    std::string result;
  };
  const auto none = [](EmulatedMotor&) {};
  const auto var = [](const char* name, const char* value) {
    return [=](EmulatedMotor& m) { m.variables[name] = value; };
  };
  const auto bits = [](int32_t word) { return [=](EmulatedMotor& m) { m.statusBits = word; }; };
  const auto at = [](int32_t position) { return [=](EmulatedMotor& m) { m.position = position; }; };
  using K = MemberKind;
  // Halves round to the even number, so 2.5 gives 2 and 3.5 gives 4. Temperatures become
  // Fahrenheit: 25 * 9 / 5 + 32 = 77. Adding 2147483647 to 1000 overflows, so error 6 comes after
  // RP and no P is sent; 40000 does not fit the 16 bits of MaxCurrent. hasFault asks all three
  // bits even when the first is set, and bit 10 is Bm. getIsResponse compares the exact text, so
  // "1 " does not match "1".
  const Row rows[] = {
      {"position", K::Get, {}, 1, at(1234), {"RP"}, "1234"},
      {"position", K::Let, {Variant(4000)}, 1, none, {"P=4000"}, ""},
      {"relativePosition", K::Let, {Variant(100)}, 1, at(1000), {"RP", "P=1100"}, ""},
      {"relativePosition", K::Let, {Variant(int32_t{2147483647})}, 1, at(1000), {"RP"}, "#6"},
      {"velocity", K::Get, {}, 1, var("V", "2.5"), {"RV"}, "2"},
      {"velocity", K::Get, {}, 1, var("V", "3.5"), {"RV"}, "4"},
      {"acceleration", K::Get, {}, 1, var("A", "abc"), {"RA"}, "#13"},
      {"acceleration", K::Get, {}, 1, var("A", "99999999999"), {"RA"}, "#6"},
      {"acceleration", K::Let, {Variant(50)}, 1, none, {"A=50"}, ""},
      {"bufferedVelocity", K::Get, {}, 1, var("V", "777"), {"y=V", "Ry"}, "777"},
      {"bufferedPosition", K::Get, {}, 1, var("P", "-555"), {"y=P", "Ry"}, "-555"},
      {"temperature", K::Get, {}, 1, var("TEMP", "25"), {"y=TEMP", "Ry"}, "77"},
      {"standbyPower", K::Let, {Variant(20.5)}, 1, none, {"T2=20.5"}, ""},
      {"standbyPower", K::Get, {}, 1, var("T2", "20.5"), {"RT2"}, "20.5"},
      {"MaxCurrent", K::Get, {}, 1, var("AMPS", "512"), {"RAMPS"}, "512"},
      {"MaxCurrent", K::Get, {}, 1, var("AMPS", "40000"), {"RAMPS"}, "#6"},
      {"MaxCurrent", K::Let, {Variant(300)}, 1, none, {"AMPS=300"}, ""},
      {"MaxPositionError", K::Get, {}, 1, var("E", "1000"), {"RE"}, "1000"},
      {"MaxPositionError", K::Let, {Variant(32000)}, 1, none, {"E=32000"}, ""},
      {"getInputState",
       K::Method,
       {Variant(3)},
       1,
       [](EmulatedMotor& m) { m.inputs[3] = 1; },
       {"RI3"},
       "1"},
      {"getOutputState",
       K::Method,
       {Variant(2)},
       1,
       [](EmulatedMotor& m) { m.outputs[2] = 1; },
       {"RO2"},
       "1"},
      {"setOutputState", K::Method, {Variant(2), Variant(1)}, 1, none, {"O2=1"}, ""},
      {"stopServo", K::Method, {}, 1, none, {"OFF"}, ""},
      {"brakeRelease", K::Method, {}, 1, none, {"BRKRLS"}, ""},
      {"brakeEngage", K::Method, {}, 1, none, {"BRKENG"}, ""},
      {"brakeOnlyWhenServoInactive", K::Method, {}, 2, none, {"BRKSRV"}, ""},
      {"brakeReleaseOnlyDuringTrajectory", K::Method, {}, 1, none, {"BRKSTP"}, ""},
      {"ignoreAllCommands", K::Method, {Variant(true)}, 1, none, {"SLEEP"}, ""},
      {"ignoreAllCommands", K::Method, {Variant(false)}, 1, none, {"WAKE"}, ""},
      {"isHomed", K::Method, {}, 1, var("z", "1"), {"Rz"}, "True"},
      {"isHomed", K::Method, {}, 1, var("z", "0"), {"Rz"}, "False"},
      {"invalidateHoming", K::Method, {}, 1, none, {"z=0"}, ""},
      {"homeDirection", K::Method, {}, 1, var("z", "-1"), {"Rz"}, "-1"},
      {"travel", K::Let, {Variant(5000)}, 2, none, {"TRAVEL=5000"}, ""},
      {"Calibrate", K::Method, {}, 4, none, {"CALIBRATE"}, ""},
      {"Calibrate", K::Method, {}, 3, none, {"MECHZERO"}, ""},
      {"Calibrate", K::Method, {}, 1, none, {}, ""},
      {"getCalibrateStatus", K::Method, {}, 2, var("CALIBRATE", "3"), {"RCALIBRATE"}, "3"},
      {"firmwareReset", K::Method, {}, 1, none, {}, ""},
      {"firmwareReset", K::Method, {}, 2, none, {"FGMQW"}, ""},
      {"ignoreLimits", K::Method, {Variant(1)}, 1, none, {}, ""},
      {"ignoreLimits", K::Method, {Variant(1)}, 3, none, {"IG_LIMS=1"}, ""},
      {"motorTypeAsString", K::Get, {}, 1, none, {}, "Drivon"},
      {"motorTypeAsString", K::Get, {}, 2, none, {}, "Vandry"},
      {"motorTypeAsString", K::Get, {}, 3, none, {}, "Oskel"},
      {"motorTypeAsString", K::Get, {}, 4, none, {}, "Motor"},
      {"StartProgram", K::Method, {Variant(true)}, 1, none, {"SILENT", "RUN"}, ""},
      {"StartProgram", K::Method, {Variant(false)}, 1, none, {"TALK", "RUN"}, ""},
      {"StartProgram", K::Method, {Variant(true)}, 2, none, {"BCD_ON"}, ""},
      {"StartProgram", K::Method, {Variant(false)}, 3, none, {"BCD_ON"}, ""},
      {"StopProgram", K::Method, {}, 1, none, {"END", "TALK"}, ""},
      {"StopProgram", K::Method, {}, 2, none, {"BCD_OFF"}, ""},
      {"suppressPrint", K::Method, {}, 1, none, {"SILENT"}, ""},
      {"unsuppressPrint", K::Method, {}, 1, none, {"TALK"}, ""},
      {"toString",
       K::Method,
       {},
       1,
       bits(129),
       {"RW"},
       " Bt - Trajectory in progress = True Bo - Motor off = True"},
      {"toString", K::Method, {}, 1, none, {"RW"}, ""},
      {"isBitOn", K::Method, {Variant(32768), Variant(15)}, 1, none, {}, "True"},
      {"isBitOn", K::Method, {Variant(1), Variant(16)}, 1, none, {}, "#9"},
      {"getTuningValue", K::Method, {Variant(1)}, 1, var("KP", "1200"), {"RKP"}, "1200"},
      {"getTuningValue", K::Method, {Variant(8)}, 1, var("KG", "-3"), {"RKG"}, "-3"},
      {"getTuningValue", K::Method, {Variant(9)}, 1, none, {}, "#5"},
      {"isMoving", K::Method, {}, 1, bits(1), {"RBt"}, "True"},
      {"isMoving", K::Method, {}, 1, none, {"RBt"}, "False"},
      {"hasFault", K::Method, {}, 1, bits(1 << 5), {"RBm", "RBp", "RBe"}, "True"},
      {"hasFault", K::Method, {}, 1, bits(1 << 10), {"RBm", "RBp", "RBe"}, "True"},
      {"hasFault", K::Method, {}, 1, none, {"RBm", "RBp", "RBe"}, "False"},
      {"isServoOff", K::Method, {}, 1, bits(1 << 7), {"RBo"}, "True"},
      {"getResponseOf", K::Method, {Variant("RW")}, 1, bits(513), {"RW"}, "513"},
      {"getIsResponse", K::Method, {Variant("RBp"), Variant("1")}, 1, bits(512), {"RBp"}, "True"},
      {"getIsResponse", K::Method, {Variant("RBp"), Variant("1 ")}, 1, bits(512), {"RBp"}, "False"},
      {"canCommunicate", K::Method, {}, 1, none, {"Rz"}, "True"},
  };
  for (const Row& row : rows) {
    // Many members have several rows, so the position in the table is added to tell them apart.
    const std::string label = std::string(row.member) + " #" + std::to_string(&row - rows);
    fx_.update(row.motor, [&](EmulatedMotor& m) {
      // Emptied first, so that no variable or bit of the row before can answer for this one.
      resetEmulatedMotor(m);
      row.state(m);
    });
    // The rows are const and invokeMember takes a vector it may change, so it gets a copy.
    std::vector<Variant> args = row.args;
    const std::string result = outcome(
        [&] { return tavlo::invokeMember(*fx_.motor(row.motor), row.member, row.kind, args); });
    EXPECT_EQ(result, row.result) << label;
    EXPECT_EQ(fx_.lines(row.motor), row.lines) << label;
  }
}

// The case of the letter matters: Zs resets the one bit Bs, while ZS resets everything. Flags
// without a letter of their own, such as Bp, Bt and Bk, fall back to ZS, as do 0 and NO_VALUE.
TEST_F(MotorChainTest, ResetSendsTheLetterOfItsBit) {
  namespace B = MotorStatusWordBits;
  const struct {
    int16_t flag;
    const char* line;
  } rows[] = {{NO_VALUE, "ZS"}, {B::Ba, "Za"}, {B::Bb, "Zb"}, {B::Bc, "Zc"}, {B::Bd, "Zd"},
              {B::BF, "Zf"},    {B::Bl, "Zl"}, {B::Br, "Zr"}, {B::Bs, "Zs"}, {B::Bu, "Zu"},
              {B::Bw, "Zw"},    {B::Bp, "ZS"}, {B::Bt, "ZS"}, {B::Bk, "ZS"}, {0, "ZS"}};
  for (const auto& row : rows) {
    fx_.clearLines();
    fx_.motor(2)->Reset(row.flag);
    EXPECT_EQ(fx_.lines(2), Lines{row.line}) << row.flag;
  }
}

// Two lines are the same for all types, and the brake line comes last because it depends on the
// type: BRKSRV for type 1 and BRKSTP for the types 2, 4 and 6.
TEST_F(MotorChainTest, ANewMotorSetsItselfUpByType) {
  // Motor 1 Drivon, 2 Vandry, 3 Oskel, 4 with both Tamble bits.
  const struct {
    int index;
    Lines lines;
  } rows[] = {{1, {"F=2", "ZS", "BRKSRV"}},
              {2, {"F=2", "ZS", "BRKSTP"}},
              {3, {"F=2", "ZS", "BRKSTP"}},
              {4, {"F=2", "ZS", "BRKSTP"}}};
  for (const auto& row : rows) {
    // The fixture's own motors share this chain, so lines recorded earlier must go before a new
    // object is set up on it.
    fx_.clearLines();
    auto motor = std::make_shared<Motor>();
    motor->init(row.index, fx_.link(), 4000);
    EXPECT_EQ(fx_.lines(row.index), row.lines) << row.index;
    EXPECT_EQ(motor->name(), "Motor" + std::to_string(row.index));
    EXPECT_EQ(motor->index(), row.index);
  }
}

// The type cannot be read for motor 3, so the set-up ends after the two common lines: no brake
// mode is chosen by default. The failure is logged and does not stop init.
TEST(MotorInitTest, AMotorWithoutATypeSetsNoBrake) {
  MotorChainFixture fx({.types = {1, 1, 0}});
  auto motor = std::make_shared<Motor>();
  motor->init(3, fx.link(), 4000);
  EXPECT_EQ(fx.lines(3), (Lines{"F=2", "ZS"}));
  EXPECT_EQ(motor->name(), "MotorZ");
  EXPECT_NE(fx.lib().logText().find("] Failed to get type for motor MotorZ ->"), std::string::npos);
}

TEST_F(MotorChainTest, TheMotorForAllMotorsSetsUpWithoutBrakesAndHasNoType) {
  auto all = std::make_shared<Motor>();
  // Until init gives it a number the index is NO_VALUE, so a new object is not taken for the motor
  // for all motors, whose index is 0.
  EXPECT_EQ(all->index(), NO_VALUE);
  all->init(0, fx_.link(), 4000);
  // One init with index 0 reaches the four motors. There is no settings record for index 0, so no
  // type is found and no brake line follows.
  for (int m = 1; m <= 4; ++m)
    EXPECT_EQ(fx_.lines(m), (Lines{"F=2", "ZS"})) << m;
  EXPECT_EQ(all->name(), "Motor0");
  const std::string failure = "] Failed to get type for motor Motor0 ->Subscript out of range\r\n";
  // Counts how often the failure stands in the log; the search goes on one character past each
  // hit.
  const auto count = [&] {
    const std::string log = fx_.lib().logText();
    size_t n = 0;
    for (size_t at = log.find(failure); at != std::string::npos; at = log.find(failure, at + 1))
      ++n;
    return n;
  };
  // The set-up above may have logged the failure already, so only the increase is checked.
  const size_t before = count();
  EXPECT_EQ(all->motorType(), 0);
  EXPECT_EQ(all->motorType(), 0);
  EXPECT_EQ(count(), before + 2) << "logged at every read";
}

// Questions, and commands whose lines differ by type, are put to the motors one by one. Other
// members are sent once to index 0 and heard by all.
TEST_F(MotorChainTest, TheMotorForAllMotorsAsksEachMotorWhereTheVocabularySaysSo) {
  IMotor& all = *fx_.allMotors();
  fx_.update(2, [](EmulatedMotor& m) { m.statusBits = 1; });  // motor 2 moves
  EXPECT_TRUE(all.isMoving());
  EXPECT_EQ(fx_.lines(1), Lines{"RBt"});
  EXPECT_EQ(fx_.lines(2), Lines{"RBt"});
  EXPECT_EQ(fx_.lines(3), Lines{}) << "asked only up to the first moving motor";

  fx_.clearLines();
  // Bit 9 is Bp. Motor 3 has it, yet motor 4 is asked too: unlike isMoving, hasFault does not end
  // at the first hit.
  fx_.update(3, [](EmulatedMotor& m) { m.statusBits = 1 << 9; });
  EXPECT_TRUE(all.hasFault());
  for (int m = 1; m <= 4; ++m)
    EXPECT_EQ(fx_.lines(m), (Lines{"RBm", "RBp", "RBe"})) << "every motor asked: " << m;

  fx_.clearLines();
  // Motor 1 is homed and the others are not. The answer is settled at motor 2, but motors 3 and 4
  // are still asked.
  fx_.update(1, [](EmulatedMotor& m) { m.variables["z"] = "1"; });
  EXPECT_FALSE(all.isHomed());
  EXPECT_FALSE(all.isServoOff());
  for (int m = 1; m <= 4; ++m)
    EXPECT_EQ(fx_.lines(m), (Lines{"Rz", "RBo"})) << m;

  fx_.clearLines();
  // Motor 1 gets the Drivon lines and motor 2 the table lines, which a single line to all motors
  // could not do.
  all.StopProgram();
  all.StartProgram(false);
  all.stopServo();
  EXPECT_EQ(fx_.lines(1), (Lines{"END", "TALK", "TALK", "RUN", "OFF"}));
  EXPECT_EQ(fx_.lines(2), (Lines{"BCD_OFF", "BCD_ON", "OFF"}));
  // The lines of a motor do not show how it was addressed, so the raw bytes are searched for the
  // byte 0x80 that addresses index 0.
  const std::string wire = fx_.chain().receivedBytes();
  // The literals are split because a hex escape takes in all hex digits that follow: in one piece,
  // the E of END and the BCD would become part of the escape.
  for (const char* broadcast : {"\x80"
                                "END",
                                "\x80"
                                "BCD",
                                "\x80"
                                "OFF",
                                "\x80"
                                "RUN"})
    EXPECT_EQ(wire.find(broadcast), std::string::npos) << "nothing went with index 0";

  fx_.clearLines();
  // These two go out once with the address byte of index 0, as the search for \x80P=5 confirms,
  // and arrive at the four motors.
  all.setPosition(5);
  all.Reset(MotorStatusWordBits::Br);
  for (int m = 1; m <= 4; ++m)
    EXPECT_EQ(fx_.lines(m), (Lines{"P=5", "Zr"})) << "other members go to every motor: " << m;
  EXPECT_NE(fx_.chain().receivedBytes().find("\x80P=5\r"), std::string::npos);

  fx_.clearLines();
  // With an empty list isHomed and isServoOff hold for want of a motor that denies them, and
  // isMoving and hasFault are False.
  fx_.motors()->clear();
  EXPECT_TRUE(all.isHomed());
  EXPECT_TRUE(all.isServoOff());
  EXPECT_FALSE(all.isMoving());
  EXPECT_FALSE(all.hasFault());
  EXPECT_EQ(fx_.chain().receivedBytes(), "") << "no motors: nothing asked";
}

// A text that begins with a digit, or holds the byte 0x80 that addresses all motors, is refused
// before it is sent. Both query members check it, so neither can be used to get round the other.
TEST_F(MotorChainTest, AQueryThatWouldReachAnotherMotorIsRefused) {
  Motor& motor = *fx_.motor(1);
  for (const char* text : {"0OFF", "1RP", "2V=100"}) {
    try {
      motor.getResponseOf(text);
      ADD_FAILURE() << text;
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.number(), ErrorCodes::INVALID_ARGUMENTS) << text;
    }
    EXPECT_THROW(motor.getIsResponse(text, "1"), tavlo::AutomationError) << text;
  }
  EXPECT_THROW(motor.getResponseOf("R\x80"
                                   "OFF"),
               tavlo::AutomationError);
  EXPECT_EQ(fx_.chain().receivedBytes(), "") << "nothing reached the wire";
  // An ordinary query must still work after the refusals.
  fx_.update(1, [](EmulatedMotor& m) { m.position = 3; });
  EXPECT_EQ(motor.getResponseOf("RP"), "3");
}

// A read raises the engine's own code 8 when the port is closed, while canCommunicate turns the
// same failure into False.
TEST_F(MotorChainTest, AMotorWhoseLinkClosedFailsWithTheEnginesCode) {
  std::shared_ptr<Motor> motor = fx_.motor(2);
  fx_.link()->ClosePort();
  try {
    motor->position();
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(dri::engineCodeOf(e), 8);
  }
  EXPECT_FALSE(motor->canCommunicate());
}

// A comma as decimal sign would garble both ways: T2=20,5 on the wire, and "0.25" cut off at the
// point when read. The temperature goes through the same reading: 20.5 * 9 / 5 + 32 = 68.9.
TEST_F(MotorChainTest, NumbersKeepTheirPointUnderACommaLocale) {
  tavlo::testing::ScopedCommaLocale comma;
  fx_.motor(1)->setStandbyPower(20.5);
  EXPECT_EQ(fx_.lines(1), Lines{"T2=20.5"});
  fx_.update(1, [](EmulatedMotor& m) { m.variables["T2"] = "0.25"; });
  EXPECT_EQ(fx_.motor(1)->standbyPower(), 0.25);
  fx_.update(1, [](EmulatedMotor& m) { m.variables["TEMP"] = "20.5"; });
  EXPECT_DOUBLE_EQ(fx_.motor(1)->temperature(), 68.9);
}

TEST(MotorMuteTest, AMuteMotorCannotCommunicateAndRaisesNothing) {
  // The short read time-out keeps the test quick, since both calls below wait for a reply that
  // does not come.
  MotorChainFixture fx({.types = {1}, .readTimeout = 100});
  fx.update(1, [](EmulatedMotor& m) { m.mute = true; });
  EXPECT_FALSE(fx.motor(1)->canCommunicate());
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the failure message.
  EXPECT_EQ(fx.motor(1)->toString().rfind("Failed to get motor status -> ", 0), 0u);
  // Both queries reached the motor: the first time-out does not keep the second call from asking
  // again.
  EXPECT_EQ(fx.lines(1), (Lines{"Rz", "RW"}));
}

}  // namespace
}  // namespace korrin
