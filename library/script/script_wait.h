// Waits of the script objects as steps: a start step, a poll step and a finish step, each a
// short call on the GUI thread where the objects live. Between two polls the GUI thread's events
// run (socket data, timers, calls of other programs), so one caller's wait never holds another's.
#pragma once

namespace korrin {

class ScriptWait {
 public:
  virtual ~ScriptWait() = default;
  // Once, before the first poll.
  virtual void start() {}
  // One poll: true when the wait is over (the object keeps its result); an exception ends the
  // wait with that error.
  virtual bool poll() = 0;
  // Once, after the poll that ended the wait (not after an error).
  virtual void finish() {}
};

// Runs the wait's steps on the calling thread, letting the thread's events run between polls:
// a poll follows every pass of events, and at least one comes each millisecond.
void runScriptWait(ScriptWait& wait);

}  // namespace korrin
