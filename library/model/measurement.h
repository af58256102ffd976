// Measurement: conversion of positions, velocities, accelerations and times between the motors'
// native units and millimetres, inches, degrees, revolutions per minute and seconds, and the
// names of those units.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

// Units of a value (16-bit codes). "Default" is the native unit.
namespace Units {
enum : int16_t {
  dvu = 1,
  mm = 2,
  Inch = 3,
  KORRIN = 4,
  None = 5,
  SECONDS = 6,
  degrees = 7,
  Default = 1,
};
}  // namespace Units

namespace MeasurementConstants {
// 4000 counts x 65536 x 245.76 us, rounded (64424.51).
inline constexpr int32_t DVU_VELOCITY_CONVERSION = 64425;
// The same for accelerations (15.83).
inline constexpr int32_t DVU_ACCELERATION_CONVERSION = 16;
// Native velocity or acceleration per path unit.
inline constexpr int32_t DVU_KORRIN_CONVERSION = 65536;
}  // namespace MeasurementConstants

class Measurement final : public tavlo::Dispatch {
 public:
  // The unit-name members read the configured display unit through displayUnit when their unit
  // argument is NO_VALUE (-31913). Without it, that case fails with object variable not set (91).
  using DisplayUnitSource = std::function<int16_t()>;

  explicit Measurement(DisplayUnitSource displayUnit = {}) : displayUnit_(std::move(displayUnit)) {}
  static std::shared_ptr<Measurement> create(DisplayUnitSource displayUnit = {}) {
    return std::make_shared<Measurement>(std::move(displayUnit));
  }

  // Conversions for one slide (pitch: mm of travel per motor revolution, or the rotary value of
  // its record; motorType: linear when bit 1 or 2 is set, rotary when only bit 4 is). Whole
  // counts round halves to even (overflow 6); every result is rounded to 5 decimal places. An
  // undefined unit pair logs an error line and gives 0; a wrong motor type fails with 11.
  double getPosition(int16_t fromUnits, int16_t toUnits, double position, double pitch,
                     int16_t motorType) const;
  double getVelocity(int16_t fromUnits, int16_t toUnits, double velocity, double pitch,
                     int16_t motorType) const;
  double getAcceleration(int16_t fromUnits, int16_t toUnits, double acceleration, double pitch,
                         int16_t motorType) const;
  double getTime(int16_t fromUnits, int16_t toUnits, double time) const;
  // Defines no conversion: logs the undefined pair and returns 0.
  double getPitch(int16_t fromUnits, int16_t toUnits, double pitch) const;

  // Unit names; an argUnit of NO_VALUE stands for the configured display unit.
  std::string getPositionUnit(int16_t motorType, bool getDefault, int16_t argUnit) const;
  std::string getVelocityUnit(int16_t motorType, int16_t argUnit) const;
  std::string getAccelerationUnit(int16_t motorType, int16_t argUnit) const;
  std::string getTimeUnit(int16_t argUnit) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  enum class Quantity { Velocity, Acceleration };
  double convertRate(Quantity quantity, int16_t fromUnits, int16_t toUnits, double value,
                     double pitch, int16_t motorType) const;
  double rate(Quantity quantity, int16_t fromUnits, int16_t toUnits, double value, double pitch,
              int16_t motorType) const;
  int16_t resolveUnit(int16_t argUnit) const;

  DisplayUnitSource displayUnit_;
};

// A result formatted with 5 digits after the point (a half in the sixth place rounds away from
// zero) and read back.
double roundToFiveDecimals(double value);

// The running library's Measurement, or one of our own when no library runs (defined by the
// library context).
const Measurement& libraryMeasurement();

}  // namespace korrin
