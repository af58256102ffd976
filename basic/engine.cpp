// The engine's control surface: program text, registrations and runs on the engine's thread.
#include "basic/engine.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "basic/compile_error.h"
#include "basic/compiler.h"
#include "basic/interp.h"
#include "basic/parser.h"
#include "basic/text_encoding.h"

namespace tavlo::basic {

// A thread with a stack large enough for deep recursion of programs (the interpreter walks
// its trees on the machine stack).
class WorkerThread {
 public:
  explicit WorkerThread(std::function<void()> body) : body_(std::move(body)) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    const int rc = pthread_create(&thread_, &attr, &WorkerThread::entry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_create");
  }
  ~WorkerThread() { pthread_join(thread_, nullptr); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

 private:
  static constexpr size_t kStackSize = size_t{256} << 20;
  static void* entry(void* self) {
    static_cast<WorkerThread*>(self)->body_();
    return nullptr;
  }
  std::function<void()> body_;
  pthread_t thread_{};
};

// What one run needs, taken when it starts.
struct RunPlan {
  std::unique_ptr<Program> program;
  RunServices services;
  std::shared_ptr<EngineListener> listener;
};

namespace {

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

}  // namespace

Engine::Engine() = default;

Engine::~Engine() {
  stop();
  thread_.reset();
}

bool Engine::loadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "Cannot read '" + path + "'";
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    source_ = decodeText(bytes);
    fileName_ = path;
    modified_ = false;
  }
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

void Engine::setListener(std::shared_ptr<EngineListener> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

std::shared_ptr<EngineListener> Engine::listener() const {
  std::lock_guard lock(mutex_);
  return listener_;
}

void Engine::notifyChanged() {
  if (auto l = listener()) l->changed();
}

std::optional<RunResult> Engine::check() const {
  const std::string text = source();
  try {
    const ast::Module module = parseModule(text, registeredFirstNames());
    CompileOptions options;
    options.registry = &registry_;
    compileProgram(module, options);
  } catch (const CompileError& e) {
    return compileErrorResult(e);
  }
  return std::nullopt;
}

std::function<bool(std::string_view)> Engine::registeredFirstNames() const {
  return [this](std::string_view first) { return registry_.hasPrefixName(first); };
}

void Engine::joinFinished() {
  // The previous run's thread has ended (running_ is false); collect it.
  thread_.reset();
}

bool Engine::start() {
  std::unique_lock lock(mutex_);
  if (running_) return false;
  lock.unlock();
  joinFinished();
  lock.lock();
  auto plan = std::make_shared<RunPlan>();
  const std::string programName = titleOf(fileName_);
  try {
    const ast::Module module = parseModule(source_, registeredFirstNames());
    CompileOptions options;
    options.registry = &registry_;
    options.programName = programName;
    plan->program = compileProgram(module, options);
  } catch (const CompileError& e) {
    lastResult_ = compileErrorResult(e);
    return false;
  }
  plan->listener = listener_;
  plan->services.hook = hook_;
  plan->services.registry = &registry_;
  plan->services.control = &control_;
  plan->services.workingFolder = workingFolder_;
  plan->services.programName = programName;
  if (plan->listener) {
    std::weak_ptr<EngineListener> weak = plan->listener;
    plan->services.output = [weak](std::string_view line) {
      if (auto l = weak.lock()) l->output(line);
    };
  }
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
  running_ = true;
  endDelivered_ = false;
  lastResult_ = RunResult();
  lock.unlock();
  thread_ = std::make_unique<WorkerThread>([this, plan] { runThread(plan); });
  if (plan->listener) plan->listener->changed();
  return true;
}

void Engine::runThread(std::shared_ptr<RunPlan> plan) {
  setCurrentRunControl(&control_);
  RunResult result;
  try {
    if (plan->listener) plan->listener->begin();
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
    std::lock_guard lock(mutex_);
    running_ = false;
    lastResult_ = result;
  }
  if (plan->listener) {
    plan->listener->end(result);
    plan->listener->changed();
  }
  {
    std::lock_guard lock(mutex_);
    endDelivered_ = true;
  }
  finished_.notify_all();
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
  return finished_.wait_for(lock, timeout, [this] { return !running_ && endDelivered_; });
}

RunResult Engine::lastResult() const {
  std::lock_guard lock(mutex_);
  return lastResult_;
}

int Engine::shutdown() const {
  return running() ? -1 : 0;
}

bool Engine::disconnect() {
  if (running()) return false;
  registry_.clear();
  std::lock_guard lock(mutex_);
  hook_ = nullptr;
  return true;
}

}  // namespace tavlo::basic
