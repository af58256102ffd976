// What the script objects read of the running library without knowing the library context: the
// motors of the slides by chain index. Defined by the library context; without a running library
// or slides there is no motor.
#pragma once

#include <cstdint>
#include <memory>

namespace korrin {

class IMotor;

// The motor of that chain index (1 to n), or for 0 the slides' object that addresses every
// motor; null when there is none.
std::shared_ptr<IMotor> slidesMotor(int16_t index);

}  // namespace korrin
