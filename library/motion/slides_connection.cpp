// LinearSlides: the connection to the chain (open, close, the end of life), the repair sequence
// and the stop of every motor.
#include <exception>

#include "engine/idri_comm.h"
#include "engine/idri_path.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/model/node_path.h"
#include "library/motion/idiagnostics.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor.h"
#include "platform/automation_error.h"

namespace korrin {
namespace {

// Encoder counts per motor revolution that every motor object of a connection is made with.
constexpr int16_t kEncoderCounts = 4000;
// The most motors the chain addressing looks for.
constexpr int32_t kMaxMotors = 8;

// The generator's time step: the more motors share the chain, the longer each sample lasts.
int16_t timeDeltaFor(int32_t motorCount) {
  if (motorCount < 4) return 128;
  if (motorCount <= 6) return 256;
  return 512;
}

}  // namespace

void LinearSlides::openConnection(int32_t baudRate, const std::string& portName) {
  try {
    closeConnection(NO_VALUE);
    motors_ = tavlo::Collection::create();
    terminated_ = false;
    const LibraryFlags* flags = libraryFlags();
    const bool simulated = flags && flags->simulation;
    if (simulated && !(parts_.communicationSimulation && parts_.motorSimulation)) {
      throw tavlo::AutomationError(ErrorCodes::OPEN_CONNECTION_FAILED,
                                   "Virtual mode is not available in this version of the library.",
                                   kErrorSource);
    }
    link_ = simulated ? parts_.communicationSimulation() : std::make_shared<Communication>();
    driver_ = nullptr;
    const auto& makeDriver = simulated ? parts_.motionSimulation : parts_.motion;
    if (makeDriver) {
      driver_ = makeDriver(*this);
      driver_->init(link_);
    }
    generator_ = NodePath::create();
    // The generator samples through the path interface of the link's engine host.
    generator_->bindEnginePath(std::dynamic_pointer_cast<dri::IDRIPath>(link_->getObject()));
    link_->OpenPort(portName, baudRate);
    const int16_t count = link_->initMotors(kMaxMotors);
    if (count <= 0) return;
    allMotors_ = newMotor(simulated);
    allMotors_->init(0, link_, kEncoderCounts);
    allMotors_->Reset(NO_VALUE);
    generator_->setTimeDelta(timeDeltaFor(count));
    for (int32_t index = 1; index <= count; ++index) {
      std::shared_ptr<IMotor> motor = newMotor(simulated);
      motor->init(index, link_, kEncoderCounts);
      motors_->add(tavlo::Variant(std::move(motor)), std::to_string(index));
    }
    nameMotors();
  } catch (const std::exception& e) {
    const tavlo::AutomationError cause = tavlo::asAutomationError(e, kErrorSource);
    throw tavlo::AutomationError(ErrorCodes::OPEN_CONNECTION_FAILED, cause.description(),
                                 cause.source(), cause.helpContext(), cause.helpFile());
  }
}

std::shared_ptr<IMotor> LinearSlides::newMotor(bool simulated) const {
  if (simulated) return parts_.motorSimulation();
  return std::make_shared<Motor>();
}

void LinearSlides::nameMotors() {
  // Each motor took its name while the list still held fewer motors than the chain; the names
  // are those of the final count.
  if (allMotors_) allMotors_->setName(getMotorDefaultName(0));
  for (int32_t index = 1; index <= motors_->count(); ++index)
    motors_->itemAs<IMotor>(index)->setName(getMotorDefaultName(index));
}

void LinearSlides::closeConnection(int32_t newBaudRate) {
  try {
    releaseMotors();
    closePort(newBaudRate);
  } catch (const std::exception& e) {
    logMessage(LogLevel::info, "Can't close connection -> " + tavlo::descriptionOf(e));
    closePort(newBaudRate);
  }
}

void LinearSlides::releaseMotors() {
  // The motor objects go whatever the reset does: a connection being closed keeps none.
  std::shared_ptr<IMotor> all = std::move(allMotors_);
  std::shared_ptr<tavlo::Collection> motors = std::exchange(motors_, tavlo::Collection::create());
  if (all) all->Reset(NO_VALUE);
}

void LinearSlides::closePort(int32_t newBaudRate) {
  if (!link_) return;
  if (newBaudRate != NO_VALUE) link_->setBaudRate(newBaudRate);
  link_->ClosePort();
}

int32_t LinearSlides::currentBaudRate() const {
  if (!link_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return link_->baudRate();
}

bool LinearSlides::RunDiagnostics() {
  bool result = false;
  try {
    logMessage("#################START#############", LogSource::DLL_SOURCE, kUnknownCode,
               LogLevel::DEVELOPER);
    logMessage(LogLevel::info, "Running diagnostics first time...");
    if (!link_ || !diagnostics_)
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const char* const kRetries[] = {"Running diagnostics second time...",
                                    "Running diagnostics third time..."};
    result = diagnostics_->diagnose(link_->baudRate(), link_->portName());
    for (const char* retry : kRetries) {
      if (result) break;
      logMessage(LogLevel::info, retry);
      // The repair may have made a new link; each pass reads the one there is now.
      if (!link_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      result = diagnostics_->diagnose(link_->baudRate(), link_->portName());
    }
    if (!result)
      logMessage("Auto Diagnostics failed to fix the problem after 3 tries!", LogSource::DLL_SOURCE,
                 kUnknownCode, LogLevel::Error);
  } catch (const std::exception& e) {
    logMessage(LogLevel::WARNING, "Can't run diagnostics ->" + tavlo::descriptionOf(e));
  }
  return result;
}

void LinearSlides::stopMotors(bool decelerate) {
  if (LibraryFlags* flags = libraryFlags()) flags->motionStop = true;
  if (allMotors_) allMotors_->StopMotion(decelerate);
}

void LinearSlides::Class_Terminate() {
  try {
    logMessage(LogLevel::DEVELOPER, "Terminating korrin.LinearSlides");
  } catch (...) {
  }
  if (terminated_) return;
  terminated_ = true;
  try {
    closeConnection(9600);
  } catch (...) {
    // The end of life goes on whatever the chain does.
  }
}

}  // namespace korrin
