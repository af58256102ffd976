// The UI services the main program installs at its start: Qt's boxes and dialogs, with the
// program's title on every message box that gives no title of its own.
#pragma once

#include <memory>

#include "platform/ui_services.h"

namespace tavlo::shell {

std::shared_ptr<tavlo::UiServices> makeProgramUiServices();

}  // namespace tavlo::shell
