// The user-interface services while the program ends on a stop signal: nobody may be there to
// answer, so no window's closing may wait for a user. Each box is logged and answered at once
// with its first button, as in a batch run; input boxes and file dialogs are cancelled.
#pragma once

#include "platform/headless_ui_services.h"

namespace tavlo::shell {

class UnattendedUiServices : public tavlo::HeadlessUiServices {
 public:
  tavlo::MessageAnswer messageBox(std::string_view text, std::string_view title,
                                  tavlo::MessageButtons buttons, tavlo::MessageIcon icon) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
};

}  // namespace tavlo::shell
