// Stand-ins for the program-thread tests: a library object that records where and how programs
// call it (plain calls, a wait on a named condition, a long operation that yields), stand-ins of
// the multi-motor and single-motor program windows with a real Basic engine, and the GUI
// thread's main loop (testsupport/main_loop.h).
#pragma once

#include <pthread.h>

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/program_windows.h"
#include "app/shell/threaded_window.h"
#include "basic/engine.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "platform/member_table.h"
#include "platform/stepped_wait.h"
#include "testsupport/main_loop.h"

namespace tavlo::testing {

using namespace std::chrono_literals;

// An object a program makes: records the thread of its end.
class Made : public Dispatch {
 public:
  explicit Made(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
  ~Made() override { onEnd_(); }
  const ClassInfo& classInfo() const override {
    static const ClassInfo info = ClassBuilder<Made>("Made").build();
    return info;
  }

 private:
  std::function<void()> onEnd_;
};

// The library stand-in, registered as "probe." in every program.
class Probe : public Dispatch {
 public:
  // Plain calls.
  std::string where() {
    record(onGuiThread() ? "gui" : "other");
    return onGuiThread() ? "gui" : "other";
  }
  void note(const std::string& text) { record(text); }
  void fail() { throw AutomationError(1001, "Probe failure", "ProbeSource", 77, "probe.chm"); }
  std::shared_ptr<Dispatch> make() {
    auto made = std::make_shared<Made>([this] {
      std::lock_guard lock(mutex_);
      madeEndedOnGui_ = onGuiThread();
      madeEnded_ = true;
    });
    lastMade_ = made;
    return made;
  }
  bool same(const std::shared_ptr<Dispatch>& object) {
    return object && object.get() == lastMade_.lock().get();
  }
  int32_t count() { return ++calls_; }

  // A wait on a named condition: returns when the test sets the condition.
  void waitFor(const std::string& name) {
    FunctionWait wait(
        [this, name] {
          std::lock_guard lock(mutex_);
          return conditions_.count(name) > 0;
        },
        [this, name] {
          std::lock_guard lock(mutex_);
          waiting_.insert(name);
        },
        [this, name] {
          std::lock_guard lock(mutex_);
          waiting_.erase(name);
          returns_.push_back(name);
          returnedWhileNested_[name] = eventPumpDepth() > 0 || longOperationRunning();
        });
    try {
      runSteppedWait(wait);
    } catch (...) {
      callOnGuiThread([&] {
        std::lock_guard lock(mutex_);
        waiting_.erase(name);
      });
      throw;
    }
  }

  // A long operation that yields for the time given, or until the test ends it; refused (8) when
  // one runs already.
  void operate(const std::string& name, int32_t milliseconds) {
    {
      std::lock_guard lock(mutex_);
      if (operating_) throw AutomationError(8, "A run is in progress.");
      operating_ = true;
      endOperation_ = false;
      record(name + " start");
    }
    pumpEventsUntil(MonotonicClock::now() + std::chrono::milliseconds(milliseconds),
                    [this] { return endOperation_.load(); });
    std::lock_guard lock(mutex_);
    operating_ = false;
    record(name + " end");
  }

  // Test side.
  void endOperation() { endOperation_ = true; }
  void setCondition(const std::string& name) {
    std::lock_guard lock(mutex_);
    conditions_.insert(name);
  }
  bool isWaiting(const std::string& name) {
    std::lock_guard lock(mutex_);
    return waiting_.count(name) > 0;
  }
  std::vector<std::string> returns() {
    std::lock_guard lock(mutex_);
    return returns_;
  }
  bool returnedWhileNested(const std::string& name) {
    std::lock_guard lock(mutex_);
    return returnedWhileNested_[name];
  }
  std::vector<std::string> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  bool has(const std::string& text) {
    std::lock_guard lock(mutex_);
    return std::find(records_.begin(), records_.end(), text) != records_.end();
  }
  bool madeEnded() {
    std::lock_guard lock(mutex_);
    return madeEnded_;
  }
  bool madeEndedOnGui() {
    std::lock_guard lock(mutex_);
    return madeEndedOnGui_;
  }
  bool operating() {
    std::lock_guard lock(mutex_);
    return operating_;
  }

  const ClassInfo& classInfo() const override {
    using P = Probe;
    static const ClassInfo info = ClassBuilder<P>("Probe")
                                      .method("where", &P::where)
                                      .method("note", &P::note, {{"text"}})
                                      .method("fail", &P::fail)
                                      .method("make", &P::make)
                                      .method("same", &P::same, {{"object"}})
                                      .method("count", &P::count)
                                      .method("waitFor", &P::waitFor, {{"name"}})
                                      .method("operate", &P::operate, {{"name"}, {"ms"}})
                                      .callKind("waitFor", CallKind::Wait)
                                      .callKind("operate", CallKind::LongOperation)
                                      .build();
    return info;
  }

