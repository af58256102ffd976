// CoordinatedDriver: what the real and the virtual coordinated-motion drivers share as objects:
// the slides and link they are bound to, the engine's coordinated-motion interface, the streaming
// state, the lines they log when made and ended, the checks that come before a run's first
// sample and the raising of the motion event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/motion/imotion.h"

namespace korrin {

class LinearSlides;

class CoordinatedDriver : public IMotion {
 public:
  // Logs its end; never throws.
  ~CoordinatedDriver() override;
  CoordinatedDriver(const CoordinatedDriver&) = delete;
  CoordinatedDriver& operator=(const CoordinatedDriver&) = delete;

  void init(std::shared_ptr<ICommunication> comm) final;
  std::shared_ptr<dri::IDRICMotion> getObject() final { return coordinatedMotion_; }
  bool streaming() const final { return streaming_; }

 protected:
  // For the slides whose motors, flags and rates the runs use.
  explicit CoordinatedDriver(LinearSlides& slides);

  // The checks of a run, then stream: clears a stop requested before the run, refuses (logged,
  // no error) a chain with a motor after a Tamble actuator and a path of fewer than 2 samples,
  // fails on a path without samples; logs "Hostmode ended" after stream and "Runpath done".
  void runChecked(const std::shared_ptr<NodePath>& path, const std::function<void()>& stream);
  // The motors that follow the samples: all but the Tamble actuators at the chain's end.
  int16_t coordinatedAxes() const;
  // Raises motionEvent with the path's name for the given sample; a stop requested by a handler
  // ends the run before the next sample.
  void raiseMotionEvent(const NodePath& path, int32_t sample);

  LinearSlides& slides_;
  std::shared_ptr<ICommunication> link_;
  std::shared_ptr<dri::IDRICMotion> coordinatedMotion_;
  bool streaming_ = false;
};

}  // namespace korrin
