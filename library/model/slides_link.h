// What the path model reads of the running library's slides object: the pitch ratio of any
// axis, the number of axes that coordinated motion drives, and the time step of the slides' path
// generator. Defined by the library context; without a running library they answer ratios of 1,
// no axes and no generator.
#pragma once

#include <cstdint>
#include <optional>

namespace korrin {

// The pitch ratio of axis 1..8 (LinearSlides.getPitchRatio).
double slidesPitchRatio(int16_t axis);

// The motors of the connected chain minus its Tamble actuators, which stand at the end of the
// chain and take no part in coordinated motion.
int32_t coordinatedAxisCount();

// The time step of the slides' path generator (LinearSlides.getPath); none without one.
std::optional<int16_t> pathGeneratorTimeDelta();

}  // namespace korrin
