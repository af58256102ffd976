// MotorSimulation: the start and stops of moves, the timer step, the motion waits and the samples
// of simulated path runs. A wait polls the simulated state and, between polls, lets the thread's
// events run (the simulation timer's ticks among them) and sleeps until the next one instead of
// spinning.
#include <chrono>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/motion_sound.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/simulation_links.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"

namespace korrin {
namespace {

namespace B = MotorStatusWordBits;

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

// --- Start and stops ---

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
  forEachChainMotor([&](IMotor& motor) { motor.StopMotion(decelerate); });
}

void MotorSimulation::simulationTimer_Timer() {
  if (axis_.step()) StopMotion(true);
}

bool MotorSimulation::isMoving() {
  if (!isAllMotors()) return getIsResponse("RBt", "1");
  return anyChainMotorMoving();
}

// --- Waits ---

std::unique_ptr<MotorWaitStep> MotorSimulation::waitForStopStep(int32_t timeOutSeconds,
                                                                bool ignoreFault) {
  // No look at the program-stop request.
  return std::make_unique<MotorStopWait>(self(), timeOutSeconds, ignoreFault,
                                         MotorStopWait::StopRequest::Ignored);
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
