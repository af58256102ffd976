// The Basic engine as a program window uses it: one program's text and file, its registered
// objects and types, and its runs. A run executes Sub Main on a thread of the engine's own;
// the host reaches registered objects only through its call hook, hears of the run through a
// listener, and stops or pauses it with flags the interpreter reads between statements, so the
// host never waits for the interpreter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/extension_registry.h"
#include "basic/host_call.h"
#include "basic/run_control.h"
#include "platform/dispatch.h"

namespace tavlo::basic {

// How a run ended, or why it could not start.
struct RunResult {
  enum class Outcome { None, Completed, Stopped, RuntimeError, CompileError };
  Outcome outcome = Outcome::None;
  int line = 0;    // where the error is (0 when unknown)
  int column = 0;  // compile errors only
  int number = 0;  // run-time error number
  std::string description;
  std::string source;
};

// Events of the engine. begin, end, paused, resumed and output come on the interpreter thread
// (begin before the program's first statement, so before its first host call); changed comes
// on the thread that changed the state.
class EngineListener {
 public:
  virtual ~EngineListener() = default;
  virtual void begin() {}
  virtual void end(const RunResult&) {}
  virtual void paused() {}
  virtual void resumed() {}
  // One line of Debug.Print output, without its line end.
  virtual void output(std::string_view) {}
  // The caption, the modified state or the run state changed.
  virtual void changed() {}
};

struct EngineFont {
  std::string name;
  double size = 0;
};

// Limits that keep a hostile program from taking the host down.
struct EngineLimits {
  size_t maxProgramBytes = size_t{8} << 20;   // a longer program text is a compile error
  size_t maxStringBytes = size_t{256} << 20;  // a longer text built at run time: error 14
  size_t stackBytes = size_t{256} << 20;      // the threads that compile and run programs
  size_t maxFileBytes = size_t{64} << 20;     // a longer program file is not read
};

class Engine {
 public:
  Engine();
  // Stops a running program and waits for its thread. A host whose hook carries calls to its
  // own thread stops the program and lets that thread run its events until the run has ended
  // (wait while pumping events) before destroying the engine there; otherwise a call the
  // program is making at that moment would wait for a thread that waits for the program.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Program text and file.
  // Reads the file (UTF-8, or Windows-1252 when not valid UTF-8); false with the reason when it
  // cannot be read, is no regular file (a device, a pipe or a folder) or is longer than the
  // limits' maxFileBytes.
  bool loadFile(const std::string& path, std::string* error = nullptr);
  // Replaces the text, as an edit does: the program counts as modified.
  void setSource(std::string text);
  std::string source() const;
  std::string fileName() const;
  bool modified() const;
  void setModified(bool modified);
  // The caption: the base caption, the file's name, "*" when modified and the run state.
  std::string caption() const;
  void setCaption(std::string base);
  EngineFont font() const;
  void setFont(EngineFont font);
  std::string defaultMacroName() const;
  void setDefaultMacroName(std::string name);
  // Folder where relative file names of Open, Dir and Kill start (default: the current one).
  void setWorkingFolder(std::string folder);
  // The limits of later compiles and runs.
  void setLimits(const EngineLimits& limits);
  EngineLimits limits() const;

  // ---- Registrations (any thread, also while a program runs).
  // "-name." or ".name." binds a dotted name to an object; "~" registers the object's class as
  // a type. False when refused (see ExtensionRegistry::add).
  bool addExtension(std::string_view prefix, std::shared_ptr<Dispatch> object);
  const ExtensionRegistry& extensions() const { return registry_; }

  // ---- Host wiring (set before start; a run keeps what it started with).
  void setHostCallHook(HostCallHook hook);
  void setObjectAdopter(ObjectAdopter adopter);
  void setListener(std::shared_ptr<EngineListener> listener);

  // ---- Runs.
  // Compiles without running, on a thread of the engine's (the caller's stack is never used):
  // the compile error, if any. The program text's length limit bounds how long it takes.
  std::optional<RunResult> check() const;
  // Compiles and starts Sub Main on the engine's thread. False when a program runs already
  // (also while the end event of the last run is being delivered), when the text does not
  // compile or the thread cannot be started (lastResult then says why). Returns once the
  // program has compiled.
  bool start();
  // Requests: honoured between statements and at interruption points of host code.
  void stop();
  void pause(bool pause);
  // True from a successful start() until the end event of the run has been delivered.
  bool running() const;
  bool paused() const;
  // The line of the Stop statement the program is paused at; 0 when it is not paused by one.
  int stopLine() const;
  // Waits at most the time-out for the run to end (tests, batch runs, shutting down).
  bool wait(std::chrono::milliseconds timeout);
  RunResult lastResult() const;

  // ---- Closing, as a program window asks.
  // -1 while a program runs, else 0.
  int shutdown() const;
  // False while a program runs; otherwise drops every registration and the hook.
  bool disconnect();

 private:
  void runThread(std::shared_ptr<struct RunPlan> plan);
  void notifyChanged();
  std::shared_ptr<EngineListener> listener() const;
  void retireFinished();
  std::function<bool(std::string_view)> registeredFirstNames() const;
  std::unique_ptr<struct Program> compile(const std::string& text,
                                          const std::string& programName) const;

  mutable std::mutex mutex_;
  std::string source_;
  std::string fileName_;
  std::string baseCaption_ = "Basic";
  bool modified_ = false;
  EngineFont font_;
  std::string defaultMacroName_;
  std::string workingFolder_;
  HostCallHook hook_;
  ObjectAdopter adopter_;
  std::shared_ptr<EngineListener> listener_;
  ExtensionRegistry registry_;
  RunControl control_;
  EngineLimits limits_;
  RunResult lastResult_;
  bool running_ = false;
  std::condition_variable finished_;
  std::mutex startMutex_;
  // The thread of the latest run, and those of earlier runs not yet joined.
  std::shared_ptr<class RunThread> current_;
  std::vector<std::shared_ptr<class RunThread>> retired_;
};

}  // namespace tavlo::basic
