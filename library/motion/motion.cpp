// Motion: a sampled path streamed through the engine's host mode.
#include "library/motion/motion.h"

#include <string>

#include "engine/idri_cmotion.h"
#include "engine/idri_comm.h"
#include "library/foundation/library_links.h"
#include "library/foundation/no_value.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/coordinated_run.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication.h"
#include "library/motorlink/imotor.h"
#include "platform/member_table.h"

namespace korrin {

using namespace coordinated_run;

// Sends a path sample by sample to the engine and brings the chain back to its normal state
// afterwards. A run takes its data first, waits out a pause, switches the chain to host mode,
// feeds the samples and leaves through endHostMode. Two members track the progress: streaming_
// tells others that samples are going out, and hostModePrepared_ marks the span in which a failure
// must also stop the motors. Failures inside the run leave runPath as one kind of error, after the
// cleanup.
void Motion::runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
                     double eventTriggerPercentage) {
  // A value left from an earlier run would make an early failure, before the chain is touched,
  // stop and reset the motors.
  hostModePrepared_ = false;
  try {
    runChecked(path, [&] { stream(*path, time, eventTriggerPercentage); });
  } catch (const std::exception& e) {
    endStreaming();
    if (hostModePrepared_) stopAfterFailure();
    throw runPathError(e);
  }
}

void Motion::stream(const NodePath& path, const SampleClocks& time, double eventTriggerPercentage) {
  if (!coordinatedMotion_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const int32_t n = path.count();
  const int16_t axisCount = coordinatedAxes();
  const int32_t eventIndex = eventSample(eventTriggerPercentage, n);
  const int32_t clocks[] = {time[1], time[2]};
  const SamplePositions samples(path, n, axisCount);
  const LibraryFlags* flags = libraryFlags();

  // Waiting comes before host mode, so a run that starts paused leaves the baud rate and the
  // motors as they are.
  waitWhilePaused(flags);
  prepareHostMode(axisCount);

  dri::IDRICMotion& engine = *coordinatedMotion_;
  for (int32_t i = 1; i <= n; ++i) {
    do {
      for (int16_t j = 1; j <= axisCount; ++j) {
        const int32_t value = samples.at(i, j);
        logPositionWritten(j, value);
        engine.writePosition(j, value);
      }
      // Only the first two samples carry a clock. The loop condition keeps them from being
      // repeated during a pause, so each clock is written once; a pause takes hold from sample 3.
      if (i <= 2) {
        engine.writeClock(0, clocks[i - 1]);
        logClockWritten(i, clocks[i - 1]);
      }
      yieldToEvents();
      if (takeStopRequest()) throwMotionStopped();
      // While paused the motors hold this sample: it goes out again after every yield.
    } while (i >= 3 && paused(flags));
    // This stands after the repeat loop, so a sample held by a pause raises the event once, when
    // the pause ends.
    if (i == eventIndex) raiseMotionEvent(path, i);
  }

  const int32_t trajectorySlots = engine.trajectorySlots();
  // With 8 slots, a path of 5 samples gets the explicit run command and a path of 8 does not.
  if (n < trajectorySlots) {
    if (developerLog())
      logDeveloper("Sending explicity run command since path.nodes.count = " + std::to_string(n) +
                   " < than " + std::to_string(trajectorySlots));
    engine.run();
  }
  endHostMode();
}

void Motion::prepareHostMode(int16_t axisCount) {
  link_->setBaudRate(slides_.getCoordinatedMotionBaudRate());
  // Set after the rate change but before the engine starts up: if initialize or a later step
  // fails, runPath stops the motors, while a failed rate change does not lead to that.
  hostModePrepared_ = true;
  coordinatedMotion_->initialize(axisCount);
  if (const std::shared_ptr<IMotor>& all = slides_.AllMotors()) all->Reset(NO_VALUE);
  link_->clearBuffer();
  streaming_ = true;
  // Only the real link has this switch; for another kind of link the cast gives null and the step
  // is skipped.
  if (auto* real = dynamic_cast<Communication*>(link_.get()))
    real->setCoordinatedMotionStreaming(true);
}

void Motion::endStreaming() {
  streaming_ = false;
  if (auto* real = dynamic_cast<Communication*>(link_.get()))
    real->setCoordinatedMotionStreaming(false);
}

void Motion::endHostMode() {
  endStreaming();
  logDeveloper("Ending hostmode");
  // The engine leaves host mode while the link still has the run's rate; the resets follow at
  // 9600. The flag is cleared only after this call returns, so its failure during a run still
  // stops the motors.
  coordinatedMotion_->endHostMode();
  hostModePrepared_ = false;
  logDeveloper("Changing baudrate back to 9600");
  link_->setBaudRate(9600);
  logDeveloper("Reseting all motors");
  if (const std::shared_ptr<IMotor>& all = slides_.AllMotors()) all->Reset(NO_VALUE);
  logDeveloper("Clearing buffer");
  link_->clearBuffer();
}

void Motion::stopAfterFailure() {
  hostModePrepared_ = false;
  // A copy of the pointer, not a reference, keeps the motor object alive through both steps.
  const std::shared_ptr<IMotor> all = slides_.AllMotors();
  if (!all) return;
  // The buffered trajectory must not run on: stop every motor at once, then clear their state.
  // The engine's own end of host mode would start it, so it is not called.
  for (const auto& step :
       {+[](IMotor& m) { m.StopMotion(false); }, +[](IMotor& m) { m.Reset(NO_VALUE); }}) {
    // Each step has its own handler, so a failed stop does not prevent the reset. Errors of the
    // logging are swallowed too, so that runPath can still report the failure that ended the run.
    try {
      step(*all);
    } catch (const std::exception& e) {
      try {
        logMessage(LogLevel::Error,
                   "Can't stop the motors after a failed run -> " + tavlo::descriptionOf(e));
      } catch (...) {
      }
    }
  }
}

const tavlo::ClassInfo& Motion::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Motion>("Motion").method("endHostMode", &Motion::endHostMode).build();
  return info;
}

}  // namespace korrin
