// Measurement: unit conversions both ways for every unit and motor type, whole counts with
// halves to even, the final rounding to five decimals, faults, and the unit names.
#include "library/model/measurement.h"

#include <gtest/gtest.h>

#include <limits>

#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace {

using korrin::Measurement;
namespace Units = korrin::Units;

// Checks unit conversions, rounding, faults and unit names against worked values. Most conversion
// tests run a table of cases through convert, which picks the measuring method by quantity, and
// compare the result with the expected number. The motor type selects linear or rotary rules.
// Pairs without a conversion give 0 and an error line in the log, whereas bad motor types, zero
// divisors and counts out of range raise errors. The unit name tests also change displayUnit,
// which the measurement object reads through a callback.
class MeasurementTest : public tavlo::testing::MotionTest {
 protected:
  // The callback captures the fixture and reads displayUnit when it is called, so a test can
  // change the unit after the object has been built.
  Measurement measurement{[this] { return displayUnit; }};
  int16_t displayUnit = Units::mm;
};

enum class Quantity { Position, Velocity, Acceleration };

// One conversion and its exact result. Pitch is millimetres per revolution for linear motors; for
// rotary ones it divides the count in the same way, as a ratio.
struct Case {
  Quantity quantity;
  int16_t motorType;
  int16_t from, to;
  double value, pitch, expected;
};

// The methods take their arguments in the order from, to, value, pitch, motor type; the table rows
// start with the motor type instead.
double convert(const Measurement& m, const Case& c) {
  switch (c.quantity) {
    case Quantity::Position:
      return m.getPosition(c.from, c.to, c.value, c.pitch, c.motorType);
    case Quantity::Velocity:
      return m.getVelocity(c.from, c.to, c.value, c.pitch, c.motorType);
    case Quantity::Acceleration:
      return m.getAcceleration(c.from, c.to, c.value, c.pitch, c.motorType);
  }
  // Only a value outside the three enumerators gets here.
  return 0;
}

// Motor type 6 has bits 2 and 4 set and still converts by the linear rules, so the linear bits
// take precedence over bit 4.
TEST_F(MeasurementTest, LinearConversionsBothWays) {
  using enum Quantity;
  // Positions are value / pitch * 4000 counts: 1 inch is 25.4 mm, 2.54 revolutions at pitch 10,
  // and so 10160 counts. One revolution per second is 64425 velocity units, so 100 mm/s gives
  // 644250; dividing by 65536 gives the KORRIN value 9.83047. For acceleration, 100 mm/s^2 is 10
  // revolutions per second squared at 16 units each, 160 in all. Counts round to whole numbers,
  // other results to five decimals.
  const Case cases[] = {
      // Positions, pitch 10 mm per revolution.
      {Position, 1, Units::mm, Units::dvu, 10, 10, 4000},
      {Position, 1, Units::dvu, Units::mm, 4001, 10, 10.0025},
      {Position, 2, Units::Inch, Units::dvu, 1, 10, 10160},
      {Position, 2, Units::dvu, Units::Inch, 10160, 10, 1},
      {Position, 6, Units::Inch, Units::mm, 2, 10, 50.8},
      {Position, 6, Units::mm, Units::Inch, 50.8, 10, 2},
      {Position, 1, Units::dvu, Units::dvu, 2.5, 10, 2},
      {Position, 1, Units::dvu, Units::dvu, 3.5, 10, 4},
      {Position, 1, Units::dvu, Units::dvu, -2.5, 10, -2},
      {Position, 1, Units::mm, Units::mm, 1.234567, 10, 1.23457},
      {Position, 1, Units::Inch, Units::Inch, -1.234565, 10, -1.23457},
      {Position, 1, Units::mm, Units::KORRIN, 10, 10, 4000},
      {Position, 1, Units::Inch, Units::KORRIN, 1, 10, 10160},
      {Position, 1, Units::dvu, Units::KORRIN, 123.456789, 10, 123.45679},
      {Position, 1, Units::mm, Units::dvu, 0.00125, 10, 0},   // 0.5 count: even 0
      {Position, 1, Units::mm, Units::dvu, 0.00375, 10, 2},   // 1.5 counts: even 2
      {Position, 1, Units::dvu, Units::mm, 1, 0.1, 0.00003},  // a half in the sixth place
      {Position, 1, Units::dvu, Units::mm, -1, 0.1, -0.00003},
      // Velocities, pitch 10.
      {Velocity, 2, Units::mm, Units::dvu, 100, 10, 644250},
      {Velocity, 2, Units::dvu, Units::mm, 644250, 10, 100},
      {Velocity, 2, Units::Inch, Units::dvu, 1, 10, 163640},  // 163639.5: even
      {Velocity, 2, Units::dvu, Units::Inch, 163640, 10, 1.00000},
      {Velocity, 1, Units::Inch, Units::mm, 1, 10, 25.4},
      {Velocity, 1, Units::mm, Units::Inch, 25.4, 10, 1},
      {Velocity, 1, Units::dvu, Units::dvu, 6.5, 10, 6},
      {Velocity, 1, Units::mm, Units::KORRIN, 100, 10, 9.83047},
      {Velocity, 1, Units::Inch, Units::KORRIN, 1, 10, 2.49695},
      {Velocity, 1, Units::dvu, Units::KORRIN, 65536, 10, 1},
      // Accelerations, pitch 10.
      {Acceleration, 6, Units::mm, Units::dvu, 100, 10, 160},
      {Acceleration, 6, Units::dvu, Units::mm, 160, 10, 100},
      {Acceleration, 6, Units::Inch, Units::dvu, 10, 10, 406},  // 406.4
      {Acceleration, 6, Units::dvu, Units::KORRIN, 1, 10, 0.00002},
      {Acceleration, 6, Units::mm, Units::KORRIN, 100, 10, 0.00244},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.quantity) << " " << c.from << "->" << c.to
                                    << " " << c.value);
    EXPECT_DOUBLE_EQ(convert(measurement, c), c.expected);
  }
  // No pair of the table may have fallen through to the logged path for undefined conversions.
  EXPECT_TRUE(textsAt(korrin::LogLevel::Error).empty());
}

