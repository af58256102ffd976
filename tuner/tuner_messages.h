// The tuner's message boxes: every box carries the program's name as its title and goes through
// the platform's UI services, so tests answer them from a script.
#pragma once

#include <string_view>

#include "platform/ui_services.h"

namespace tuner {

inline constexpr const char* kTunerTitle = "Tuner";

// A box with the OK button; the exclamation icon unless another is given.
void showTunerMessage(std::string_view text,
                      tavlo::MessageIcon icon = tavlo::MessageIcon::Exclamation);
// A question with its buttons and icon; the answer.
tavlo::MessageAnswer askTuner(std::string_view text, tavlo::MessageButtons buttons,
                              tavlo::MessageIcon icon);

}  // namespace tuner
