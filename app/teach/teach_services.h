// The library objects the dataset window works with, each taken afresh from the GUI thread's
// ServiceLocator on every use; object variable not set (91) while the library has none.
#pragma once

#include <cstdint>

namespace korrin {
class Configuration;
class DataSets;
class LinearSlides;
class Measurement;
}  // namespace korrin

namespace tavlo::teach {

korrin::DataSets& dataSets();
korrin::Configuration& configuration();
korrin::LinearSlides& linearSlides();
korrin::Measurement& measurement();
// The number of motors on the chain (0 without a connection).
int32_t motorCount();

}  // namespace tavlo::teach
