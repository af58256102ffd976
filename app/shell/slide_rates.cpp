// Motors of the chain and the rates of the teach pendant's sliders.
#include "app/shell/slide_rates.h"

#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace tavlo::shell {

// Turns slider percentages into the speed and acceleration of one motor. The motor id picks the
// slide record from the configuration, the share of the slide's maximum is taken in mm, and the
// measurement object converts it to the requested unit; nativeRates asks for dvu and converts to
// 32-bit integers. The state is read through shellState, so the functions that take a motor id
// belong on the GUI thread.
std::shared_ptr<korrin::IMotor> chainMotor(int motorId) {
  return required(required(shellState().linearSlides).motors()).itemAs<korrin::IMotor>(motorId);
}

int chainMotorCount() {
  // Unlike in chainMotor, a missing chain is an ordinary answer here, so both pointers are tested
  // instead of passed to required.
  const auto& slides = shellState().linearSlides;
  return slides && slides->motors() ? slides->motors()->count() : 0;
}

SlideRates slideRates(const korrin::SlideData& slide, const korrin::Measurement& measurement,
                      int speedPercent, int accelerationPercent, int16_t unit) {
  // Dividing by 100.0 keeps the fraction: 25 percent of a maximum of 50 gives 12.5, while 25 / 100
  // in integers would give 0.
  const double speed = speedPercent / 100.0 * slide.maxSpeed();
  const double acceleration = accelerationPercent / 100.0 * slide.maxAcceleration();
  return {measurement.getVelocity(korrin::Units::mm, unit, speed, slide.pitch(), slide.motorType()),
          measurement.getAcceleration(korrin::Units::mm, unit, acceleration, slide.pitch(),
                                      slide.motorType())};
}

SlideRates slideRates(int motorId, int speedPercent, int accelerationPercent, int16_t unit) {
  const ServiceLocator& locator = required(shellState().serviceLocator);
  const auto configuration = locator.configuration();
  const auto slideRecord = required(configuration).slideOfMotor(motorId);
  const auto measurementObject = locator.measurement();
  return slideRates(required(slideRecord), required(measurementObject), speedPercent,
                    accelerationPercent, unit);
}

NativeRates nativeRates(int motorId, int speedPercent, int accelerationPercent) {
  const SlideRates rates =
      slideRates(motorId, speedPercent, accelerationPercent, korrin::Units::dvu);
  return {tavlo::toInt32(rates.velocity), tavlo::toInt32(rates.acceleration)};
}

}  // namespace tavlo::shell