// A rotary axis treats mm and inch as degrees, so those rows match the degree rows. Unlike on a
// linear axis, dvu to dvu returns 2.5 unrounded.
TEST_F(MeasurementTest, RotaryConversionsBothWays) {
  using enum Quantity;
  // A position is degrees / 360 * 4000 / pitch: a full turn at pitch 0.2 is 20000 counts. Velocity
  // is in revolutions per minute, so 60 is one per second, 64425 units. Acceleration is in
  // revolutions per minute squared, so 3600 is one per second squared, 16 units.
  const Case cases[] = {
      {Position, 4, Units::degrees, Units::dvu, 360, 0.2, 20000},
      {Position, 4, Units::mm, Units::dvu, 360, 0.2, 20000},
      {Position, 4, Units::Inch, Units::dvu, 360, 0.2, 20000},
      {Position, 4, Units::dvu, Units::degrees, 20000, 0.2, 360},
      {Position, 4, Units::dvu, Units::mm, 20000, 0.2, 360},
      {Position, 4, Units::dvu, Units::dvu, 2.5, 0.2, 2.5},
      {Position, 4, Units::degrees, Units::mm, 2.5, 0.2, 2.5},
      {Position, 12, Units::degrees, Units::dvu, 1, 1, 11},  // 11.1: bit 4 alone counts
      {Velocity, 4, Units::degrees, Units::dvu, 60, 1, 64425},
      {Velocity, 4, Units::dvu, Units::degrees, 64425, 1, 60},
      {Velocity, 4, Units::mm, Units::dvu, 30, 1, 32212},  // 32212.5: even
      {Acceleration, 4, Units::degrees, Units::dvu, 3600, 1, 16},
      {Acceleration, 4, Units::dvu, Units::Inch, 16, 1, 3600},
      {Acceleration, 4, Units::dvu, Units::dvu, 2.5, 1, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.quantity) << " " << c.from << "->" << c.to
                                    << " " << c.value);
    EXPECT_DOUBLE_EQ(convert(measurement, c), c.expected);
  }
}

// One second is 4069 dvu. A single one is 0.0002457..., which rounds to 0.00025, and 4068 of them
// are 0.999754..., which rounds to 0.99975. Equal units return the value untouched, even 2.5 dvu.
TEST_F(MeasurementTest, Times) {
  EXPECT_EQ(measurement.getTime(Units::dvu, Units::SECONDS, 1), 0.00025);
  EXPECT_EQ(measurement.getTime(Units::dvu, Units::SECONDS, 4068), 0.99975);
  EXPECT_EQ(measurement.getTime(Units::dvu, Units::SECONDS, 4069), 1.0);
  EXPECT_EQ(measurement.getTime(Units::SECONDS, Units::dvu, 1), 4069);
  EXPECT_EQ(measurement.getTime(Units::SECONDS, Units::SECONDS, 1.5), 1.5);
  EXPECT_EQ(measurement.getTime(Units::dvu, Units::dvu, 2.5), 2.5);
  // A length unit has no meaning for time: the answer is 0 and the pair is logged, but no error is
  // raised.
  EXPECT_EQ(measurement.getTime(Units::dvu, Units::mm, 1), 0);
  EXPECT_TRUE(logged("No units conversions defined for getTime: from=1 , toUnits=2",
                     korrin::LogLevel::Error));
}

