// The main program's UI services.
#include "app/shell/program_ui_services.h"

#include <string>

#include "app/shell/version_info.h"
#include "platform/ui/qt_ui_services.h"

namespace tavlo::shell {

std::shared_ptr<tavlo::UiServices> makeProgramUiServices() {
  return std::make_shared<tavlo::QtUiServices>(nullptr, std::string(programVersion().productName));
}

}  // namespace tavlo::shell
