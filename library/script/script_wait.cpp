// The loop of the script objects' waits on the GUI thread.
#include "library/script/script_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace korrin {

void runScriptWait(ScriptWait& wait) {
  wait.start();
  if (!QCoreApplication::instance()) {
    while (!wait.poll())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wait.finish();
    return;
  }
  // Each pass runs the events that are ready, or waits for the next one; the tick bounds a pass
  // to a millisecond. So a wait sees a reply as soon as it has arrived, and polls at least once a
  // millisecond without one.
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(1);
  while (!wait.poll())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wait.finish();
}

}  // namespace korrin
