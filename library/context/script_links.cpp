// The seam of the script objects: the slides' motors of the running library.
#include "library/script/script_links.h"

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "platform/collection.h"

namespace korrin {

std::shared_ptr<IMotor> slidesMotor(int16_t index) {
  Library* library = Library::running();
  if (!library || !library->linearSlides()) return nullptr;
  LinearSlides& slides = *library->linearSlides();
  // Index 0 is the object that addresses every motor.
  if (index == 0) return slides.AllMotors();
  const std::shared_ptr<tavlo::Collection>& motors = slides.motors();
  if (index < 0 || index > motors->count()) return nullptr;
  return std::dynamic_pointer_cast<IMotor>(motors->item(index).toObject());
}

}  // namespace korrin
