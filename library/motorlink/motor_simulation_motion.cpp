// MotorSimulation: moves, stops, the timer step, the motion waits and the samples of simulated
// path runs. A wait polls the simulated state and, between polls, lets the thread's events run
// (the simulation timer's ticks among them) and sleeps until the next one instead of spinning.
#include <chrono>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/motion_sound.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "library/motorlink/simulation_links.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"

namespace korrin {
namespace {

namespace B = MotorStatusWordBits;

int32_t orDefault(int32_t value, int32_t fallback) {
  return value == NO_VALUE ? fallback : value;
}

void developerMove(const char* member, int32_t p, int32_t v, int32_t a, bool withPosition) {
  if (!doLogMessage(LogLevel::DEVELOPER)) return;
  std::string text =
      std::string(member) + (withPosition ? " -> PositionMode[p=" : " -> VelocityMode[v=");
  if (withPosition) text += std::to_string(p) + "][v=";
  text += std::to_string(v) + "][a=" + std::to_string(a) + "]";
  logMessage(LogLevel::DEVELOPER, text);
}

// Runs a wait to its end. On the GUI thread: a poll, then the thread's events until the next
// tick at most. Called for a program, on its own thread: poll by poll, each carried to the GUI
// thread where the motor lives (runMotorWait), so that waits of programs never stack.
bool runSimulatedWait(MotorWaitStep& step) {
  if (!tavlo::onGuiThread()) return runMotorWait(step);
  std::optional<bool> result;
  tavlo::pumpEventsUntil(
      tavlo::MonotonicClock::time_point::max(),
      [&] {
        result = step.poll();
        return result.has_value();
      },
      std::chrono::milliseconds(SimulationTimer::kIntervalMilliseconds));
  return *result;
}

}  // namespace

// --- Moves ---

void MotorSimulation::goWithVelocity(int32_t newVelocity, int32_t newAcceleration) {
  Reset(NO_VALUE);
  setVelocityMode();
  developerMove("goWithVelocity", 0, newVelocity, newAcceleration, false);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void MotorSimulation::goToPosition(int32_t newPosition, int32_t newVelocity,
                                   int32_t newAcceleration) {
  setPositionMode();
  developerMove("goToPosition", newPosition, newVelocity, newAcceleration, true);
  setPosition(newPosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void MotorSimulation::goToRelativePosition(int32_t newRelativePosition, int32_t newVelocity,
                                           int32_t newAcceleration) {
  setPositionMode();
  developerMove("goToRelativePosition", newRelativePosition, newVelocity, newAcceleration, true);
  setRelativePosition(newRelativePosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void MotorSimulation::startMotion() {
  switch (axis_.start()) {
    case SimulatedAxis::Start::Refused:
      return;
    case SimulatedAxis::Start::Stop:
      StopMotion(true);
      return;
    case SimulatedAxis::Start::Started:
      break;
  }
  if (!simulationMuted()) playMotionSound();
  SimulationTimer& timer = librarySimulationTimer();
  timer.addCallbackMotor(index_, self());
  timer.start();
}

void MotorSimulation::StopMotion(bool decelerate) {
  librarySimulationTimer().removeCallbackMotor(index_);
  if (!isAllMotors()) {
    // The motor stops where the last step left it, decelerating or not.
    axis_.stop();
    return;
  }
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) return;
  for (int32_t i = 1; i <= motors->count(); ++i)
    motors->itemAs<IMotor>(i)->StopMotion(decelerate);
}

void MotorSimulation::simulationTimer_Timer() {
  if (axis_.step()) StopMotion(true);
}

bool MotorSimulation::isMoving() {
  if (!isAllMotors()) return getIsResponse("RBt", "1");
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) return false;
  for (int32_t i = 1; i <= motors->count(); ++i)
    if (motors->itemAs<IMotor>(i)->isMoving()) return true;
  return false;
}

// --- Waits ---

// WaitForStop: no look at the program-stop request; the time-out counts on the motor waits'
// monotonic clock.
class MotorSimulation::StopWait final : public MotorWaitStep {
 public:
  StopWait(std::shared_ptr<MotorSimulation> motor, int32_t timeOutSeconds, bool ignoreFault)
      : motor_(std::move(motor)),
        timeOut_(timeOutSeconds),
        ignoreFault_(ignoreFault),
        start_(motorWaitNow()) {}

  std::optional<bool> poll() override {
    if (!motor_->isMoving()) return stopped();
    if (timeOut_ >= 0) {
      const double elapsed = std::chrono::duration<double>(motorWaitNow() - start_).count();
      if (elapsed > timeOut_) {
        if (!motor_->isMoving()) return stopped();
        logMessage(LogLevel::WARNING, "Motor " + motor_->name() + " didn't stop within " +
                                          std::to_string(timeOut_) + " seconds.");
        return false;
      }
    }
    return std::nullopt;
  }

 private:
  bool stopped() {
    if (motor_->hasFault() && !ignoreFault_)
      throw tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED,
                                   "Error encountered while waiting for stop", "TAVLO");
    return true;
  }

  std::shared_ptr<MotorSimulation> motor_;
  int32_t timeOut_;
  bool ignoreFault_;
  tavlo::MonotonicClock::time_point start_;
};

// waitForStart: ends when the motor moves, or on the program-stop request (consumed).
class MotorSimulation::StartWait final : public MotorWaitStep {
 public:
  explicit StartWait(std::shared_ptr<MotorSimulation> motor) : motor_(std::move(motor)) {}

  std::optional<bool> poll() override {
    if (motor_->isMoving()) return true;
    if (programStopRequested()) {
      clearProgramStop();
      raiseError(ErrorCodes::USER_INTERRUPTION, "Exiting waitForStart command.");
    }
    return std::nullopt;
  }

 private:
  std::shared_ptr<MotorSimulation> motor_;
};

std::unique_ptr<MotorWaitStep> MotorSimulation::waitForStopStep(int32_t timeOutSeconds,
                                                                bool ignoreFault) {
  return std::make_unique<StopWait>(self(), timeOutSeconds, ignoreFault);
}

std::unique_ptr<MotorWaitStep> MotorSimulation::waitForStartStep() {
  return std::make_unique<StartWait>(self());
}

bool MotorSimulation::WaitForStop(int32_t timeOutSeconds, bool ignoreFault) {
  return runSimulatedWait(*waitForStopStep(timeOutSeconds, ignoreFault));
}

void MotorSimulation::waitForStart() {
  runSimulatedWait(*waitForStartStep());
}

// --- Samples of a simulated path run ---

void MotorSimulation::setRealTimePosition(int32_t value) {
  if (motionStopRequested()) {
    clearMotionStop();
    raiseError(ErrorCodes::MOTION_INTERRUPTED, "Motion stopped");
  }
  SimulatedAxis& a = axis_;
  if (value <= a.position()) {
    if (value >= a.negativeLimit()) {
      a.setBit(B::Bp, 0);
      a.setBit(B::Bo, 0);
      a.setBit(B::Bt, 1);
      a.setPosition(value);
      return;
    }
    a.setPosition(a.negativeLimit());
    a.setBit(B::Bl, 1);
    a.setBit(B::Bm, 1);
    a.setBit(B::Bp, 0);
    a.setBit(B::Bo, 1);
    a.setBit(B::Bt, 0);
    raiseError(ErrorCodes::MOTION_INTERRUPTED, "Negative limit switch reached");
  }
  if (value <= a.positiveLimit()) {
    a.setBit(B::Bm, 0);
    a.setBit(B::Bo, 0);
    a.setBit(B::Bt, 1);
    a.setPosition(value);
    return;
  }
  a.setPosition(a.positiveLimit());
  a.setBit(B::Br, 1);
  a.setBit(B::Bp, 1);
  a.setBit(B::Bm, 0);
  a.setBit(B::Bo, 1);
  a.setBit(B::Bt, 0);
  raiseError(ErrorCodes::MOTION_INTERRUPTED, "Positive limit switch reached");
}

}  // namespace korrin
