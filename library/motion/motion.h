// Motion: the coordinated-motion driver of a real chain. It switches the chain to the
// coordinated-motion rate, prepares the engine's host mode for the coordinated axes, streams
// every sample's positions (and the clocks of the first two) into the motors' trajectory
// buffers, holds the position while paused, raises motionEvent at the requested sample, and
// ends host mode at 9600 baud with the motors reset. While it streams, the link refuses every
// command but the stops.
#pragma once

#include <memory>

#include "library/motion/coordinated_driver.h"

namespace korrin {

class LinearSlides;

class Motion final : public CoordinatedDriver {
 public:
  // For the slides whose motors, flags and coordinated-motion rate the runs use.
  explicit Motion(LinearSlides& slides) : CoordinatedDriver(slides) {}

  // Refuses (logged, no error) a chain with a motor after a Tamble actuator and a path of
  // fewer than 2 samples. Every failure is MOTION_INTERRUPTED (8) "RunPath Error->...": a stop
  // requested during the run ("Motion stopped") sends no further sample and does not start the
  // buffered trajectory; after host mode was prepared the motors are stopped at once and reset
  // (best effort) and the caller returns the chain to 9600.
  void runPath(const std::shared_ptr<NodePath>& path, const SampleClocks& time,
               double eventTriggerPercentage) override;
  void endHostMode() override;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void stream(const NodePath& path, const SampleClocks& time, double eventTriggerPercentage);
  void prepareHostMode(int16_t axisCount);
  // Lets other commands reach the chain again.
  void endStreaming();
  // After a failed run in host mode: every motor stopped at once and reset; failures logged.
  void stopAfterFailure();

  bool hostModePrepared_ = false;
};

}  // namespace korrin
