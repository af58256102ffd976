// Calibration on a real settings database file (a fresh version-12 file with records for the
// emulated motors) over the real engine and the chain emulator.
#include "library/motorlink/calibration.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <array>

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/user.h"
#include "library/motorlink/motor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::errorNumber;
using tavlo::testing::MotorChainFixture;
using Lines = std::vector<std::string>;

// Builds a Long array whose element i holds scale * i. An ArrayBound takes the lower bound and the
// number of elements, so gainArray(0, 8, 11) has nine elements, 0, 11 and so on up to 88.
Variant gainArray(int32_t lower, int32_t upper, int32_t scale) {
  auto array = std::make_shared<tavlo::VariantArray>(
      tavlo::VarType::Long, std::vector<tavlo::ArrayBound>{{lower, upper - lower + 1}});
  for (int32_t i = lower; i <= upper; ++i) {
    const int32_t at[] = {i};
    array->at(at) = Variant(int32_t{scale * i});
  }
  return Variant(std::move(array));
}

// Gains KP to KG as the array the library takes (indices 1 to 8).
Variant gainsOf(const std::array<int32_t, 8>& gains) {
  auto array = std::make_shared<tavlo::VariantArray>(tavlo::VarType::Long,
                                                     std::vector<tavlo::ArrayBound>{{1, 8}});
  for (int32_t which = 1; which <= 8; ++which) {
    const int32_t at[] = {which};
    // The library's array counts from 1 and std::array from 0, so KP at index 1 comes from
    // gains[0].
    array->at(at) = Variant(gains[static_cast<size_t>(which - 1)]);
  }
  return Variant(std::move(array));
}

// Three Vandry actuators whose ends the emulator knows.
class CalibrationTest : public ::testing::Test {
 protected:
  CalibrationTest() {
    fx_.chain().setTimeScale(100);
    for (int m = 1; m <= 3; ++m)
      fx_.update(m, [](EmulatedMotor& e) {
        e.variables["Pr"] = "2000";
        e.variables["Pl"] = "-2000";
      });
    // Counts each statusChanged in events_, which lets the tests check that a call tells its
    // listeners once, or not at all.
    connection_ = calibration().statusChanged.connect([this] { ++events_; });
  }
  Calibration& calibration() {
    return *std::dynamic_pointer_cast<Calibration>(fx_.lib().library().server()->calibration());
  }
  std::string log() { return fx_.lib().logText(); }
  std::string query(const std::string& sql) {
    // Reads and writes the settings file on disk through the sqlite3 command line, past the
    // library's own records. A test therefore sees what was really saved, and must reload the
    // configuration after changing a row this way.
    return tavlo::testing::sqlite3Cli(fx_.lib().file("data/data.mdb"), sql);
  }

  MotorChainFixture fx_{{.types = {2, 2, 2}}};
  tavlo::testing::ScopedMotorWaitClock clock_{1ms};
  Event<>::Connection connection_;
  int events_ = 0;
};

TEST_F(CalibrationTest, HomingAllMotorsGoesOnPastAFailingMotor) {
  fx_.chain().setCommandHandler(
      [](EmulatedMotor& m, const std::string& c) -> std::optional<std::string> {
        // Motor 2 answers the question for its lower end with a text that is no number, which
        // makes its homing fail. Returning nullopt leaves every other command to the emulator.
        if (m.address == 2 && c == "RPl") return "far";
        return std::nullopt;
      });
  // Index 0 homes all motors; the result is false as soon as one of them failed, even though the
  // others were homed.
  EXPECT_FALSE(calibration().homeMotor(0, -1, false, -1, -1));
  fx_.chain().setCommandHandler(nullptr);
  // One event stands for the whole run, not one for each motor.
  EXPECT_EQ(events_, 1);
  EXPECT_EQ(fx_.chain().motor(1).variables["z"], "-1");
  EXPECT_EQ(fx_.chain().motor(2).variables["z"], "0");
  EXPECT_EQ(fx_.chain().motor(3).variables["z"], "-1") << "motor 3 homed after motor 2 failed";
  EXPECT_TRUE(calibration().isHomed(1));
  // Index 0 asks about all motors together, so the unhomed motor 2 makes it false.
  EXPECT_FALSE(calibration().isHomed(0));
}

