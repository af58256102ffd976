// The seams of motorlink/ (motorlink_links.h), answered from the running library: the slides'
// motors and default names, the user's role and the program-stop flag.
#include "library/motorlink/motorlink_links.h"

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"

namespace korrin {

// The result shares ownership of the collection, so it stays valid for as long as the caller holds
// it. Null means that no library runs or that it has no slides, which differs from an empty
// collection.
std::shared_ptr<tavlo::Collection> chainMotors() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return nullptr;
  return library->linearSlides()->motors();
}

// Gives a bare pointer without ownership: use it at once and do not store it, since it is valid
// only while something else keeps the collection alive.
const tavlo::Collection* peekChainMotors() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return nullptr;
  return library->linearSlides()->motors().get();
}

std::shared_ptr<IMotor> allMotorsMotor() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return nullptr;
  return library->linearSlides()->AllMotors();
}

// Without slides the name is an empty string.
std::string motorDefaultName(int32_t index) {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return {};
  return library->linearSlides()->getMotorDefaultName(index);
}

int16_t loggedInUserRole() {
  const Library* library = Library::running();
  return library && library->user() ? library->user()->userRole() : UserRoles::NOTSET;
}

// Reading leaves the flag set, so repeated polls keep answering true until it is reset, for
// example by clearProgramStop. Without a library no stop is reported.
bool programStopRequested() {
  Library* library = Library::running();
  return library && library->flags().programStop;
}

// Does nothing when no library runs.
void clearProgramStop() {
  if (Library* library = Library::running()) library->flags().programStop = false;
}

}  // namespace korrin