 private:
  void record(const std::string& text) {
    std::lock_guard lock(recordMutex_);
    records_.push_back(text);
  }

  std::recursive_mutex mutex_;
  std::mutex recordMutex_;
  std::vector<std::string> records_;
  std::set<std::string> conditions_;
  std::set<std::string> waiting_;
  std::vector<std::string> returns_;
  std::map<std::string, bool> returnedWhileNested_;
  std::weak_ptr<Dispatch> lastMade_;
  bool madeEnded_ = false;
  bool madeEndedOnGui_ = false;
  bool operating_ = false;
  std::atomic<bool> endOperation_{false};
  int32_t calls_ = 0;
};

// The events of one program window's engine, as its listener sees them.
class RecordingListener : public basic::EngineListener {
 public:
  void begin() override {
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    std::lock_guard lock(mutex);
    threadNames.emplace_back(name);
    ++begins;
  }
  void end(const basic::RunResult& result) override {
    std::lock_guard lock(mutex);
    results.push_back(result);
  }
  std::mutex mutex;
  int begins = 0;
  std::vector<std::string> threadNames;
  std::vector<basic::RunResult> results;
};

// The multi-motor program window stand-in: the program text comes from a table by file name;
// the probe is registered as "probe.", and the objects of `extensions` under their prefixes.
class StandInProgramWindow : public QWidget, public shell::MultiMotorProgramWindow {
 public:
  StandInProgramWindow(std::shared_ptr<Probe> probe, std::map<std::string, std::string> sources)
      : probe_(std::move(probe)), sources_(std::move(sources)) {
    setObjectName("frmMultiMotorProgramming");
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(200);
    QObject::connect(&startTimer_, &QTimer::timeout, [this] { engine_.start(); });
  }
  ~StandInProgramWindow() override {
    // The engine goes only after its run has ended, with events flowing meanwhile.
    engine_.stop();
    pumpEventsUntil(MonotonicClock::now() + 10s, [this] { return !engine_.running(); });
  }

  QWidget& widget() override { return *this; }
  void init(const std::string& fileName, bool run) override {
    engine_.setSource(sources_[fileName]);
    engine_.addExtension("-probe.", probe_);
    for (const auto& [prefix, object] : extensions)
      engine_.addExtension(prefix, object);
    if (run) RunProgram();
  }
  void RunProgram() override {
    ++runRequests;
    startTimer_.start();
  }
  void addExtension(const std::shared_ptr<korrin::DataSet>&,
                    const std::shared_ptr<korrin::NodePath>&,
                    const std::shared_ptr<korrin::Node>&) override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
  basic::Engine& engine() override { return engine_; }
  std::shared_ptr<basic::EngineListener> engineListener() override { return listener; }
  void setThreadedWindow(std::shared_ptr<shell::ThreadedWindow> owner) override { owner_ = owner; }
  std::shared_ptr<shell::ThreadedWindow> threadedWindow() const override { return owner_; }
  void setCaptionSuffix(const std::string& suffix) override { suffix_ = suffix; }
  std::string captionSuffix() const override { return suffix_; }

  int runRequests = 0;
  int refreshes = 0;
  std::function<void()> onRefresh;
  // Further objects registered with the engine, by prefix (such as "-tavlo.").
  std::map<std::string, std::shared_ptr<Dispatch>> extensions;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();

 protected:
  // Refused while the program runs; 100 ms later the window closes if the program has ended.
  void closeEvent(QCloseEvent* event) override {
    if (engine_.running()) {
      event->ignore();
      QTimer::singleShot(100, this, [this] {
        if (!engine_.running()) close();
      });
      return;
    }
    event->accept();
    if (auto owner = std::exchange(owner_, nullptr)) owner->releaseWindow();
    deleteLater();
  }

 private:
  std::shared_ptr<Probe> probe_;
  std::map<std::string, std::string> sources_;
  basic::Engine engine_;
  QTimer startTimer_;
  std::shared_ptr<shell::ThreadedWindow> owner_;
  std::string suffix_;
};

// The single-motor program window stand-in.
class StandInSingleMotorWindow : public QWidget, public shell::SingleMotorProgramWindow {
 public:
  QWidget& widget() override { return *this; }
  bool init(const std::string& fileName, std::shared_ptr<shell::Application> application) override {
    path_ = fileName;
    application_ = application;
    return fileName.find("missing") == std::string::npos;
  }
  std::string currentFilePath() const override { return path_; }
  void bringToTop() override { ++broughtToTop; }
  int broughtToTop = 0;

 private:
  std::string path_;
  std::weak_ptr<shell::Application> application_;
};

}  // namespace tavlo::testing
