// The engine's control surface: program text, registrations and runs on the engine's thread.
#include "basic/engine.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "basic/compile_error.h"
#include "basic/compiler.h"
#include "basic/interp.h"
#include "basic/parser.h"
#include "basic/text_encoding.h"
#include "basic/worker_thread.h"
#include "platform/automation_error.h"
#include "platform/whole_file.h"

namespace tavlo::basic {

// What one run needs, taken when it starts.
struct RunPlan {
  // start() copies the text here under the engine's lock, so a setSource() or loadFile() made
  // while the program compiles or runs changes the engine's text but not what this run executes.
  std::string source;
  // Filled on the run's own thread. It stays null when compiling throws, and that null is what
  // tells the thread to end without waiting for a release.
  std::unique_ptr<Program> program;
  RunServices services;
  std::shared_ptr<EngineListener> listener;
};

// The thread of one run: compiled there, then held until start() has committed the run.
class RunThread {
 public:
  // compiled() moves Compiling to Compiled or Failed; release() then moves Compiled to Go or
  // Cancel. After Failed nobody calls release(), so a thread in that state must not wait for one.
  enum class State { Compiling, Compiled, Failed, Go, Cancel };

  // Compile step's outcome, told to start().
  void compiled(std::optional<RunResult> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    state_ = failure_ ? State::Failed : State::Compiled;
    changed_.notify_all();
  }
  std::optional<RunResult> waitCompiled() {
    std::unique_lock lock(mutex_);
    // Testing for "no longer Compiling" lets both outcomes end the wait, and makes it return at
    // once when the thread reported before start() got here.
    changed_.wait(lock, [this] { return state_ != State::Compiling; });
    return failure_;
  }
  // start() lets the run go on, or calls it off.
  void release(bool go) {
    std::lock_guard lock(mutex_);
    state_ = go ? State::Go : State::Cancel;
    changed_.notify_all();
  }
  bool waitReleased() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ == State::Go || state_ == State::Cancel; });
    return state_ == State::Go;
  }

  // Resetting this waits for the thread to end, so it is done by start() or the engine's
  // destructor and not by the thread itself.
  std::unique_ptr<WorkerThread> thread;
  std::atomic<bool> done{false};  // set as the thread's last step

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Compiling;
  std::optional<RunResult> failure_;
};

namespace {

// The file name without folder and last extension: "/demo/report.bas" gives "report". A path that
// ends in a slash has an empty stem, so it falls back to "Basic" just as an empty path does.
std::string titleOf(const std::string& fileName) {
  if (fileName.empty()) return "Basic";
  std::string name = std::filesystem::path(fileName).stem().string();
  return name.empty() ? "Basic" : name;
}

RunResult compileErrorResult(const CompileError& e) {
  RunResult r;
  r.outcome = RunResult::Outcome::CompileError;
  r.line = e.line();
  r.column = e.column();
  r.description = e.what();
  return r;
}

// Stands for failures other than a CompileError, whether the thread could not be created or
// compiling ran out of memory. Line and column stay 0 because no place in the text is to blame.
RunResult startFailureResult(const std::exception& e) {
  RunResult r;
  r.outcome = RunResult::Outcome::RuntimeError;
  r.number = ErrorNumber::OutOfMemory;
  r.description = std::string("The program could not be started: ") + e.what();
  return r;
}

}  // namespace

Engine::Engine() = default;

Engine::~Engine() {
  stop();
  // The threads are taken out under the lock but waited for outside it: a run that is ending needs
  // mutex_ to store its result and clear running_, so waiting with the lock held would deadlock.
  std::vector<std::shared_ptr<RunThread>> threads;
  {
    std::lock_guard lock(mutex_);
    threads = std::move(retired_);
    if (current_) threads.push_back(std::move(current_));
  }
  for (auto& t : threads)
    t->thread.reset();
}

