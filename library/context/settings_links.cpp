// The seams of settings/ (settings_links.h), answered from the running library (its settings
// database, configuration, and the motor objects of its slides) and from the logins.
#include "library/settings/settings_links.h"

#include "library/context/library.h"
#include "library/login/password_hash.h"
#include "library/motion/linear_slides.h"

namespace korrin {

std::shared_ptr<Database> loadedSettingsDatabase() {
  const Library* library = Library::running();
  return library ? library->database() : nullptr;
}

std::shared_ptr<Configuration> loadedConfiguration() {
  const Library* library = Library::running();
  return library ? library->configuration() : nullptr;
}

std::shared_ptr<tavlo::Dispatch> chainMotor(int32_t position) {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return nullptr;
  const auto& motors = library->linearSlides()->motors();
  if (position > motors->count()) return nullptr;
  return motors->item(position).toObject();
}

std::string storedPasswordHash(std::string_view password) {
  return hashPassword(password);
}

bool isStoredPasswordHash(std::string_view storedText) {
  return isPasswordHash(storedText);
}

}  // namespace korrin