// Needs no fixture, since the function is free and logs nothing that is checked here. The decision
// rests on the decimal text with fifteen digits, not on the binary value, so 1.234565 goes up
// although the stored double lies slightly below it. Values too large to have a sixth decimal in
// that form come back unchanged, as does infinity.
TEST(RoundToFiveDecimalsTest, AHalfInTheSixthPlaceOfTheFifteenDigitFormRoundsAwayFromZero) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double value, rounded;
  };
  const Case cases[] = {
      {12.3456789, 12.34568},
      {-12.3456789, -12.34568},
      {1.234565, 1.23457},  // 1.23456499999999995... with 17 digits, 1.23456500000000 with 15
      {0.000004, 0},
      {0.000005, 0.00001},
      {-0.000005, -0.00001},
      {9.999995, 10},
      {99999.999995, 100000},
      {0.1 + 0.2, 0.3},
      {123456789012.3456789, 123456789012.3456789},  // no sixth decimal within 15 digits
      {1e20, 1e20},
      {1e-7, 0},
      {0, 0},
      {infinity, infinity},
  };
  // The comparison is exact: the result must be the same double as the literal, not merely close
  // to it.
  for (const Case& c : cases)
    EXPECT_EQ(korrin::roundToFiveDecimals(c.value), c.rounded) << c.value;
}

// Each pair must give 0 and name its own method and unit codes in the log.
TEST_F(MeasurementTest, UndefinedPairsAreLoggedAndGiveZero) {
  struct Pair {
    Quantity quantity;
    int16_t motorType, from, to;
    const char* line;
  };
  // In the rotary row mm is passed but the line says 7: the unit is turned into degrees before the
  // pair is looked up. On a linear motor mm is logged as 2.
  const Pair pairs[] = {
      {Quantity::Position, 1, Units::KORRIN, Units::mm,
       "No units conversions defined for getPosition: from=4 , toUnits=2"},
      {Quantity::Position, 4, Units::mm, Units::KORRIN,
       "No units conversions defined for getPosition: from=7 , toUnits=4"},
      {Quantity::Velocity, 1, Units::SECONDS, Units::dvu,
       "No units conversions defined for getVelocity: from=6 , toUnits=1"},
      {Quantity::Acceleration, 2, Units::dvu, Units::None,
       "No units conversions defined for getAcceleration: from=1 , toUnits=5"},
  };
  for (const Pair& p : pairs) {
    // Clearing in each round keeps a line of an earlier pair from satisfying this one.
    clearLines();
    EXPECT_EQ(convert(measurement, {p.quantity, p.motorType, p.from, p.to, 10, 10, 0}), 0.0);
    EXPECT_TRUE(logged(p.line, korrin::LogLevel::Error)) << p.line;
  }
  clearLines();
  EXPECT_EQ(measurement.getPitch(Units::mm, Units::dvu, 10), 0.0);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_TRUE(logged("No units conversions defined for getPitch: from=2 , toUnits=1",
                     korrin::LogLevel::Error));
}

// Errors raised for a motor type reuse number 11 with a text of their own, so the description is
// compared as well; for the arithmetic faults the number is enough.
TEST_F(MeasurementTest, FaultsOfTypePitchAndRange) {
  // Returns the number and description of the error, or 0 and an empty text when body completes.
  auto failure = [](const std::function<void()>& body) -> std::pair<int, std::string> {
    try {
      body();
    } catch (const tavlo::AutomationError& e) {
      return {e.number(), e.description()};
    }
    return {0, ""};
  };
  // Types 0, 8 and 16 contain none of the bits 1, 2 and 4, so neither the linear nor the rotary
  // rules apply.
  EXPECT_EQ(failure([&] { measurement.getVelocity(2, 1, 1, 1, 0); }),
            std::make_pair(11, std::string("Wrong MotorType 0 is passed in getVelocity method")));
  EXPECT_EQ(failure([&] { measurement.getPosition(2, 1, 1, 1, 8); }),
            std::make_pair(11, std::string("Wrong MotorType 8 is passed in getPosition method")));
  EXPECT_EQ(
      failure([&] { measurement.getAcceleration(2, 1, 1, 1, 16); }),
      std::make_pair(11, std::string("Wrong MotorType 16 is passed in getAcceleration method")));
  EXPECT_EQ(failure([&] { measurement.getVelocityUnit(0, 1); }),
            std::make_pair(11, std::string("Wrong MotorType 0 is passed in getPosition method")));
  // A pitch of 0: division by zero, or overflow when the dividend is 0 too.
  EXPECT_EQ(failure([&] { measurement.getPosition(2, 1, 10, 0, 1); }).first, 11);
  // 0 / 0 counts as overflow (6), while 10 / 0 above is division by zero (11).
  EXPECT_EQ(failure([&] { measurement.getPosition(2, 1, 0, 0, 1); }).first, 6);
  // From dvu to mm the pitch is a factor, not a divisor, so 0 raises nothing.
  EXPECT_EQ(failure([&] { measurement.getPosition(1, 2, 10, 0, 1); }).first, 0);
  // Whole counts beyond the 32-bit range.
  EXPECT_EQ(failure([&] { measurement.getPosition(2, 1, 1e9, 1, 1); }).first, 6);
  // The half goes to the even neighbour 2147483648, one past the largest 32-bit integer. With .4
  // the value rounds down to 2147483647 and still fits.
  EXPECT_EQ(failure([&] { measurement.getPosition(1, 1, 2147483647.5, 1, 1); }).first, 6);
  EXPECT_EQ(measurement.getPosition(1, 1, 2147483647.4, 1, 1), 2147483647.0);
  // A million seconds are 4069000000 dvu, beyond the range.
  EXPECT_EQ(failure([&] { measurement.getTime(6, 1, 1e6); }).first, 6);
}

