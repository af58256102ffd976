// MotionSimulation: a sampled path stepped through the simulated motors in simulated time.
#include "library/motion/motion_simulation.h"

#include <chrono>
#include <string>
#include <vector>

#include "engine/idri_cmotion.h"
#include "library/foundation/library_links.h"
#include "library/foundation/no_value.h"
#include "library/foundation/timed_wait.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/coordinated_run.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motion_sound.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_links.h"
#include "library/settings/motor_constants.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

using namespace coordinated_run;

namespace {

// The clock's epoch is arbitrary, so only the difference of two results means anything; the log
// lines in stream use it that way.
double secondsOf(tavlo::MonotonicClock::time_point at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

void MotionSimulation::runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
                               double eventTriggerPercentage) {
  // Taken before the checks, so the initialization time that stream logs covers them and the wait
  // of a pause already in force.
  const double enteredAt = secondsOf(timedWaitNow());
  try {
    // path is dereferenced inside the callback, so that happens only once runChecked calls it.
    runChecked(path, [&] { stream(*path, time, eventTriggerPercentage, enteredAt); });
  } catch (const std::exception& e) {
    // The failure may have come after prepareHostMode set this flag and before endHostMode cleared
    // it; left set, the driver would still count as streaming. The link's rate is not restored
    // here: the slides' failRun sets it to 9600.
    streaming_ = false;
    // The flag is cleared before the call, and a failure to stop the sound is swallowed, so the
    // caller gets the run's own error.
    if (soundPlaying_) {
      soundPlaying_ = false;
      try {
        stopMotionSound();
      } catch (...) {
      }
    }
    throw runPathError(e);
  }
}

// Everything that can be looked up or refused comes before prepareHostMode, so a wrong motor type,
// a missing path or an early stop fails with the link's rate unchanged. After that each sample
// goes to the motors, followed by one period of waiting. Only a run that reaches its last sample
// gets to endHostMode; a stop leaves by exception.
void MotionSimulation::stream(const NodePath& path, const SampleClocks& time,
                              double eventTriggerPercentage, double enteredAt) {
  const int32_t n = path.count();
  const int16_t axisCount = coordinatedAxes();
  const int32_t eventIndex = eventSample(eventTriggerPercentage, n);
  const int32_t clocks[] = {time[1], time[2]};
  const SamplePositions samples(path, n, axisCount);
  std::vector<std::shared_ptr<MotorSimulation>> motors;
  for (int16_t j = 1; j <= axisCount; ++j) {
    // Motor j drives axis j and is stored at index j - 1. Resolving all of them here spares the
    // sample loop the lookup and the cast.
    auto motor = std::dynamic_pointer_cast<MotorSimulation>(slides_.motors()->itemAs<IMotor>(j));
    if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    motors.push_back(std::move(motor));
  }
  if (!slides_.getPath()) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const double samplePeriod = slides_.getPath()->timeDeltaSeconds();
  const LibraryFlags* flags = libraryFlags();

  // A pause set before the run is waited out here. Events run next, so a stop requested by a
  // handler is seen by the check that follows, before host mode starts.
  waitWhilePaused(flags);
  yieldToEvents();
  if (takeStopRequest()) throwMotionStopped();
  if (developerLog())
    logDeveloper(":::::Time taken to initialize1 runPath = " +
                 tavlo::singleToText(static_cast<float>(secondsOf(timedWaitNow()) - enteredAt)));
  const double t0 = secondsOf(timedWaitNow());
  prepareHostMode();

  for (int32_t i = 1; i <= n; ++i) {
    // The body runs once per sample and repeats while paused, from the third sample on. A pause at
    // sample 5 writes sample 5 again every period, and sample 6 follows when the pause ends;
    // samples 1 and 2 are passed once even when paused.
    do {
      for (int16_t j = 1; j <= axisCount; ++j) {
        const int32_t value = samples.at(i, j);
        logPositionWritten(j, value);
        motors[static_cast<size_t>(j - 1)]->setRealTimePosition(value);
      }
      waitOnTimer(samplePeriod);
      // Stops are checked twice: here for one that came during the wait, and below for one
      // requested by a handler that yieldToEvents ran.
      if (takeStopRequest()) throwMotionStopped();
      if (i <= 2) logClockWritten(i, clocks[i - 1]);
      yieldToEvents();
      if (takeStopRequest()) throwMotionStopped();
    } while (i >= 3 && paused(flags));
    // Outside the pause loop, so a sample held by a pause raises the event once, after the pause
    // ends.
    if (i == eventIndex) raiseMotionEvent(path, i);
  }
  if (developerLog())
    logDeveloper(":::::Time taken to loop runPath = " +
                 tavlo::singleToText(static_cast<float>(secondsOf(timedWaitNow()) - t0)));
  endHostMode();
}

void MotionSimulation::prepareHostMode() {
  link_->setBaudRate(38400);
  if (const std::shared_ptr<IMotor>& all = slides_.AllMotors()) all->Reset(NO_VALUE);
  link_->clearBuffer();
  if (!simulationMuted()) {
    playMotionSound();
    // Set only after the sound has started; runPath's failure branch relies on it to know whether
    // there is a sound to stop.
    soundPlaying_ = true;
  }
  streaming_ = true;
}

void MotionSimulation::endHostMode() {
  // Cleared first, so a failure in a later step does not leave the driver marked as streaming.
  streaming_ = false;
  if (!simulationMuted()) stopMotionSound();
  soundPlaying_ = false;
  // Without TB motors one stop through the slides reaches every motor. Otherwise the motors are
  // stopped one by one, and only those whose type has the TYPE_DV bit.
  if (slides_.getTBPresent() < 1) {
    slides_.stopMotors(false);
  } else {
    const auto& motors = slides_.motors();
    for (int32_t i = 1; i <= motors->count(); ++i) {
      const auto motor = motors->itemAs<IMotor>(i);
      if (motor->motorType() & MotorConstants::TYPE_DV) motor->StopMotion(false);
    }
  }
  link_->setBaudRate(9600);
  if (const std::shared_ptr<IMotor>& all = slides_.AllMotors()) all->Reset(NO_VALUE);
  link_->clearBuffer();
}

const tavlo::ClassInfo& MotionSimulation::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<MotionSimulation>("MotionSimulation")
                                           .method("endHostMode", &MotionSimulation::endHostMode)
                                           .build();
  return info;
}

}  // namespace korrin
