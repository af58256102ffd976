// Measurement: unit conversion tables for linear and rotary slides.
#include "library/model/measurement.h"

#include <cmath>
#include <string>

#include "library/foundation/error_codes.h"
#include "library/foundation/no_value.h"
#include "library/model/motion_log.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/number_text.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// Converts slide positions, velocities, accelerations and times between native counts and user
// units, and names those units for display. Apart from times, a conversion sorts the motor type
// into linear or rotary, then matches the pair of units against a chain of cases; a matched result
// is checked and rounded to five decimals. Velocities and accelerations share one table, in which
// convertRate and rate call each other for pairs that pass through a second unit. Pitch divides on
// the way into native values and multiplies on the way out.
constexpr double kCountsPerRevolution = 4000;
// Unit 7 stands for degrees with positions, revolutions per minute with velocities and
// revolutions per minute squared with accelerations.
constexpr int16_t kRotaryUnit = Units::degrees;

enum class SlideKind { Linear, Rotary };

// The linear bits are tested first, so a value with bits from both groups counts as linear: 5 has
// bits 1 and 4 and gives Linear. Zero, or a value such as 8 with none of the three low bits, ends
// in the error.
SlideKind slideKind(int16_t motorType, const char* member) {
  if (motorType & 3) return SlideKind::Linear;
  if (motorType & 4) return SlideKind::Rotary;
  raiseError(ErrorCodes::INVALID_ARGUMENTS, "Wrong MotorType " + std::to_string(motorType) +
                                                " is passed in " + member + " method");
}

// Rotary slides take millimetres and inches as their one user unit.
int16_t rotaryUnit(int16_t unit) {
  // Folding both into degrees lets the rotary branches compare against one code: mm to dvu is
  // handled as degrees to dvu, and mm to Inch becomes the identity.
  return unit == Units::mm || unit == Units::Inch ? kRotaryUnit : unit;
}

// The detour through a 32-bit integer bounds native results to that range and sends halves to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4.
double whole(double value) {
  return tavlo::toInt32(value);
}

double undefinedPair(const char* member, int16_t fromUnits, int16_t toUnits) {
  motion_log::error(std::string("No units conversions defined for ") + member + ": from=" +
                    std::to_string(fromUnits) + " , toUnits=" + std::to_string(toUnits));
  // The public methods hand this 0 on unchanged, so the log line is what tells an undefined pair
  // from a true zero.
  return 0.0;
}

bool is(int16_t from, int16_t to, int16_t wantFrom, int16_t wantTo) {
  return from == wantFrom && to == wantTo;
}

}  // namespace

double roundToFiveDecimals(double value) {
  // Zero leaves as plain 0, which also drops the sign of a negative zero; infinities and NaN have
  // no digits to round and pass through.
  if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;
  // The decimal form with 15 significant digits, as the run time formats a double.
  const tavlo::SignificantDigits decimal = tavlo::significantDigits(value, 15);
  const std::string& digits = decimal.digits;
  // This is the exponent of the first digit, so exponent + 1 digits stand before the point:
  // 1.234565 has exponent 0, keeps 6 digits and becomes 1.23457.
  const int exponent = decimal.exponent;
  // Digits before the point plus five after it.
  const int keep = exponent + 1 + 5;
  if (keep >= static_cast<int>(digits.size())) return value;
  // The first digit then lies at the seventh decimal place or later, so the value is under half of
  // 0.00001: 0.0000009 has exponent -7 and keep -1.
  if (keep < 0) return 0.0;
  std::string kept = digits.substr(0, static_cast<size_t>(keep));
  int scale = exponent + 1;
  // keep can be 0 here: 0.000007 keeps no digits, its 7 rounds up, and the inserted 1 with scale
  // -4 gives 0.00001.
  if (digits[static_cast<size_t>(keep)] >= '5') {
    // Carry the rounding up through the kept digits; a carry out of the first digit adds one.
    int i = keep - 1;
    for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i)
      kept[static_cast<size_t>(i)] = '0';
    if (i >= 0) {
      ++kept[static_cast<size_t>(i)];
    } else {
      // The number grows by a digit in front, so the point has to move as well: 9.999996 keeps
      // 999999, turns into 1000000 with scale 2 and reads back as 10.
      kept.insert(kept.begin(), '1');
      ++scale;
    }
  }
  // Nothing was kept and nothing carried in, as with 0.000003; the text built below would have no
  // digits after its point.
  if (kept.empty()) return 0.0;
  // Read back through the decimal text, so the result is the double nearest to it.
  const double rounded = *tavlo::parseDecimal("0." + kept + "e" + std::to_string(scale));
  return value < 0 ? -rounded : rounded;
}