// A true second argument of getPositionUnit overrides the unit passed, giving mm or degree by
// motor type. Otherwise a linear motor distinguishes mm from inch and gives an empty name for a
// unit it lacks, while a rotary motor answers degree for inch as well.
TEST_F(MeasurementTest, UnitNames) {
  EXPECT_EQ(measurement.getPositionUnit(1, true, 3), "mm");
  EXPECT_EQ(measurement.getPositionUnit(1, false, 1), "dvu");
  EXPECT_EQ(measurement.getPositionUnit(1, false, 2), "mm");
  EXPECT_EQ(measurement.getPositionUnit(6, false, 3), "inch");
  EXPECT_EQ(measurement.getPositionUnit(2, false, 5), "");
  EXPECT_EQ(measurement.getPositionUnit(4, true, 1), "degree");
  EXPECT_EQ(measurement.getPositionUnit(4, false, 1), "dvu");
  EXPECT_EQ(measurement.getPositionUnit(4, false, 3), "degree");
  EXPECT_EQ(measurement.getVelocityUnit(1, 2), "mm/s");
  EXPECT_EQ(measurement.getVelocityUnit(1, 3), "inch/s");
  EXPECT_EQ(measurement.getVelocityUnit(1, 4), "");
  EXPECT_EQ(measurement.getVelocityUnit(4, 2), "rpm");
  EXPECT_EQ(measurement.getAccelerationUnit(2, 2), "mm/s^2");
  EXPECT_EQ(measurement.getAccelerationUnit(2, 3), "inch/s^2");
  EXPECT_EQ(measurement.getAccelerationUnit(4, 3), "rev/min^2");
  EXPECT_EQ(measurement.getAccelerationUnit(4, 1), "dvu");
  EXPECT_EQ(measurement.getTimeUnit(1), "dvu");
  EXPECT_EQ(measurement.getTimeUnit(2), "sec");

  // NO_VALUE stands for the configured display unit.
  displayUnit = Units::Inch;
  EXPECT_EQ(measurement.getPositionUnit(1, false, korrin::NO_VALUE), "inch");
  // Time has no inch or mm: with a display unit other than dvu, the name is sec.
  EXPECT_EQ(measurement.getTimeUnit(korrin::NO_VALUE), "sec");
  // The same object follows the change at once, since it asks for the display unit on each such
  // call.
  displayUnit = Units::dvu;
  EXPECT_EQ(measurement.getVelocityUnit(4, korrin::NO_VALUE), "dvu");
}

TEST_F(MeasurementTest, ScriptsReachTheMembersByName) {
  // This object comes from create() and not from the fixture, so displayUnit has no part in it; a
  // conversion with explicit units does not need one.
  auto m = Measurement::create();
  // The order is from, to, value, pitch, motor type: 10 mm at pitch 10 is one revolution, 4000
  // counts.
  std::vector<tavlo::Variant> args{tavlo::Variant(int16_t{2}), tavlo::Variant(int16_t{1}),
                                   tavlo::Variant(10.0), tavlo::Variant(10.0),
                                   tavlo::Variant(int16_t{1})};
  EXPECT_EQ(tavlo::invokeMember(*m, "getPosition", tavlo::MemberKind::Method, args).toDouble(),
            4000.0);
}

}  // namespace
