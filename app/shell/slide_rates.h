// The motors of the connected chain as the teach pendant reaches them, and the speed and
// acceleration its percentage sliders stand for on one motor: shares of the maximum speed and
// acceleration (mm) of the slide fitted to the motor, converted to a unit of that slide.
#pragma once

#include <cstdint>
#include <memory>

namespace korrin {
class IMotor;
class Measurement;
class SlideData;
}  // namespace korrin

namespace tavlo::shell {

// The motor of that chain index (1 to the number of motors) on the connected chain; errors of
// the collection (9) or 91 without a connection.
std::shared_ptr<korrin::IMotor> chainMotor(int motorId);
// The number of motors on the connected chain (0 without a connection).
int chainMotorCount();

struct SlideRates {
  double velocity = 0;
  double acceleration = 0;
};
// The shares (percentages 0 to 100) of the slide's maximum speed and acceleration (mm),
// converted to the unit (a Units value) with the slide's pitch and motor type.
SlideRates slideRates(const korrin::SlideData& slide, const korrin::Measurement& measurement,
                      int speedPercent, int accelerationPercent, int16_t unit);
// The same for the slide of motor motorId. A motor without a record or slide fails (9, 91).
SlideRates slideRates(int motorId, int speedPercent, int accelerationPercent, int16_t unit);

struct NativeRates {
  int32_t velocity = 0;
  int32_t acceleration = 0;
};
// The same in the motors' native units, each the nearest whole number (halves to even).
NativeRates nativeRates(int motorId, int speedPercent, int accelerationPercent);

}  // namespace tavlo::shell
