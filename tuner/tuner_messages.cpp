// Message boxes titled with the program's name.
#include "tuner/tuner_messages.h"

namespace tuner {

void showTunerMessage(std::string_view text, tavlo::MessageIcon icon) {
  tavlo::uiServices()->messageBox(text, kTunerTitle, tavlo::MessageButtons::Ok, icon);
}

tavlo::MessageAnswer askTuner(std::string_view text, tavlo::MessageButtons buttons,
                              tavlo::MessageIcon icon) {
  return tavlo::uiServices()->messageBox(text, kTunerTitle, buttons, icon);
}

}  // namespace tuner
