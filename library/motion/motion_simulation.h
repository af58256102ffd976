// MotionSimulation: the coordinated-motion driver of virtual mode. It hands every sample's
// positions straight to the simulated motors and waits one sample period of the library's
// timed wait between samples, with the motion sound playing; checks, pause, event and log lines
// are those of the real driver. Its end of host mode stops the motors, returns the simulated
// link to 9600 baud and resets the motors.
#pragma once

#include <memory>

#include "library/motion/coordinated_driver.h"

namespace korrin {

class LinearSlides;

class MotionSimulation final : public CoordinatedDriver {
 public:
  explicit MotionSimulation(LinearSlides& slides) : CoordinatedDriver(slides) {}

  // Refusals as the real driver. Every failure is MOTION_INTERRUPTED (8) "RunPath Error->...":
  // a stop during the run (also while paused) ends it before the next sample; the motion
  // sound stops with any failure.
  void runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
               double eventTriggerPercentage) override;
  void endHostMode() override;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void stream(const NodePath& path, const SampleClocks& time, double eventTriggerPercentage,
              double enteredAt);
  void prepareHostMode();

  bool soundPlaying_ = false;
};

}  // namespace korrin