TEST_F(CalibrationTest, AHomedMotorIsOnlyAskedWithoutForce) {
  // A z of 1 counts as homed just as the -1 left by homing in the negative direction does.
  fx_.update(1, [](EmulatedMotor& m) { m.variables["z"] = "1"; });
  fx_.motor(1)->setName("Lift");
  EXPECT_TRUE(calibration().homeMotor(1, -1, false, -1, -1));
  // The single question for z is all that may reach the motor; any further line would mean that it
  // was homed again.
  EXPECT_EQ(fx_.lines(1), Lines{"Rz"});
  EXPECT_NE(log().find("] Motor Lift is already homed.\r\n"), std::string::npos);
  EXPECT_EQ(events_, 1);
}

TEST_F(CalibrationTest, TheRecordsOffsetReachesTheMotorInCounts) {
  query(
      "UPDATE Motor SET negativeHomingOffset = 2.5, positiveHomingOffset = 1 "
      "WHERE motorKey = 2;");
  // The rows were changed behind the library's back, so homing would still use the old offsets
  // without this reload.
  fx_.lib().library().configuration()->reload();
  EXPECT_TRUE(calibration().homeMotor(2, -1, true, -1, -1));
  const Lines lines = fx_.lines(2);
  // The negative direction takes negativeHomingOffset. The expected 1000 counts for 2.5 mm make
  // 400 counts per mm, and the offset is sent with its sign reversed.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "O=-1000"), lines.end())
      << "2.5 mm at a pitch of 10 mm";
  fx_.clearLines();
  EXPECT_TRUE(calibration().homeMotor(2, 1, true, -1, -1));
  const Lines positive = fx_.lines(2);
  // The positive direction takes the other column: 1 mm gives 400 counts.
  EXPECT_NE(std::find(positive.begin(), positive.end(), "O=-400"), positive.end());
  fx_.clearLines();
  EXPECT_TRUE(calibration().homeMotor(2, 0, true, -1, -1) == false) << "direction 0 fails";
}

TEST_F(CalibrationTest, OnlyExactlyMinusOneIsTheDefaultSpeed) {
  fx_.lib().library().user()->setUserRole(UserRoles::DEVELOPER);
  EXPECT_TRUE(calibration().homeMotor(1, 1, true, -1, -1));
  // Differs from -1 by so little that a comparison with a tolerance would take it for the default.
  // Taken as a speed it gives -1.0000001 * 6442.5 = -6442.5006, rounded to -6443.
  EXPECT_TRUE(calibration().homeMotor(1, 1, true, -1.0000001, 2));
  const std::string text = log();
  EXPECT_NE(text.find("dvuSpeed = 500000 dvuAcceleration = 100\r\n"), std::string::npos);
  // mm/s and mm/s² at a pitch of 10 mm, in whole native units (6442.5 and 3.2 per mm).
  EXPECT_NE(text.find("dvuSpeed = -6443 dvuAcceleration = 3\r\n"), std::string::npos);
}

TEST_F(CalibrationTest, AnIndexBeyondTheMotorsIsLoggedAndStillTold) {
  // Motor 9 does not exist: the failure is logged and returned as false, not thrown, and the event
  // is raised all the same.
  EXPECT_FALSE(calibration().homeMotor(9, -1, false, -1, -1));
  EXPECT_NE(log().find("] Error while homing all motors -> Subscript out of range\r\n"),
            std::string::npos);
  EXPECT_EQ(events_, 1);

  fx_.update(1, [](EmulatedMotor& m) { m.variables["z"] = "1"; });
  calibration().invalidateHoming(9);
  EXPECT_EQ(events_, 2);
  // Unlike index 9, index 0 raises error 9 (subscript out of range) and no event, so the count
  // stays at 2.
  EXPECT_EQ(errorNumber([&] { calibration().invalidateHoming(0); }), 9);
  EXPECT_EQ(events_, 2);
  // Still homed, so neither of the two calls with a wrong index touched motor 1.
  EXPECT_EQ(fx_.chain().motor(1).variables["z"], "1");
  calibration().invalidateHoming(1);
  EXPECT_EQ(fx_.chain().motor(1).variables["z"], "0");
  EXPECT_EQ(events_, 3);
}

