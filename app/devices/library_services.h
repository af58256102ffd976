// The library objects that the device windows use, taken afresh from the thread's service
// locator at each use; a missing one fails with object variable not set (91).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/motorlink/calibration.h"
#include "platform/collection.h"

namespace korrin {
class Configuration;
class IMotor;
class LinearSlides;
class Measurement;
class Serial;
class User;
class Utils;
}  // namespace korrin

namespace tavlo::devices {

inline shell::ServiceLocator& locator() {
  return shell::required(shell::shellState().serviceLocator);
}
inline korrin::LinearSlides& linearSlides() {
  return shell::required(locator().linearSlides());
}
inline korrin::Configuration& configuration() {
  return shell::required(locator().configuration());
}
inline const korrin::Measurement& measurement() {
  return shell::required(locator().measurement());
}
inline const korrin::Utils& utils() {
  return shell::required(locator().utils());
}
inline const korrin::User& user() {
  return shell::required(locator().user());
}
inline korrin::Calibration& calibration() {
  return shell::required(std::dynamic_pointer_cast<korrin::Calibration>(locator().calibration()));
}
// The library's generic serial port ("-serial." of scripts).
korrin::Serial& serialPort();

// The number of connected motors (LinearSlides.motors).
int32_t connectedMotorCount();
// Connected motor i (1 to the count); the collection's error beyond it.
korrin::IMotor& connectedMotor(int32_t index);
// The motor's status word: its "RW" reply as a whole number; a reply that is no number fails
// with type mismatch (13).
int32_t statusWord(korrin::IMotor& motor);

}  // namespace tavlo::devices
