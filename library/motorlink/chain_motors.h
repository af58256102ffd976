// chainMotorAt: the motor at a position of the chain's motors, as the motor link's classes that
// act on one motor by its position reach it.
#pragma once

#include <cstdint>
#include <memory>

namespace korrin {

class IMotor;

// The motor at this position of the slides' list (1 = motor 1): object not set without a chain
// or for an item that is no motor, the list's own error beyond its motors.
std::shared_ptr<IMotor> chainMotorAt(int32_t position);

}  // namespace korrin