void Engine::setLimits(const EngineLimits& limits) {
  std::lock_guard lock(mutex_);
  limits_ = limits;
}

EngineLimits Engine::limits() const {
  std::lock_guard lock(mutex_);
  return limits_;
}

bool Engine::loadFile(const std::string& path, std::string* error) {
  // Read once, so that the refusal text names the same limit the read was made with, even if
  // setLimits() is called in between.
  const uint64_t limit = limits().maxFileBytes;
  WholeFileRead read = readRegularFile(path, limit);
  if (read.problem == WholeFileProblem::System) {
    if (error) *error = "Cannot open '" + path + "': " + std::strerror(read.error);
    return false;
  }
  if (!read.ok()) {
    if (error) *error = refusalText(path, read, limit);
    return false;
  }
  const std::string bytes = std::move(read.bytes);
  {
    // The failure returns lie above, so a file that cannot be read leaves the old text, name and
    // modified flag as they were. The three change together under one lock.
    std::lock_guard lock(mutex_);
    source_ = decodeText(bytes);
    fileName_ = path;
    modified_ = false;
  }
  // Called after the lock is released, because a listener that asks for caption() or source() in
  // its handler locks mutex_ again, and that mutex is not recursive.
  notifyChanged();
  return true;
}

void Engine::setSource(std::string text) {
  {
    std::lock_guard lock(mutex_);
    source_ = std::move(text);
    modified_ = true;
  }
  notifyChanged();
}

std::string Engine::source() const {
  std::lock_guard lock(mutex_);
  return source_;
}

std::string Engine::fileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

bool Engine::modified() const {
  std::lock_guard lock(mutex_);
  return modified_;
}

void Engine::setModified(bool modified) {
  {
    std::lock_guard lock(mutex_);
    modified_ = modified;
  }
  notifyChanged();
}

// With base "Basic", file "/demo/report.bas", unsaved edits and a run in progress this gives
// "Basic - report.bas * [running]".
std::string Engine::caption() const {
  std::lock_guard lock(mutex_);
  std::string text = baseCaption_;
  if (!fileName_.empty()) text += " - " + std::filesystem::path(fileName_).filename().string();
  if (modified_) text += " *";
  if (running_) text += control_.paused() ? " [paused]" : " [running]";
  return text;
}

void Engine::setCaption(std::string base) {
  {
    std::lock_guard lock(mutex_);
    baseCaption_ = std::move(base);
  }
  notifyChanged();
}

EngineFont Engine::font() const {
  std::lock_guard lock(mutex_);
  return font_;
}

void Engine::setFont(EngineFont font) {
  std::lock_guard lock(mutex_);
  font_ = std::move(font);
}

std::string Engine::defaultMacroName() const {
  std::lock_guard lock(mutex_);
  return defaultMacroName_;
}

void Engine::setDefaultMacroName(std::string name) {
  std::lock_guard lock(mutex_);
  defaultMacroName_ = std::move(name);
}

void Engine::setWorkingFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  workingFolder_ = std::move(folder);
}

bool Engine::addExtension(std::string_view prefix, std::shared_ptr<Dispatch> object) {
  return registry_.add(prefix, std::move(object));
}

