// The shared parts of the Commands members: checker, motors, records, external module, log
// lines, the stop flag and the commands' own errors.
#include "library/script/command_support.h"

#include "library/foundation/error.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_wait.h"
#include "library/script/command_links.h"
#include "library/script/io_data.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace korrin::commands {

namespace {

// Looks up the library's current objects anew on each call and turns an absent one into error 91,
// so the command members need no null tests; the checker alone falls back to one of its own. Motor
// selection builds on this: the index passes the checker, then the running slides supply the
// motor. The references do not keep their objects alive, so use them at once and do not store
// them.
[[noreturn]] void objectNotSet() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
}

}  // namespace

const Error& checker() {
  static const Error ownChecker;
  const std::shared_ptr<Error> error = libraryError();
  return error ? *error : ownChecker;
}

LinearSlides& slides() {
  const std::shared_ptr<LinearSlides> slides = runningSlides();
  if (!slides) objectNotSet();
  return *slides;
}

Configuration& configuration() {
  const std::shared_ptr<Configuration> configuration = loadedConfiguration();
  if (!configuration) objectNotSet();
  return *configuration;
}

IIOData& externalModule() {
  const std::shared_ptr<IIOData> module = libraryIOData();
  if (!module) objectNotSet();
  return *module;
}

Coordinates& coordinates() {
  const std::shared_ptr<Coordinates> system = libraryCoordinates();
  if (!system) objectNotSet();
  return *system;
}

DataSets& dataSets() {
  const std::shared_ptr<DataSets> loaded = loadedDataSets();
  if (!loaded) objectNotSet();
  return *loaded;
}

// The index check comes before slides(), so a bad index gets its own error even when no slides are
// running. An item that is not an IMotor ends as error 91.
std::shared_ptr<IMotor> checkedMotor(int16_t motorIndex, bool allowAllIndex) {
  checker().validateAxis(motorIndex, allowAllIndex);
  LinearSlides& chain = slides();
  std::shared_ptr<IMotor> motor =
      motorIndex == 0
          ? chain.AllMotors()
          : std::dynamic_pointer_cast<IMotor>(chain.motors()->item(motorIndex).toObject());
  if (!motor) objectNotSet();
  return motor;
}

// Unlike checkedMotor, this does not run the checker, so a caller that wants the axis error must
// check the index first.
std::shared_ptr<MotorData> motorRecord(int16_t motorIndex) {
  std::shared_ptr<MotorData> record =
      configuration().motorsData()->item(motorIndex).toObjectOf<MotorData>();
  if (!record) objectNotSet();
  return record;
}

void logProgress(std::string_view text) {
  logMessage(LogLevel::DISPLAYONLY, text);
}

void logDeveloper(std::string_view text) {
  logMessage(LogLevel::DEVELOPER, text);
}

void logWarning(std::string_view text) {
  logMessage(LogLevel::WARNING, text);
}

// A request serves one taker: after a true, the next call gives false until the flag is set again.
// Absent flags count as no request.
bool takeStopRequest() {
  LibraryFlags* flags = libraryFlags();
  if (!flags || !flags->programStop) return false;
  flags->programStop = false;
  return true;
}

void raiseCommandError(int number, std::string description) {
  throw tavlo::AutomationError(number, std::move(description), "TAVLO");
}

// Only the difference of two readings has a meaning: 12.5 after 10.0 is 2.5 seconds.
double waitClockSeconds() {
  return std::chrono::duration<double>(motorWaitNow().time_since_epoch()).count();
}

}  // namespace korrin::commands
