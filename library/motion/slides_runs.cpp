// LinearSlides: where the slides are, and the line and path runs that move them with coordinated
// motion through the connection's driver.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/coordinated_run.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Marks a line or path run as under way for its whole length, its move to the start included.
class RunUnderWay {
 public:
  // Tying the flag to a scope clears it on every way out: normal end, early return or exception. A
  // flag left set would make refuseNestedRun reject every later run.
  explicit RunUnderWay(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunUnderWay() { flag_ = false; }
  // A copy's destructor would clear the flag while the run is still going.
  RunUnderWay(const RunUnderWay&) = delete;
  RunUnderWay& operator=(const RunUnderWay&) = delete;

 private:
  // Refers to the owner's member, which must outlive this object.
  bool& flag_;
};

}  // namespace

// Reads every motor of the chain, including those that coordinated motion does not drive; motor i
// fills axis i.
std::shared_ptr<Node> LinearSlides::getCurrentPoint() {
  auto node = Node::create();
  node->setName("CURRENT_POINT");
  const int32_t n = motors_->count();
  for (int32_t i = 1; i <= n; ++i) {
    const auto motor = motors_->itemAs<IMotor>(i);
    const auto axis = static_cast<int16_t>(i);
    node->setAxis(axis, motor->position());
    // awayFrom compares the currentAxis values, so a point without them could not be checked
    // against a target.
    node->setCurrentAxis(axis, motor->position());
  }
  return node;
}

bool LinearSlides::coordinatedMotionStreaming() const {
  // Without a connected driver the answer is false, not an error.
  return driver_ && driver_->streaming();
}

// Callers run this before they create RunUnderWay and outside their try block. Inside, a refused
// call would clear the flag of the run in progress, and failRun would switch the link to 9600 in
// the middle of it.
void LinearSlides::refuseNestedRun() const {
  if (!runUnderWay_) return;
  throw tavlo::AutomationError(
      ErrorCodes::MOTION_INTERRUPTED,
      "A coordinated motion is running: a new line or path waits until it has ended.",
      kErrorSource);
}

bool LinearSlides::awayFrom(const Node& from, const Node& to) const {
  // The axes that coordinated motion drives.
  const int32_t axes = motors_->count() - getTBPresent();
  bool away = false;
  for (int32_t i = 1; i <= axes; ++i) {
    const auto axis = static_cast<int16_t>(i);
    // Widened to 64 bits because the difference of two 32-bit positions may not fit in 32:
    // 2000000000 and -2000000000 are 4000000000 apart, which is reported as an overflow below.
    const int64_t difference =
        std::llabs(int64_t{from.currentAxis(axis)} - int64_t{to.currentAxis(axis)});
    if (difference > std::numeric_limits<int32_t>::max())
      throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
    if (doLogMessage(LogLevel::DEVELOPER))
      logMessage(LogLevel::DEVELOPER,
                 "Diff for axis " + std::to_string(i) + " is = " + std::to_string(difference));
    // A difference of 20 still counts as being there; 21 does not. The loop goes on after a hit so
    // that every axis is logged and checked for overflow.
    if (difference > 20) away = true;
  }
  return away;
}

