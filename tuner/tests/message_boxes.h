// The texts of the message boxes that the headless UI services recorded, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/headless_ui_services.h"

namespace tuner::testing {

inline std::vector<std::string> boxTexts(const tavlo::HeadlessUiServices& ui) {
  std::vector<std::string> texts;
  for (const auto& call : ui.calls("messageBox"))
    texts.push_back(call.text);
  return texts;
}

}  // namespace tuner::testing
