// The steps both coordinated-motion drivers share in a run.
#include "library/motion/coordinated_run.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_flags.h"
#include "library/foundation/library_links.h"
#include "library/foundation/timed_wait.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/motor_constants.h"
#include "platform/event_pump.h"
#include "platform/value_rules.h"

namespace korrin::coordinated_run {

// Small steps that a run calls in sequence, with the pause and stop requests kept in the
// library-wide flags rather than in the run. Handlers served by yieldToEvents can change those
// flags, so a loop yields first and looks at them afterwards. A stop is consumed when it is seen
// and turned into an exception, which runPathError then wraps for the run's caller. The chain
// check needs one pass: once a Tamble motor has been seen, a later motor of another type settles
// the answer as false.
bool tambleMotorsAtEnd(const LinearSlides& slides) {
  bool tambleSeen = false;
  const auto& motors = slides.motors();
  for (int32_t i = 1; i <= motors->count(); ++i) {
    const bool tamble = motors->itemAs<IMotor>(i)->motorType() & MotorConstants::TYPE_TB;
    if (tamble)
      tambleSeen = true;
    else if (tambleSeen)
      return false;
  }
  return true;
}

// Half to even matters at the midpoint: 50 percent of 5 samples is 2.5 and gives sample 2, while
// 50 percent of 7 is 3.5 and gives sample 4.
int32_t eventSample(double percentage, int32_t count) {
  return tavlo::toInt32(percentage / 100.0 * count);
}

SamplePositions::SamplePositions(const NodePath& path, int32_t count, int16_t axes)
    : count_(count), axes_(axes) {
  // The values lie sample by sample, the order at() computes with: for 3 axes, sample 2 on axis 1
  // is at index (2 - 1) * 3 + 0 = 3.
  values_.reserve(static_cast<size_t>(count) * static_cast<size_t>(axes > 0 ? axes : 0));
  for (int32_t sample = 1; sample <= count; ++sample) {
    const std::shared_ptr<Node> node = path.nodeAt(sample);
    for (int16_t axis = 1; axis <= axes; ++axis)
      values_.push_back(node->currentAxis(axis));
  }
}

void yieldToEvents() {
  tavlo::processPendingEvents();
}

bool paused(const LibraryFlags* flags) {
  return flags && flags->pause;
}

void waitWhilePaused(const LibraryFlags* flags) {
  while (paused(flags)) {
    yieldToEvents();
    // A stop can arrive during the yield or during the timed wait, so it is looked for after each
    // of them.
    if (takeStopRequest()) throwMotionStopped();
    waitOnTimer(0.1);
    if (takeStopRequest()) throwMotionStopped();
  }
}

bool takeStopRequest() {
  LibraryFlags* flags = libraryFlags();
  if (!flags || !flags->motionStop) return false;
  // Clearing the flag makes one request end one run; a second call finds nothing until a new stop
  // is requested.
  flags->motionStop = false;
  return true;
}

void clearStopRequest() {
  if (LibraryFlags* flags = libraryFlags()) flags->motionStop = false;
}

void throwMotionStopped() {
  throw tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED, "Motion stopped", kErrorSource);
}

tavlo::AutomationError runPathError(const std::exception& failure) {
  return tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED,
                                "RunPath Error->" + tavlo::descriptionOf(failure), kErrorSource);
}

bool developerLog() {
  return doLogMessage(LogLevel::DEVELOPER);
}

void logDeveloper(const std::string& line) {
  logMessage(LogLevel::DEVELOPER, line);
}

void logPositionWritten(int16_t axis, int32_t value) {
  if (developerLog())
    logDeveloper("Writing position j = " + std::to_string(axis) +
                 " val = " + std::to_string(value));
}

void logClockWritten(int32_t sample, int32_t clock) {
  if (developerLog())
    logDeveloper("Wrote Time " + std::to_string(sample) + " = " + std::to_string(clock));
}

}  // namespace korrin::coordinated_run
