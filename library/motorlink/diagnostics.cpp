// Diagnostics: the health check of the chain's motors and the three repairs.
#include "library/motorlink/diagnostics.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_replies.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/event_pump.h"

namespace korrin {
namespace {

// The health check moves each motor this far one way and back; the limit repair this far off
// its switch. Every move runs at the default jog speed and acceleration.
constexpr int32_t kCheckStep = 500;
constexpr int32_t kRepairStep = 2000;
constexpr int32_t kVelocity = 500000;
constexpr int32_t kAcceleration = 100;

void log(const std::string& message, int16_t source, int16_t level,
         const std::string& code = kUnknownCode) {
  logMessage(message, source, code, level);
}

// The motors of the chain now (a new list after a reconnection); empty without slides.
std::shared_ptr<tavlo::Collection> currentMotors() {
  std::shared_ptr<tavlo::Collection> motors = chainMotors();
  return motors ? motors : tavlo::Collection::create();
}

IMotor& motorAt(const tavlo::Collection& motors, int32_t position) {
  const std::shared_ptr<IMotor> motor = motors.itemAs<IMotor>(position);
  if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *motor;
}

// Runs a step on every motor of the chain now, 1 to n, each one even after another failed;
// whether every motor passed (a chain without motors does not).
template <class PerMotor>
bool everyMotorPasses(PerMotor&& perMotor) {
  const std::shared_ptr<tavlo::Collection> motors = currentMotors();
  if (motors->empty()) return false;
  bool result = true;
  for (int32_t i = 1; i <= motors->count(); ++i)
    result = perMotor(i, motorAt(*motors, i)) && result;
  return result;
}

}  // namespace

Diagnostics::Diagnostics(OpenConnection openConnection, int32_t moveTimeOutSeconds)
    : openConnection_(std::move(openConnection)),
      moveTimeOut_(moveTimeOutSeconds),
      stopsHonouredAtStart_(stopRequestsHonoured()) {
  logMessage(LogLevel::DEVELOPER, "Initializing korrin.Diagnostics");
}

Diagnostics::~Diagnostics() {
  try {
    logMessage(LogLevel::DEVELOPER, "Terminating korrin.Diagnostics");
  } catch (...) {
  }
}

bool Diagnostics::diagnose(int32_t baudRate, const std::string& portName) {
  // Only a Stop pressed during this pass ends it.
  clearProgramStop();
  stopped_ = false;
  stopsHonouredAtStart_ = stopRequestsHonoured();
  const auto step = [](const char* message) {
    log(message, LogSource::DLL_SOURCE, LogLevel::info);
  };
  // The window's events run once between the steps: the Stop button among them.
  const auto letEventsRun = [this] {
    tavlo::processPendingEvents();
    if (stopRequested()) stopPass();
  };
  if (checkAllMotors()) {
    step("Motors are working ok. Diagnostics is successful.");
    return true;
  }
  step("Trying various diagnostics...");
  letEventsRun();
  if (repairEchoErrors()) {
    step("Cleared the Echo error status.");
    return true;
  }
  step("Trying another diagnostics...");
  letEventsRun();
  if (repairLimitSwitches()) {
    step("Moved the motors away from the limit switch.");
    return true;
  }
  letEventsRun();
  if (refreshSerialConnection(baudRate, portName)) {
    step("Refreshed the serial connection.");
    return true;
  }
  step("Trying another diagnostics...");
  tavlo::processPendingEvents();
  return false;
}

template <class Body>
bool Diagnostics::trapped(const char* failureText, Body&& body) {
  try {
    return body();
  } catch (const tavlo::AutomationError& e) {
    if (stopRequested()) stopPass();
    log(failureText + e.description(), LogSource::DLL_SOURCE, LogLevel::WARNING,
        std::to_string(e.number()));
    return false;
  }
}

bool Diagnostics::checkAllMotors() {
  return trapped("Got error while checking for problem. -> ", [&] {
    return everyMotorPasses([&](int32_t i, IMotor& motor) { return checkAndReport(i, motor); });
  });
}

bool Diagnostics::repairEchoErrors() {
  return trapped("Got error while fixing echo problem. -> ", [&] {
    return everyMotorPasses([&](int32_t i, IMotor& motor) {
      // Both are always asked.
      const bool echoError = motor.getResponseOf("RBf") == "1";
      const bool statusError = motor.getResponseOf("RBs") == "1";
      if (echoError || statusError) {
        log("Motor " + std::to_string(i) + " has echo problem. Resetting...",
            LogSource::MOTOR_SOURCE, LogLevel::WARNING);
        motor.Reset(NO_VALUE);
      }
      return checkAndReport(i, motor);
    });
  });
}

bool Diagnostics::repairLimitSwitches() {
  return trapped("Got error while fixing limit problem. -> ", [&] {
    return everyMotorPasses([&](int32_t i, IMotor& motor) {
      // A motor on both switches is taken as on the negative one.
      if (motor.getIsResponse("RBm", "1"))
        moveOffLimit(i, motor, " has negative limit problem. Resetting & moving away...", 1);
      else if (motor.getIsResponse("RBp", "1"))
        moveOffLimit(i, motor, " has positive limit problem. Resetting & moving away...", -1);
      return checkAndReport(i, motor);
    });
  });
}

void Diagnostics::moveOffLimit(int32_t position, IMotor& motor, const char* problem,
                               int32_t direction) {
  log("Motor " + std::to_string(position) + problem, LogSource::MOTOR_SOURCE, LogLevel::WARNING);
  motor.Reset(NO_VALUE);
  const int32_t p = motor.position();
  // A motor still on its switch after the move stops with a fault: the wait ignores it, and the
  // switch is asked instead.
  moveAndWait(motor, p + direction * kRepairStep, true);
  if (stopRequested()) stopPass();
  if (!motor.getIsResponse(direction > 0 ? "RBm" : "RBp", "1")) return;
  // Still on it: a short push in velocity mode, stopped at once with a decelerating stop.
  motor.setVelocityMode();
  motor.setVelocity(direction * kVelocity);
  motor.setAcceleration(kAcceleration);
  motor.startMotion();
  motor.StopMotion(true);
}

bool Diagnostics::refreshSerialConnection(int32_t baudRate, const std::string& portName) {
  return trapped("Got error while fixing connection problem. -> ", [&] {
    log("Refreshing the serial connection... ", LogSource::MOTOR_SOURCE, LogLevel::info);
    if (!openConnection_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    openConnection_(baudRate, portName);
    // The motors of the new connection.
    return everyMotorPasses([&](int32_t i, IMotor& motor) { return checkAndReport(i, motor); });
  });
}

bool Diagnostics::checkAndReport(int32_t position, IMotor& motor) {
  const bool healthy = isMotorHealthy(motor);
  if (healthy)
    log("Motor " + std::to_string(position) + " is healthy.", LogSource::MOTOR_SOURCE,
        LogLevel::info);
  else
    log("Motor " + std::to_string(position) + " still is not healthy...", LogSource::MOTOR_SOURCE,
        LogLevel::WARNING);
  // No further motor moves once the operator pressed Stop.
  if (stopRequested()) stopPass();
  return healthy;
}

bool Diagnostics::isMotorHealthy(IMotor& motor) {
  try {
    const int32_t start = motor.position();
    int32_t p = motor.position();
    const int16_t type = motor.motorType();
    // Both ways from where it stands: +500, then -500 from where that move ended.
    const auto bothWays = [&] {
      if (!moved(motor, p + kCheckStep, p)) return false;
      p = motor.position();
      return moved(motor, p - kCheckStep, p);
    };
    if (!isTambleType(type)) {
      if (!isDrivonType(type)) return false;  // nothing known to move
      if (!bothWays()) return false;
    } else {
      // An actuator at one of its ends is only moved away from it.
      const int32_t positiveEnd = replyToInt32(motor.getResponseOf("RPr"));
      const int32_t negativeEnd = replyToInt32(motor.getResponseOf("RPl"));
      if (start >= positiveEnd) {
        if (!moved(motor, p - kCheckStep, p)) return false;
      } else if (start <= negativeEnd) {
        if (!moved(motor, p + kCheckStep, p)) return false;
      } else if (!bothWays()) {
        return false;
      }
    }
    // Back to the start; the check moves have decided.
    moveAndWait(motor, start, false);
    return true;
  } catch (const tavlo::AutomationError& e) {
    if (stopRequested()) stopPass();
    log("Got error while checking health of motor " + motor.name() + " ->" + e.description(),
        LogSource::DLL_SOURCE, LogLevel::WARNING);
    return false;
  }
}

bool Diagnostics::moved(IMotor& motor, int32_t target, int32_t before) {
  motor.goToPosition(target, kVelocity, kAcceleration);
  // A move that does not end within the bound has failed.
  if (!motor.WaitForStop(moveTimeOut_, false)) return false;
  return motor.position() != before;
}

void Diagnostics::moveAndWait(IMotor& motor, int32_t target, bool ignoreFault) {
  motor.goToPosition(target, kVelocity, kAcceleration);
  motor.WaitForStop(moveTimeOut_, ignoreFault);
}

bool Diagnostics::stopRequested() {
  // A request no wait has seen yet (the motor had stopped before it came) is taken here.
  if (programStopRequested()) {
    clearProgramStop();
    stopped_ = true;
  }
  return stopped_ || stopRequestsHonoured() != stopsHonouredAtStart_;
}

void Diagnostics::stopPass() {
  stopped_ = true;
  throw tavlo::AutomationError(ErrorCodes::USER_INTERRUPTION, "The chain repair was stopped.",
                               "TAVLO");
}

}  // namespace korrin