void Engine::setHostCallHook(HostCallHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void Engine::setObjectAdopter(ObjectAdopter adopter) {
  std::lock_guard lock(mutex_);
  adopter_ = std::move(adopter);
}

void Engine::setListener(std::shared_ptr<EngineListener> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

std::shared_ptr<EngineListener> Engine::listener() const {
  std::lock_guard lock(mutex_);
  return listener_;
}

void Engine::notifyChanged() {
  // listener() hands out its own shared reference, so the object outlives this call even if
  // another thread replaces the listener meanwhile.
  if (auto l = listener()) l->changed();
}

std::unique_ptr<Program> Engine::compile(const std::string& text,
                                         const std::string& programName) const {
  const EngineLimits limits = this->limits();
  // Checked before parsing, so an oversized text costs no parse. A text of exactly maxProgramBytes
  // still passes.
  if (text.size() > limits.maxProgramBytes) {
    throw CompileError(
        1, 1,
        "Program text too large: more than " + std::to_string(limits.maxProgramBytes) + " bytes");
  }
  const ast::Module module = parseModule(text, registeredFirstNames());
  CompileOptions options;
  options.registry = &registry_;
  options.programName = programName;
  return compileProgram(module, options);
}

std::optional<RunResult> Engine::check() const {
  const std::string text = source();
  const std::string programName = titleOf(fileName());
  std::optional<RunResult> result;
  // The lambda writes to result and reads the locals by reference, which works because runAndWait
  // returns after the lambda has finished. Compile errors are caught on the worker; the outer
  // catch turns other failures into a start failure.
  try {
    // On a large-stack thread of its own, never on the caller's (GUI) stack.
    WorkerThread::runAndWait(
        [&] {
          try {
            compile(text, programName);
          } catch (const CompileError& e) {
            result = compileErrorResult(e);
          }
        },
        limits().stackBytes);
  } catch (const std::exception& e) {
    result = startFailureResult(e);
  }
  return result;
}

std::function<bool(std::string_view)> Engine::registeredFirstNames() const {
  // The returned function refers to this engine, so it must not outlive it. compile() uses it up
  // while parsing.
  return [this](std::string_view first) { return registry_.hasPrefixName(first); };
}

void Engine::retireFinished() {
  // Threads of runs that have ended are joined once they have left their last step; one still
  // delivering its last event stays retired until the next start or the engine's end.
  std::vector<std::shared_ptr<RunThread>> ended;
  {
    std::lock_guard lock(mutex_);
    // The latest run joins the retired ones whether or not its thread has ended; the loop below
    // then picks out those that are done.
    if (current_) retired_.push_back(std::move(current_));
    for (auto it = retired_.begin(); it != retired_.end();) {
      if ((*it)->done.load()) {
        ended.push_back(std::move(*it));
        it = retired_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : ended)
    t->thread.reset();
}

bool Engine::start() {
  // One start at a time; the engine's state is not held while the program compiles.
  std::lock_guard starting(startMutex_);
  auto plan = std::make_shared<RunPlan>();
  EngineLimits limits;
  {
    std::lock_guard lock(mutex_);
    // This refusal leaves lastResult_ alone, since the run in progress will write its own result
    // there.
    if (running_) return false;
    plan->source = source_;
    plan->listener = listener_;
    plan->services.hook = hook_;
    plan->services.adopt = adopter_;
    plan->services.workingFolder = workingFolder_;
    plan->services.programName = titleOf(fileName_);
    limits = limits_;
  }
  retireFinished();
  plan->services.registry = &registry_;
  plan->services.control = &control_;
  plan->services.maxStringBytes = limits.maxStringBytes;
  if (plan->listener) {
    std::weak_ptr<EngineListener> weak = plan->listener;
    plan->services.output = [weak](std::string_view line) {
      if (auto l = weak.lock()) l->output(line);
    };
  }
  auto run = std::make_shared<RunThread>();
  try {
    // The run's own thread compiles the program (on its large stack), tells the outcome and
    // waits until the run is committed here: no state says "running" before the thread exists.
    run->thread = std::make_unique<WorkerThread>(
        [this, plan, run] {
          try {
            plan->program = compile(plan->source, plan->services.programName);
            run->compiled(std::nullopt);
          } catch (const CompileError& e) {
            run->compiled(compileErrorResult(e));
          } catch (const std::exception& e) {
            run->compiled(startFailureResult(e));
          }
          // A failed compile leaves the program null and skips the wait, which would otherwise
          // last forever because start() releases successful compiles only.
          if (plan->program && run->waitReleased()) runThread(plan);
          plan->program.reset();
          run->done.store(true);
        },
        limits.stackBytes);
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    lastResult_ = startFailureResult(e);
    return false;
  }
  if (std::optional<RunResult> failure = run->waitCompiled()) {
    run->thread.reset();  // the thread ends by itself after a failed compile
    std::lock_guard lock(mutex_);
    lastResult_ = std::move(*failure);
    return false;
  }
  // The control and its callbacks are set while the new thread is still held in waitReleased(), so
  // the interpreter cannot see them half changed.
  control_.reset();
  control_.onPause = [listener = plan->listener] {
    if (listener) {
      listener->paused();
      listener->changed();
    }
  };
  control_.onResume = [listener = plan->listener] {
    if (listener) {
      listener->resumed();
      listener->changed();
    }
  };
  {
    // running_ must be set before the release below. A very short program could otherwise finish
    // and clear the flag first, and the engine would then count as running for good.
    std::lock_guard lock(mutex_);
    running_ = true;
    lastResult_ = RunResult();
    current_ = run;
  }
  run->release(true);
  // Comes on the caller's thread with no order against the run's own events; a short program may
  // already have delivered its end by now.
  if (plan->listener) plan->listener->changed();
  return true;
}

void Engine::runThread(std::shared_ptr<RunPlan> plan) {
  setCurrentRunControl(&control_);
  RunResult result;
  try {
    if (plan->listener) plan->listener->begin();
    // Declared inside the outer try block, so the interpreter and its values are destroyed when
    // that block is left, ahead of the program reset further down.
    Interp interp(*plan->program, plan->services);
    try {
      const std::optional<RunFailure> failure = interp.run();
      if (failure) {
        result.outcome = RunResult::Outcome::RuntimeError;
        result.line = failure->line;
        result.number = failure->number;
        result.description = failure->description;
        result.source = failure->source;
      } else {
        result.outcome = RunResult::Outcome::Completed;
      }
    } catch (const StopSignal&) {
      // A stop leaves run() as an exception, so the files the program had open are closed here,
      // before the end event is sent.
      interp.files().closeAll();
      result.outcome = RunResult::Outcome::Stopped;
    }
  } catch (const std::exception& e) {
    result.outcome = RunResult::Outcome::RuntimeError;
    result.number = 51;
    result.description = std::string("Internal error: ") + e.what();
  }
  // The program's values go before the program text they refer to.
  plan->program.reset();
  setCurrentRunControl(nullptr);
  {
    // Stored before the end event goes out, so a handler that calls lastResult() gets this run's
    // outcome.
    std::lock_guard lock(mutex_);
    lastResult_ = result;
  }
  // The run counts as running until its end event has been delivered: a start() meanwhile
  // (from the handler, or from a thread the handler waits for) is refused, never joins this
  // thread.
  if (plan->listener) plan->listener->end(result);
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  // Wakes wait(), which then checks running_ itself. A waiter can therefore return before the last
  // changed() call below has been delivered.
  finished_.notify_all();
  if (plan->listener) plan->listener->changed();
}

void Engine::stop() {
  control_.requestStop();
}

void Engine::pause(bool pause) {
  control_.requestPause(pause);
}

bool Engine::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool Engine::paused() const {
  return running() && control_.paused();
}

int Engine::stopLine() const {
  return paused() ? control_.stopLine() : 0;
}

bool Engine::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Returns true at once when no program runs, and false when the time-out passes with the run
  // still going.
  return finished_.wait_for(lock, timeout, [this] { return !running_; });
}

RunResult Engine::lastResult() const {
  std::lock_guard lock(mutex_);
  return lastResult_;
}

int Engine::shutdown() const {
  return running() ? -1 : 0;
}

bool Engine::disconnect() {
  // The listener is kept: what goes is the registrations, the call hook and the object adopter.
  if (running()) return false;
  registry_.clear();
  std::lock_guard lock(mutex_);
  hook_ = nullptr;
  adopter_ = nullptr;
  return true;
}

}  // namespace tavlo::basic
