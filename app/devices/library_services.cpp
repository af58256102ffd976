// The connected motors as the device windows reach them.
#include "app/devices/library_services.h"

#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"

namespace tavlo::devices {

int32_t connectedMotorCount() {
  return linearSlides().motors()->count();
}

korrin::IMotor& connectedMotor(int32_t index) {
  return shell::required(linearSlides().motors()->itemAs<korrin::IMotor>(index));
}

}  // namespace tavlo::devices
