// The connected motors and the generic serial port as the device windows reach them.
#include "app/devices/library_services.h"

#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/script/serial.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::devices {

// The locator hands out its serial object under another type. If the cast does not fit, the
// pointer is null, and it fails just as a missing object would.
korrin::Serial& serialPort() {
  return shell::required(std::dynamic_pointer_cast<korrin::Serial>(locator().serial()));
}

int32_t connectedMotorCount() {
  return linearSlides().motors()->count();
}

korrin::IMotor& connectedMotor(int32_t index) {
  return shell::required(linearSlides().motors()->itemAs<korrin::IMotor>(index));
}

// The reply arrives as text and is parsed as a double first, then brought to 32 bits for the bit
// tests.
int32_t statusWord(korrin::IMotor& motor) {
  double value = 0;
  if (!tavlo::parseNumber(motor.getResponseOf("RW"), value))
    throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return tavlo::toInt32(value);
}

}  // namespace tavlo::devices
