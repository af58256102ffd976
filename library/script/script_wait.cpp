// The loop of the script objects' waits on the GUI thread.
#include "library/script/script_wait.h"

#include <chrono>

#include "platform/event_pump.h"

namespace korrin {

void runScriptWait(ScriptWait& wait) {
  wait.start();
  while (!wait.poll())
    tavlo::pumpEventsFor(std::chrono::milliseconds(1));
  wait.finish();
}

}  // namespace korrin