TEST_F(CalibrationTest, AStopWhileAllMotorsHomeStartsNoFurtherMotor) {
  fx_.chain().setTimeScale(1);
  // The far end, together with the time scale of 1, keeps motor 1 moving when the stop arrives
  // after 5 ms.
  fx_.update(1, [](EmulatedMotor& m) { m.variables["Pl"] = "-9000000"; });
  // Fires inside homeMotor, which has to process events while it waits. Stopping motor 1 alone
  // would not end the run, since homing all motors goes on past one that fails; hence programStop
  // is set too.
  QTimer::singleShot(5, [&] {
    fx_.motor(1)->StopMotion(false);
    fx_.lib().library().flags().programStop = true;
  });
  EXPECT_FALSE(calibration().homeMotor(0, -1, false, -1, -1));
  EXPECT_EQ(fx_.lines(2), Lines{}) << "motor 2 was not homed";
  EXPECT_EQ(fx_.lines(3), Lines{});
  EXPECT_EQ(events_, 1);
}

TEST_F(CalibrationTest, GainsMoveBetweenRecordsAndMotors) {
  // The array starts at 0, but only elements 1 to 8 are gains; element 0 is ignored and KP gets
  // 11, KG 88.
  calibration().downloadTuningValuesToDatabase(2, gainArray(0, 8, 11));
  EXPECT_EQ(query("SELECT kp, ki, kd, kl, ks, kv, ka, kg FROM Motor WHERE motorKey = 2;"),
            "11|22|33|44|55|66|77|88\n");
  EXPECT_EQ(calibration().getTuningValue(2, 8), 88);
  // A bound of 9 fails before anything is set or saved.
  EXPECT_EQ(
      errorNumber([&] { calibration().downloadTuningValuesToDatabase(2, gainArray(1, 9, 5)); }), 9);
  // Still 11 and not 5, in the record as well as in the file below.
  EXPECT_EQ(calibration().getTuningValue(2, 1), 11);
  EXPECT_EQ(query("SELECT kp FROM Motor WHERE motorKey = 2;"), "11\n");

  // Motors 1 and 3 need full sets first, because a record whose gains are all 0 is not sent. The
  // single values set afterwards show that the current record is what goes out.
  calibration().downloadTuningValuesToDatabase(1, gainArray(1, 8, 1));
  calibration().downloadTuningValuesToDatabase(3, gainArray(1, 8, 1));
  calibration().setTuningValue(1, 1, 7);
  calibration().setTuningValue(3, 8, 9);
  fx_.clearLines();
  calibration().downloadTuningValuesToAllMotors();
  for (int m = 1; m <= 3; ++m) {
    const Lines lines = fx_.lines(m);
    // Eight gains in the order KP to KG, then "F"; so [0] is KP and [7] is KG. The assertion ends
    // the test before a shorter list could be indexed.
    ASSERT_EQ(lines.size(), 9u) << m;
    EXPECT_EQ(lines.back(), "F");
  }
  EXPECT_EQ(fx_.lines(1)[0], "KP=7");
  EXPECT_EQ(fx_.lines(2)[7], "KG=88");
  EXPECT_EQ(fx_.lines(3)[7], "KG=9");
}