double Measurement::getPosition(int16_t fromUnits, int16_t toUnits, double x, double pitch,
                                int16_t motorType) const {
  // The motor type is checked before the units, so a wrong one fails even when both units are the
  // same.
  const SlideKind kind = slideKind(motorType, "getPosition");
  double result = 0.0;
  if (kind == SlideKind::Rotary) {
    const int16_t from = rotaryUnit(fromUnits), to = rotaryUnit(toUnits);
    // At pitch 1, 90 degrees is 90 / 360 * 4000 = 1000 counts; at pitch 0.5 it is 2000.
    if (is(from, to, kRotaryUnit, Units::dvu))
      result = whole(checkedDivide(x / 360 * kCountsPerRevolution, pitch));
    else if (is(from, to, Units::dvu, kRotaryUnit))
      result = x * 360 * pitch / kCountsPerRevolution;
    else if (is(from, to, Units::dvu, Units::dvu) || is(from, to, kRotaryUnit, kRotaryUnit))
      result = x;
    else
      return undefinedPair("getPosition", from, to);
  } else if (is(fromUnits, toUnits, Units::mm, Units::dvu)) {
    // Pitch is travel per revolution, so 10 mm at pitch 5 is two revolutions, or 8000 counts.
    result = whole(checkedDivide(x * kCountsPerRevolution, pitch));
  } else if (is(fromUnits, toUnits, Units::Inch, Units::dvu)) {
    result = whole(getPosition(Units::mm, Units::dvu, x * 25.4, pitch, motorType));
  } else if (is(fromUnits, toUnits, Units::dvu, Units::mm)) {
    result = x * pitch / kCountsPerRevolution;
  } else if (is(fromUnits, toUnits, Units::dvu, Units::Inch)) {
    // The millimetre value comes back already rounded to five decimals and the quotient is rounded
    // again below: 1 count at pitch 5 is 0.00125 mm, then 0.00005 inch.
    result = getPosition(Units::dvu, Units::mm, x, pitch, motorType) / 25.4;
  } else if (is(fromUnits, toUnits, Units::Inch, Units::mm)) {
    result = x * 25.4;
  } else if (is(fromUnits, toUnits, Units::mm, Units::Inch)) {
    result = x / 25.4;
  } else if (is(fromUnits, toUnits, Units::dvu, Units::dvu)) {
    // A native linear position is brought to a whole count even though no unit changes; the rotary
    // branch returns it with its fraction.
    result = whole(x);
  } else if (is(fromUnits, toUnits, Units::mm, Units::mm) ||
             is(fromUnits, toUnits, Units::Inch, Units::Inch)) {
    result = x;
  } else if (is(fromUnits, toUnits, Units::mm, Units::KORRIN) ||
             is(fromUnits, toUnits, Units::Inch, Units::KORRIN)) {
    // Positions in the path unit are native counts.
    result = getPosition(fromUnits, Units::dvu, x, pitch, motorType);
  } else if (is(fromUnits, toUnits, Units::dvu, Units::KORRIN)) {
    result = x;
  } else {
    // The path unit is accepted as a target but not as a source, so a linear pair starting from
    // KORRIN ends here.
    return undefinedPair("getPosition", fromUnits, toUnits);
  }
  return roundToFiveDecimals(checkedFinite(result));
}

double Measurement::getVelocity(int16_t fromUnits, int16_t toUnits, double velocity, double pitch,
                                int16_t motorType) const {
  return convertRate(Quantity::Velocity, fromUnits, toUnits, velocity, pitch, motorType);
}

double Measurement::getAcceleration(int16_t fromUnits, int16_t toUnits, double acceleration,
                                    double pitch, int16_t motorType) const {
  return convertRate(Quantity::Acceleration, fromUnits, toUnits, acceleration, pitch, motorType);
}

// Nested conversions from rate come back through here, so an intermediate result is checked and
// rounded before the outer step uses it.
double Measurement::convertRate(Quantity quantity, int16_t fromUnits, int16_t toUnits, double value,
                                double pitch, int16_t motorType) const {
  return roundToFiveDecimals(
      checkedFinite(rate(quantity, fromUnits, toUnits, value, pitch, motorType)));
}

