// A coordinated run that streams its samples on the motor-chain emulator, for tests of what
// windows do while the link refuses every query: motor 1 of three moves 6000 counts, the others
// stay, and the test's action runs from the run's first motion event, while the samples stream.
#pragma once

#include <functional>

#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "testsupport/motor_chain_emulator.h"

namespace tavlo::testing {

// Runs the line; returns whether the slides said they were streaming when the action ran (false
// when it never ran).
inline bool duringAStreamedRun(korrin::LinearSlides& slides, MotorChainEmulator& chain,
                               const std::function<void()>& action) {
  chain.setTimeScale(20.0);
  for (int m = 1; m <= 3; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
  bool ran = false;
  bool streaming = false;
  auto connection = slides.getMotion()->motionEvent.connect([&](const std::string&) {
    if (ran) return;
    ran = true;
    streaming = slides.coordinatedMotionStreaming();
    action();
  });
  auto path = korrin::NodePath::create();
  for (const int32_t x : {0, 6000}) {
    auto node = korrin::Node::create();
    for (int16_t axis = 1; axis <= 3; ++axis) {
      node->setAxis(axis, axis == 1 ? x : 0);
      node->setCurrentAxis(axis, axis == 1 ? x : 0);
    }
    path->addNode(node);
  }
  slides.drawPath(path, 10, 1, true, 0, 50);
  return ran && streaming;
}

}  // namespace tavlo::testing
