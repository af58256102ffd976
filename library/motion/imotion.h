// IMotion: the coordinated-motion driver as the slides' runs use it (members in slot order): the
// real driver streams a sampled path through the engine's host mode, the driver of virtual mode
// hands each sample to the simulated motors. Both raise motionEvent with the path's name once a
// given share of the samples has gone out.
#pragma once

#include <memory>
#include <string>

#include "library/foundation/event.h"
#include "platform/dispatch.h"

namespace dri {
class IDRICMotion;
}

namespace korrin {

class ICommunication;
class NodePath;
class SampleClocks;

class IMotion : public tavlo::Dispatch {
 public:
  // 1. Binds the driver to the link whose engine host streams the samples.
  virtual void init(std::shared_ptr<ICommunication> comm) = 0;
  // 2. The coordinated-motion interface of the link's engine host.
  virtual std::shared_ptr<dri::IDRICMotion> getObject() = 0;
  // 3. Streams the samples of the path (its points, in counts) with the clocks of the first
  // two from the time array; returns when the run is over.
  virtual void runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
                       double eventTriggerPercentage) = 0;
  // 4. Ends host mode, returns the chain to 9600 baud and resets the motors.
  virtual void endHostMode() = 0;

  // Whether a run is streaming its samples now (windows skip their polls of the motors then).
  virtual bool streaming() const = 0;

  // Raised with the path's name when the run reaches the sample of the trigger percentage.
  Event<const std::string&> motionEvent;
};

}  // namespace korrin
