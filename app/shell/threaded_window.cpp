// ThreadedWindow's operations on its window.
#include "app/shell/threaded_window.h"

#include <atomic>

#include "app/shell/application.h"
#include "app/shell/program_threads.h"
#include "app/shell/program_windows.h"
#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo::shell {
namespace {

// Numbers start at 1 and are not reused within a run of the process. The atomic increment gives
// windows made at the same time on different threads different numbers.
int nextProgramNumber() {
  static std::atomic<int> last{0};
  return ++last;
}

}  // namespace

ThreadedWindow::ThreadedWindow() : programNumber_(nextProgramNumber()) {}

ThreadedWindow::~ThreadedWindow() = default;

// A shared_ptr must already own this object, or shared_from_this throws std::bad_weak_ptr; that is
// why this work cannot be done in the constructor.
void ThreadedWindow::Initialize(std::shared_ptr<Application> tmpApplication,
                                const std::string& fileName, bool run, bool isBatchProgram) {
  const std::string number = std::to_string(programNumber_);
  shellLog(korrin::LogLevel::DEVELOPER, "Initializing " + fileName + " in thread = " + number);
  application_ = tmpApplication;
  fileName_ = fileName;
  auto self = std::static_pointer_cast<ThreadedWindow>(shared_from_this());
  // Without an application the window is still made and shown, but it stands in no list, and
  // releaseWindow then skips the removal.
  if (tmpApplication) tmpApplication->addThreadedWindow(self);

  window_ = makeMultiMotorWindow();
  widget_ = &window_->widget();
  // The engine is connected under this program's number before init receives the file and the run
  // flag, so whatever init does with them finds the engine connected.
  connectProgramEngine(window_->engine(), programNumber_, window_->engineListener());
  window_->init(fileName, run);
  window_->setThreadedWindow(self);

  // The number shown is the program number, not an operating system thread id: program 3 gets "
  // (ThreadID=3)".
  const std::string suffix = " (ThreadID=" + number + ")";
  window_->setCaptionSuffix(suffix);
  shellLog(korrin::LogLevel::DEVELOPER, "Spawning " + window_->captionSuffix());
  // The OR keeps the other state flags, such as maximized, and setting it before show() lets a
  // batch program's window first appear minimized.
  if (isBatchProgram) widget_->setWindowState(widget_->windowState() | Qt::WindowMinimized);
  widget_->show();
}

void ThreadedWindow::bringToTop() {
  if (!widget_) return;
  widget_->raise();
  widget_->activateWindow();
}

void ThreadedWindow::minimizeWindow() {
  if (widget_) widget_->setWindowState(widget_->windowState() | Qt::WindowMinimized);
}

// This only asks the widget to close, and a close event can be refused; the references held here
// are dropped in releaseWindow.
void ThreadedWindow::unloadMMPForm() {
  if (!widget_) return;
  shellLog(korrin::LogLevel::DEVELOPER, "Unloading form = " + utf8(widget_->objectName()));
  widget_->close();
}

void ThreadedWindow::refreshMMPForm(const std::shared_ptr<korrin::DataSet>& tmpDataset,
                                    const std::shared_ptr<korrin::NodePath>& tmpNodePath,
                                    const std::shared_ptr<korrin::Node>& tmpNode) {
  if (MultiMotorProgramWindow* w = window()) w->addExtension(tmpDataset, tmpNodePath, tmpNode);
}

void ThreadedWindow::stopProgram() {
  if (MultiMotorProgramWindow* w = window()) w->engine().stop();
}

void ThreadedWindow::pauseProgram(bool pauseStatus) {
  if (MultiMotorProgramWindow* w = window()) w->engine().pause(pauseStatus);
}

// Starting goes through the window's RunProgram, while stopping and pausing go straight to its
// engine.
void ThreadedWindow::startProgram() {
  if (MultiMotorProgramWindow* w = window()) w->RunProgram();
}

void ThreadedWindow::releaseWindow() {
  // The last reference may be the application's list entry: keep this object to the end.
  const auto self = shared_from_this();
  // The application is held weakly, so it may already be gone; then there is no list to leave.
  if (const auto application = application_.lock())
    application->removeThreadedWindow(std::static_pointer_cast<ThreadedWindow>(self));
  window_ = nullptr;
  // From here on bringToTop, minimizeWindow and unloadMMPForm return without doing anything.
  widget_.clear();
  application_.reset();
}

const tavlo::ClassInfo& ThreadedWindow::classInfo() const {
  using T = ThreadedWindow;
  // Built once, on the first call, and shared by all instances. Initialize, refreshMMPForm and
  // releaseWindow are left out, so this table does not offer them by name.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<T>("ThreadedWindow")
          .method("bringToTop", &T::bringToTop)
          .method("minimizeWindow", &T::minimizeWindow)
          .method("getFileName", &T::getFileName)
          .method("unloadMMPForm", &T::unloadMMPForm)
          .method("stopProgram", &T::stopProgram)
          .method("pauseProgram", &T::pauseProgram, {{"pauseStatus"}})
          .method("startProgram", &T::startProgram)
          .creatable()
          .build();
  return info;
}

}  // namespace tavlo::shell
