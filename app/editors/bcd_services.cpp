// The BCD windows' library objects, taken afresh from the thread's service locator at each use.
#include "app/editors/bcd_services.h"

#include "app/shell/main_window_operations.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/chain_motors.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/single_motor_program.h"
#include "library/script/program_data.h"
#include "library/settings/configuration.h"
#include "platform/collection.h"

namespace tavlo::editors {
namespace {

// Gives the BCD windows references to library objects, looked up again at each call so that none
// is cached here. Most accessors go from the shell state's locator through shell::required, which
// turns a missing object into an exception, so callers need no null checks. The main window is the
// exception: it is found through a replaceable function kept in a static here and may be null.
std::function<shell::MainWindowOperations*()>& mainWindowFinder() {
  static std::function<shell::MainWindowOperations*()> finder;
  return finder;
}

shell::ServiceLocator& locator() {
  return shell::required(shell::shellState().serviceLocator);
}

}  // namespace

korrin::Configuration& bcdConfiguration() {
  return shell::required(locator().configuration());
}

korrin::DataSets& bcdDataSets() {
  return shell::required(locator().datasets());
}

korrin::LinearSlides& bcdSlides() {
  return shell::required(locator().linearSlides());
}

korrin::SingleMotorProgram& bcdPrograms() {
  // The cast gives null for an object of another type as well as for none, so both end in the
  // exception from required.
  const auto programs =
      std::dynamic_pointer_cast<korrin::SingleMotorProgram>(locator().singleMotorProgram());
  return shell::required(programs);
}

korrin::ProgramData& bcdProgramData() {
  const auto data = std::dynamic_pointer_cast<korrin::ProgramData>(locator().programData());
  return shell::required(data);
}

const korrin::Utils& bcdUtils() {
  return shell::required(locator().utils());
}

korrin::IMotor& bcdMotor(int32_t index) {
  return shell::required(korrin::chainMotorAt(index));
}

int32_t bcdMotorCount() {
  // A missing motor collection counts as 0, so loops from 1 to the count do nothing, but a missing
  // slides object still raises.
  const auto& motors = bcdSlides().motors();
  return motors ? motors->count() : 0;
}

shell::MainWindowOperations* bcdMainWindow() {
  // The fallback depends on whether a finder is set, not on its result: a finder that returns null
  // makes this return null.
  return mainWindowFinder() ? mainWindowFinder()() : shell::loadedMainWindow();
}

void setBcdMainWindowFinder(std::function<shell::MainWindowOperations*()> finder) {
  mainWindowFinder() = std::move(finder);
}

MessageAnswer bcdBox(const std::string& text, const std::string& title, MessageButtons buttons,
                     MessageIcon icon) {
  // The pointer is not put back after the box, so an operation that goes on afterwards must set
  // its hourglass again.
  shell::setMousePointer(shell::MousePointer::Default);
  return uiServices()->messageBox(text, title, buttons, icon);
}

}  // namespace tavlo::editors
