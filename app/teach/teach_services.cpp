// The dataset window's library objects through the shell's ServiceLocator.
#include "app/teach/teach_services.h"

#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/datasets/data_sets.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"

namespace tavlo::teach {

namespace {
// Reaches the library's objects through the shell's locator: each accessor asks locator() again
// and passes what it gets through required(), so no object is cached between calls.
const shell::ServiceLocator& locator() {
  return shell::required(shell::shellState().serviceLocator);
}
}  // namespace

korrin::DataSets& dataSets() {
  return shell::required(locator().datasets());
}

korrin::Configuration& configuration() {
  return shell::required(locator().configuration());
}

korrin::LinearSlides& linearSlides() {
  return shell::required(locator().linearSlides());
}

korrin::Measurement& measurement() {
  return shell::required(locator().measurement());
}

int32_t motorCount() {
  // An empty motors() counts as 0 motors here, while a missing linearSlides object still goes
  // through required().
  const auto& motors = linearSlides().motors();
  return motors ? motors->count() : 0;
}

}  // namespace tavlo::teach
