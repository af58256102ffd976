// How multi-motor programs reach the library. Each program runs on its Basic interpreter's
// thread while the library and the windows stay on the GUI thread: the engine's host hook
// carries every call there by the member's call kind (a plain call whole; a wait as steps run
// from the program's thread; a long operation through the gate), the object adopter makes the
// last release of every library object a program held happen on the GUI thread, and the run
// listener names the interpreter thread "mmp-" and the program number, gives it the waiting
// hooks (a pause that a stop ends at once, the interruption check) and logs the child line.
#pragma once

#include <memory>
#include <string>

#include "basic/engine.h"
#include "basic/host_call.h"

namespace tavlo::shell {

// Runs one host call of a program where it belongs.
void runProgramHostCall(const basic::HostCall& call);
// The reference a program keeps of a library object: the same object, released on the GUI
// thread when the program drops the last reference.
std::shared_ptr<tavlo::Dispatch> adoptForProgram(std::shared_ptr<tavlo::Dispatch> object);

// The events of a program's runs: on the interpreter thread, before the first statement of each
// run, names the thread, installs the waiting hooks and logs "Child program started on different
// thread [Thread=<number>]" (DEVELOPER); removes the hooks at the run's end. Every event is then
// passed on to the program window's own listener.
class ProgramThreadListener : public basic::EngineListener {
 public:
  ProgramThreadListener(int programNumber, std::shared_ptr<basic::EngineListener> next);

  void begin() override;
  void end(const basic::RunResult& result) override;
  void paused() override;
  void resumed() override;
  void output(std::string_view line) override;
  void changed() override;

 private:
  int programNumber_;
  std::shared_ptr<basic::EngineListener> next_;
};

// Wires a program window's engine for program threads: the host hook, the object adopter and a
// ProgramThreadListener in front of the window's own listener (which may be null).
void connectProgramEngine(basic::Engine& engine, int programNumber,
                          std::shared_ptr<basic::EngineListener> windowListener);

}  // namespace tavlo::shell