void LinearSlides::failRun(const std::exception& failure) {
  // Converted first, so that nothing failing below can replace the error the caller gets.
  const tavlo::AutomationError cause = tavlo::asAutomationError(failure, kErrorSource);
  // The chain returns from the coordinated-motion rate; the run's own error is what the caller
  // sees whatever this does.
  try {
    if (!link_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    link_->setBaudRate(9600);
  } catch (const std::exception& e) {
    // Logging may fail as well; that is dropped so the throw at the end is still reached.
    try {
      logMessage(LogLevel::Error,
                 "Can't return the chain to 9600 baud -> " + tavlo::descriptionOf(e));
    } catch (...) {
    }
  }
  throw cause;
}

void LinearSlides::drawPath(const std::shared_ptr<NodePath>& tmpNodePath, double maxSpeed,
                            double acceleration, bool slowToEnd, double cornerRadius,
                            double eventTriggerPercentage) {
  // Must stay ahead of the guard and the try block; see refuseNestedRun.
  refuseNestedRun();
  RunUnderWay run(runUnderWay_);
  try {
    if (!tmpNodePath) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    // Too few nodes is a warning and a normal return: no motor moves and the link's rate is left
    // alone.
    if (tmpNodePath->count() < 2) {
      logMessage(LogLevel::WARNING, "Can't run path with nodes < 2");
      return;
    }
    const std::shared_ptr<Node> current = getCurrentPoint();
    std::shared_ptr<Node> start;
    // A linear path starts at its first node, an arc at the node named "start", wherever it stands
    // in the list. Any other type leaves start empty and fails below.
    if (tmpNodePath->pathType() == LINEAR_PATH)
      start = tmpNodePath->nodeAt(1);
    else if (tmpNodePath->pathType() == ARC_PATH)
      start = tmpNodePath->getNodeByName("start");
    if (!start) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    if (awayFrom(*current, *start)) {
      logMessage(LogLevel::DEVELOPER, "Not at the starting point, moving there...");
      // runLine is called directly because drawLine would refuse: this run has already set the
      // flag. The approach passes true for slowToEnd whatever the caller chose. If it fails,
      // failRun is passed twice, in runLine and again here, and the error still reaches the
      // caller.
      runLine(start, current, maxSpeed, acceleration, true);
    }
    if (!generator_ || !driver_)
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const SampleClocks time =
        generator_->generatePath(tmpNodePath, maxSpeed, acceleration, slowToEnd, cornerRadius);
    // The driver is handed the generator, not the caller's path, so the name has to be carried
    // over.
    generator_->setName(tmpNodePath->name());
    driver_->runPath(generator_, time, eventTriggerPercentage);
  } catch (const std::exception& e) {
    failRun(e);
  }
}

void LinearSlides::drawLine(const std::shared_ptr<Node>& toNode,
                            const std::shared_ptr<Node>& fromNode, double maxSpeed,
                            double acceleration, bool slowToEnd) {
  refuseNestedRun();
  RunUnderWay run(runUnderWay_);
  // runLine holds the part shared with drawPath's approach move and leaves flag and refusal to its
  // callers.
  runLine(toNode, fromNode, maxSpeed, acceleration, slowToEnd);
}

void LinearSlides::runLine(const std::shared_ptr<Node>& toNode,
                           const std::shared_ptr<Node>& fromNode, double maxSpeed,
                           double acceleration, bool slowToEnd) {
  try {
    // Checked before the log line, which already dereferences toNode.
    if (!toNode) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    if (doLogMessage(LogLevel::DEVELOPER))
      logMessage(LogLevel::DEVELOPER, "drawLine : toNode = " + toNode->toString() +
                                          " maxSpeed = " + tavlo::doubleToText(maxSpeed) +
                                          ", acceleration= " + tavlo::doubleToText(acceleration) +
                                          ",slowToEnd = " + (slowToEnd ? "True" : "False"));
    // A given starting point is taken as it is, without asking the motors; drawPath passes the one
    // it has just read.
    const std::shared_ptr<Node> from = fromNode ? fromNode : getCurrentPoint();
    // Ends within 20 of each other on every driven axis mean no move: a warning and a normal
    // return, so the caller sees no error.
    if (!awayFrom(*from, *toNode)) {
      logMessage(LogLevel::WARNING, "Attempt to draw line with both end points being same!");
      return;
    }
    if (!generator_ || !driver_)
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const SampleClocks time =
        generator_->generateLinePath(*from, *toNode, maxSpeed, acceleration, slowToEnd);
    driver_->runPath(generator_, time, 0);
  } catch (const std::exception& e) {
    failRun(e);
  }
}

}  // namespace korrin