double Measurement::rate(Quantity quantity, int16_t fromUnits, int16_t toUnits, double x,
                         double pitch, int16_t motorType) const {
  const bool velocity = quantity == Quantity::Velocity;
  const char* member = velocity ? "getVelocity" : "getAcceleration";
  const double factor = velocity ? MeasurementConstants::DVU_VELOCITY_CONVERSION
                                 : MeasurementConstants::DVU_ACCELERATION_CONVERSION;
  const SlideKind kind = slideKind(motorType, member);
  auto again = [&](int16_t from, int16_t to, double value) {
    return convertRate(quantity, from, to, value, pitch, motorType);
  };

  if (kind == SlideKind::Rotary) {
    // Per minute (velocities) or per minute squared (accelerations).
    const double perMinute = velocity ? 60 : 3600;
    const int16_t from = rotaryUnit(fromUnits), to = rotaryUnit(toUnits);
    // Dividing by perMinute gives revolutions per second, or per second squared, before the factor
    // applies: at pitch 1, 60 rpm gives 64425 and 3600 rev/min^2 gives 16.
    if (is(from, to, kRotaryUnit, Units::dvu))
      return whole(checkedDivide(x / perMinute * factor, pitch));
    if (is(from, to, Units::dvu, kRotaryUnit)) return x * perMinute * pitch / factor;
    if (is(from, to, Units::dvu, Units::dvu) || is(from, to, kRotaryUnit, kRotaryUnit)) return x;
    return undefinedPair(member, from, to);
  }

  // 10 mm/s at pitch 5 gives 10 * 64425 / 5 = 128850; 100 mm/s^2 at the same pitch gives 100 * 16
  // / 5 = 320.
  if (is(fromUnits, toUnits, Units::mm, Units::dvu)) return whole(checkedDivide(x * factor, pitch));
  if (is(fromUnits, toUnits, Units::Inch, Units::dvu))
    return whole(again(Units::mm, Units::dvu, x * 25.4));
  if (is(fromUnits, toUnits, Units::dvu, Units::mm)) return x * pitch / factor;
  if (is(fromUnits, toUnits, Units::dvu, Units::Inch))
    return again(Units::dvu, Units::mm, x) / 25.4;
  if (is(fromUnits, toUnits, Units::Inch, Units::mm)) return x * 25.4;
  if (is(fromUnits, toUnits, Units::mm, Units::Inch)) return x / 25.4;
  if (is(fromUnits, toUnits, Units::dvu, Units::dvu)) return whole(x);
  if (is(fromUnits, toUnits, Units::mm, Units::mm) ||
      is(fromUnits, toUnits, Units::Inch, Units::Inch))
    return x;
  // Velocities and accelerations in the path unit are native values over 65536.
  if (is(fromUnits, toUnits, Units::mm, Units::KORRIN) ||
      is(fromUnits, toUnits, Units::Inch, Units::KORRIN))
    return again(fromUnits, Units::dvu, x) / double{MeasurementConstants::DVU_KORRIN_CONVERSION};
  // A native source is divided as it stands, whereas mm and Inch were first brought to a whole
  // native value: 10 mm/s at pitch 5 is 128850, and over 65536 that rounds to 1.96609.
  if (is(fromUnits, toUnits, Units::dvu, Units::KORRIN))
    return x / double{MeasurementConstants::DVU_KORRIN_CONVERSION};
  return undefinedPair(member, fromUnits, toUnits);
}

// One native time unit is 0.00024576 s, so 128 of them give 0.03146 after rounding, and 1 second
// gives 4069 whole units. Neither slide kind nor pitch plays a part.
double Measurement::getTime(int16_t fromUnits, int16_t toUnits, double x) const {
  double result = 0.0;
  if (is(fromUnits, toUnits, Units::dvu, Units::SECONDS))
    result = x * (24576 / 1e8);
  else if (is(fromUnits, toUnits, Units::SECONDS, Units::dvu))
    result = whole(x * (1e8 / 24576));
  else if (is(fromUnits, toUnits, Units::dvu, Units::dvu) ||
           is(fromUnits, toUnits, Units::SECONDS, Units::SECONDS))
    result = x;
  else
    return undefinedPair("getTime", fromUnits, toUnits);
  return roundToFiveDecimals(checkedFinite(result));
}

