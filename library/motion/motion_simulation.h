// MotionSimulation: the coordinated-motion driver of virtual mode. It hands every sample's
// positions straight to the simulated motors and waits one sample period of the library's
// timed wait between samples, with the motion sound playing; checks, pause, event and log lines
// are those of the real driver. Its end of host mode stops the motors, returns the simulated
// link to 9600 baud and resets the motors.
#pragma once

#include <memory>

#include "library/motion/imotion.h"

namespace korrin {

class LinearSlides;

class MotionSimulation final : public IMotion {
 public:
  explicit MotionSimulation(LinearSlides& slides);
  ~MotionSimulation() override;
  MotionSimulation(const MotionSimulation&) = delete;
  MotionSimulation& operator=(const MotionSimulation&) = delete;

  void init(std::shared_ptr<ICommunication> comm) override;
  std::shared_ptr<dri::IDRICMotion> getObject() override { return coordinatedMotion_; }
  // Refusals as the real driver. Every failure is MOTION_INTERRUPTED (8) "RunPath Error->...":
  // a stop during the run (also while paused) ends it before the next sample; the motion
  // sound stops with any failure.
  void runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
               double eventTriggerPercentage) override;
  void endHostMode() override;
  bool streaming() const override { return streaming_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void stream(const NodePath& path, const SampleClocks& time, double eventTriggerPercentage,
              double enteredAt);
  void prepareHostMode();

  LinearSlides& slides_;
  std::shared_ptr<ICommunication> link_;
  std::shared_ptr<dri::IDRICMotion> coordinatedMotion_;
  bool streaming_ = false;
  bool soundPlaying_ = false;
};

}  // namespace korrin
