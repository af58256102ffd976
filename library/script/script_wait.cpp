// The loop of the script objects' waits.
#include "library/script/script_wait.h"

#include <chrono>

#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"

namespace korrin {

void runScriptWait(tavlo::SteppedWait& wait) {
  if (!tavlo::onGuiThread()) {
    tavlo::runSteppedWait(wait);
    return;
  }
  // A poll after every pass of events: polls that only look at what arrived cost little, and
  // those that ask a device pace themselves.
  wait.start();
  while (!wait.poll())
    tavlo::pumpNextEvents(std::chrono::milliseconds(1));
  wait.finish();
}

}  // namespace korrin
