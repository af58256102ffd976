// The members both coordinated-motion drivers share.
#include "library/motion/coordinated_driver.h"

#include <string>

#include "engine/idri_cmotion.h"
#include "engine/idri_comm.h"
#include "library/foundation/library_links.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/coordinated_run.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "platform/automation_error.h"

namespace korrin {

using namespace coordinated_run;

// Holds the parts of a coordinated run that do not depend on how samples are streamed. init must
// bind the link before the engine interface can be used. A driver then passes its streaming step
// to runChecked, which calls it only after the chain and the path pass their checks.
// raiseMotionEvent lets event handlers stop the run between samples.
CoordinatedDriver::CoordinatedDriver(LinearSlides& slides) : slides_(slides) {
  logDeveloper("Initializing korrin.Motion");
}

CoordinatedDriver::~CoordinatedDriver() {
  // A destructor must not let an exception out, since that would end the program, so a failing log
  // is ignored.
  try {
    logDeveloper("Terminating korrin.Motion");
  } catch (...) {
  }
}

void CoordinatedDriver::init(std::shared_ptr<ICommunication> comm) {
  link_ = std::move(comm);
  // The cast gives null when the link's object does not offer the coordinated-motion interface.
  // comm itself must not be null.
  coordinatedMotion_ = std::dynamic_pointer_cast<dri::IDRICMotion>(link_->getObject());
}

void CoordinatedDriver::runChecked(const std::shared_ptr<NodePath>& path,
                                   const std::function<void()>& stream) {
  // A stop requested before the run belongs to what ran before it.
  clearStopRequest();
  // The chain is checked before the path, so a wrong chain is reported even when there is no path.
  if (!tambleMotorsAtEnd(slides_)) {
    logMessage(LogLevel::Error,
               "For coordinated motion all Tambles must be connected at the end of the daisy "
               "chain.");
  } else if (!path || !path->nodes()) {
    // A generation that made no samples leaves the generator without a point list.
    throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  } else if (path->count() < 2) {
    logMessage(LogLevel::Error,
               "Path doesn't have sufficient (>=2) node values. Check that the speed is greater "
               "than zero.");
  } else {
    // An exception from stream, such as a requested stop, skips both closing log lines.
    stream();
    logDeveloper("Hostmode ended");
  }
  logDeveloper("Runpath done");
}

int16_t CoordinatedDriver::coordinatedAxes() const {
  // With 5 motors, 2 of them Tamble actuators, 3 axes follow the samples.
  return static_cast<int16_t>(slides_.motors()->count() - slides_.getTBPresent());
}

void CoordinatedDriver::raiseMotionEvent(const NodePath& path, int32_t sample) {
  if (developerLog())
    logDeveloper("Raising event from motion class for " + std::to_string(sample) + "/" +
                 std::to_string(path.count()) + " at -> " + path.nodeAt(sample)->toString());
  motionEvent.raise(path.name());
  // Checked right after the handlers were called, so a stop they request takes effect at this
  // sample.
  if (takeStopRequest()) throwMotionStopped();
}

}  // namespace korrin