// Records whose gains were never stored (all 0, as in a fresh settings file) are not sent: the
// motors keep their own. A set with a gain outside its range is never sent either; the log names
// the gain, its value and the motor, and the call fails.
TEST_F(CalibrationTest, GainsNeverStoredOrOutsideTheirRangeAreNotSent) {
  fx_.clearLines();
  calibration().downloadTuningValuesToAllMotors();
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(fx_.lines(m), Lines{}) << m;

  struct Case {
    int32_t which;
    int32_t value;
    const char* range;
  };
  // Each value lies just outside one end of its gain's range.
  const Case cases[] = {{1, -1, "0 to 32767"},
                        {4, 32768, "0 to 32767"},
                        {5, 0, "1 to 255"},
                        {5, 256, "1 to 255"},
                        {7, 65536, "0 to 65535"},
                        {8, 8388608, "-8388608 to 8388607"},
                        {8, -8388609, "-8388608 to 8388607"}};
  // The empty first name lets the gain numbers 1 to 8 index the array directly.
  const char* names[] = {"", "KP", "KI", "KD", "KL", "KS", "KV", "KA", "KG"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(names[c.which]) + " = " + std::to_string(c.value));
    // These gains all lie within their ranges, so the one replaced below is the only reason for a
    // refusal.
    std::array<int32_t, 8> gains = {1, 2, 3, 4, 5, 6, 7, 8};
    gains[static_cast<size_t>(c.which - 1)] = c.value;
    const Variant values = gainsOf(gains);
    EXPECT_EQ(errorNumber([&] { calibration().downloadTuningValuesToMotors(2, values); }),
              ErrorCodes::INVALID_ARGUMENTS);
    // Not even the valid gains ahead of the bad one were sent, as with KG, the last: the whole set
    // is checked before the first line goes out.
    EXPECT_EQ(fx_.lines(2), Lines{});
    const std::string line = "The servo gain " + std::string(names[c.which]) + " = " +
                             std::to_string(c.value) + " for motor MotorY is outside its range " +
                             c.range + ": no servo gains were sent to the motor.";
    EXPECT_NE(log().find(line), std::string::npos) << log();
  }
  // The ends of every range are sent.
  calibration().downloadTuningValuesToMotors(2, gainsOf({0, 0, 0, 0, 1, 0, 0, -8388608}));
  EXPECT_EQ(fx_.lines(2),
            (Lines{"KP=0", "KI=0", "KD=0", "KL=0", "KS=1", "KV=0", "KA=0", "KG=-8388608", "F"}));
}

TEST_F(CalibrationTest, TheLibraryHasOneAndServerHandsItOut) {
  // The typed call, the library's slot and the script member must all give the same object.
  const std::shared_ptr<tavlo::Dispatch> handed = fx_.lib().library().server()->calibration();
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed, fx_.lib().library().object(LibrarySlot::Calibration));
  EXPECT_NE(std::dynamic_pointer_cast<Calibration>(handed), nullptr);
  EXPECT_EQ(tavlo::getMember(*fx_.lib().library().server(), "Calibration").toObject(), handed);
}

TEST(CalibrationLifeTest, ItEndsWithTheLibrary) {
  tavlo::testing::TempLibrary lib;
  lib.library().user()->setUserRole(UserRoles::DEVELOPER);
  // Shuts the library down while lib still exists, so that its log can be read afterwards.
  Library::shutdown();
  EXPECT_NE(lib.logText().find("] Calibration terminated\r\n"), std::string::npos);
}

TEST_F(CalibrationTest, ScriptsReachItByMemberName) {
  // The values a script would pass for homeMotor(1, 1, false, -1, -1), with 16-bit integers for
  // index and direction.
  std::vector<Variant> args = {Variant(int16_t{1}), Variant(int16_t{1}), Variant(false),
                               Variant(-1.0), Variant(-1.0)};
  EXPECT_TRUE(
      tavlo::invokeMember(calibration(), "homeMotor", tavlo::MemberKind::Method, args).toBool());
  EXPECT_EQ(events_, 1);
}

}  // namespace
}  // namespace korrin
