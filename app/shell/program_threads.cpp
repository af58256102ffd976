// The host hook, the object adopter and the run listener of program engines.
#include "app/shell/program_threads.h"

#include <pthread.h>

#include <thread>

#include "app/shell/shell_state.h"
#include "basic/interruption.h"
#include "basic/run_control.h"
#include "library/foundation/log.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "platform/member_table.h"
#include "platform/stepped_wait.h"

namespace tavlo::shell {
namespace {

// The deleter of a program's reference: carries the release of the library's reference to the
// GUI thread.
struct ReleaseOnGuiThread {
  std::shared_ptr<tavlo::Dispatch> kept;
  void operator()(tavlo::Dispatch*) {
    tavlo::postToGuiThread([object = std::move(kept)]() mutable { object.reset(); });
  }
};

// Between the steps of a wait on an interpreter thread: the engine's own sleep, which a stop, a
// pause or the end of the wait's polls ends at once, then the interruption check.
const tavlo::WaitingThreadHooks& interpreterHooks() {
  static const tavlo::WaitingThreadHooks hooks{
      [](std::chrono::microseconds pause) {
        if (basic::RunControl* control = basic::currentRunControl())
          control->sleepFor(pause);
        else
          std::this_thread::sleep_for(pause);
      },
      [] { basic::interruptionPoint(); },
      []() -> std::function<bool()> {
        basic::RunControl* control = basic::currentRunControl();
        if (!control) return {};
        return [control] { return control->stopRequested(); };
      },
      []() -> std::function<void()> {
        basic::RunControl* control = basic::currentRunControl();
        if (!control) return {};
        return [control] { control->wake(); };
      }};
  return hooks;
}

tavlo::CallKind callKindOf(const basic::HostCall& call) {
  if (call.kind() != basic::HostCallKind::Invoke || !call.target()) return tavlo::CallKind::Plain;
  const tavlo::MemberInfo* member = call.target()->classInfo().findCallable(call.member());
  return member ? member->callKind : tavlo::CallKind::Plain;
}

}  // namespace

void runProgramHostCall(const basic::HostCall& call) {
  switch (callKindOf(call)) {
    case tavlo::CallKind::Wait:
      // The member runs its steps from here, each carried to the GUI thread.
      call.run();
      return;
    case tavlo::CallKind::LongOperation:
      tavlo::runLongOperation([&] { call.run(); });
      return;
    case tavlo::CallKind::Plain:
      tavlo::callOnGuiThread([&] { call.run(); });
      return;
  }
}

std::shared_ptr<tavlo::Dispatch> adoptForProgram(std::shared_ptr<tavlo::Dispatch> object) {
  if (!object || std::get_deleter<ReleaseOnGuiThread>(object)) return object;
  tavlo::Dispatch* raw = object.get();
  return std::shared_ptr<tavlo::Dispatch>(raw, ReleaseOnGuiThread{std::move(object)});
}

ProgramThreadListener::ProgramThreadListener(int programNumber,
                                             std::shared_ptr<basic::EngineListener> next)
    : programNumber_(programNumber), next_(std::move(next)) {}

void ProgramThreadListener::begin() {
  const std::string number = std::to_string(programNumber_);
  ::pthread_setname_np(::pthread_self(), ("mmp-" + number).substr(0, 15).c_str());
  tavlo::setWaitingThreadHooks(&interpreterHooks());
  try {
    tavlo::callOnGuiThread([&] {
      shellLog(korrin::LogLevel::DEVELOPER,
               "Child program started on different thread [Thread=" + number + "]");
    });
  } catch (...) {
    // Calls are closed (shut-down): the program ends at its first call.
  }
  if (next_) next_->begin();
}

void ProgramThreadListener::end(const basic::RunResult& result) {
  tavlo::setWaitingThreadHooks(nullptr);
  if (next_) next_->end(result);
}

void ProgramThreadListener::paused() {
  if (next_) next_->paused();
}

void ProgramThreadListener::resumed() {
  if (next_) next_->resumed();
}

void ProgramThreadListener::output(std::string_view line) {
  if (next_) next_->output(line);
}

void ProgramThreadListener::changed() {
  if (next_) next_->changed();
}

void connectProgramEngine(basic::Engine& engine, int programNumber,
                          std::shared_ptr<basic::EngineListener> windowListener) {
  tavlo::prepareGuiThreadCalls();
  engine.setHostCallHook(runProgramHostCall);
  engine.setObjectAdopter(adoptForProgram);
  engine.setListener(
      std::make_shared<ProgramThreadListener>(programNumber, std::move(windowListener)));
}

}  // namespace tavlo::shell
