// The motion sound through the platform's UI services.
#include "library/motorlink/motion_sound.h"

#include "library/foundation/library_links.h"
#include "platform/ui_services.h"

namespace korrin {

void playMotionSound() {
  tavlo::uiServices()->playSoundLooping(libraryFolders().data + "/tavlo.wav");
}

void stopMotionSound() {
  tavlo::uiServices()->stopSound();
}

}  // namespace korrin