double Measurement::getPitch(int16_t fromUnits, int16_t toUnits, double) const {
  return undefinedPair("getPitch", fromUnits, toUnits);
}

int16_t Measurement::resolveUnit(int16_t argUnit) const {
  if (argUnit != NO_VALUE) return argUnit;
  // An empty std::function would throw std::bad_function_call when invoked; this check turns that
  // case into the run time's own error.
  if (!displayUnit_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  // The source is asked again on each such call and its answer is not kept, so a changed display
  // unit shows at once.
  return displayUnit_();
}

std::string Measurement::getPositionUnit(int16_t motorType, bool getDefault,
                                         int16_t argUnit) const {
  // The unit is resolved before getDefault is looked at, so NO_VALUE without a display unit source
  // fails even when the default name is wanted.
  const int16_t unit = resolveUnit(argUnit);
  if (slideKind(motorType, "getPosition") == SlideKind::Rotary) {
    if (getDefault) return "degree";
    return unit == Units::dvu ? "dvu" : "degree";
  }
  if (getDefault) return "mm";
  switch (unit) {
    case Units::dvu:
      return "dvu";
    case Units::mm:
      return "mm";
    case Units::Inch:
      return "inch";
    // Units without a linear position name, such as SECONDS or KORRIN, give an empty text and no
    // log line.
    default:
      return "";
  }
}

std::string Measurement::getVelocityUnit(int16_t motorType, int16_t argUnit) const {
  const int16_t unit = resolveUnit(argUnit);
  // Any unit other than dvu reads as rpm on a rotary slide, in line with the folding of mm and
  // Inch in the conversions.
  if (slideKind(motorType, "getPosition") == SlideKind::Rotary)
    return unit == Units::dvu ? "dvu" : "rpm";
  switch (unit) {
    case Units::dvu:
      return "dvu";
    case Units::mm:
      return "mm/s";
    case Units::Inch:
      return "inch/s";
    default:
      return "";
  }
}

std::string Measurement::getAccelerationUnit(int16_t motorType, int16_t argUnit) const {
  const int16_t unit = resolveUnit(argUnit);
  if (slideKind(motorType, "getPosition") == SlideKind::Rotary)
    return unit == Units::dvu ? "dvu" : "rev/min^2";
  switch (unit) {
    case Units::dvu:
      return "dvu";
    case Units::mm:
      return "mm/s^2";
    case Units::Inch:
      return "inch/s^2";
    default:
      return "";
  }
}

std::string Measurement::getTimeUnit(int16_t argUnit) const {
  // A display unit of mm or Inch also lands on seconds, because dvu alone is told apart.
  return resolveUnit(argUnit) == Units::dvu ? "dvu" : "sec";
}

const tavlo::ClassInfo& Measurement::classInfo() const {
  // Built on the first call and shared by all instances. The parameter names stand in the order of
  // the C++ parameters, so a change to a signature has to be repeated here.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Measurement>("Measurement")
          .method("getPosition", &Measurement::getPosition,
                  {{"fromUnits"}, {"toUnits"}, {"position"}, {"pitch"}, {"motorType"}})
          .method("getVelocity", &Measurement::getVelocity,
                  {{"fromUnits"}, {"toUnits"}, {"velocity"}, {"pitch"}, {"motorType"}})
          .method("getAcceleration", &Measurement::getAcceleration,
                  {{"fromUnits"}, {"toUnits"}, {"acceleration"}, {"pitch"}, {"motorType"}})
          .method("getTime", &Measurement::getTime, {{"fromUnits"}, {"toUnits"}, {"time"}})
          .method("getPitch", &Measurement::getPitch, {{"fromUnits"}, {"toUnits"}, {"pitch"}})
          .method("getPositionUnit", &Measurement::getPositionUnit,
                  {{"motorType"}, {"getDefault"}, {"argUnit"}})
          .method("getVelocityUnit", &Measurement::getVelocityUnit, {{"motorType"}, {"argUnit"}})
          .method("getAccelerationUnit", &Measurement::getAccelerationUnit,
                  {{"motorType"}, {"argUnit"}})
          .method("getTimeUnit", &Measurement::getTimeUnit, {{"argUnit"}})
          .build();
  return info;
}

}  // namespace korrin
