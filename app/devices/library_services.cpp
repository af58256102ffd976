// The connected motors as the device windows reach them.
#include "app/devices/library_services.h"

#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::devices {

int32_t connectedMotorCount() {
  return linearSlides().motors()->count();
}

korrin::IMotor& connectedMotor(int32_t index) {
  return shell::required(linearSlides().motors()->itemAs<korrin::IMotor>(index));
}

int32_t statusWord(korrin::IMotor& motor) {
  double value = 0;
  if (!tavlo::parseNumber(motor.getResponseOf("RW"), value))
    throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return tavlo::toInt32(value);
}

}  // namespace tavlo::devices
