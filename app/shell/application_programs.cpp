// The program windows of Application: single-motor windows on the GUI thread, multi-motor
// windows behind their ThreadedWindow objects, the library's program requests and the
// programs' shut-down.
#include <algorithm>

#include "app/shell/application.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/program_windows.h"
#include "app/shell/shell_state.h"
#include "app/shell/threaded_window.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/object_factory.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {

void logNotRunning(const std::string& fileName) {
  shellLog(korrin::LogLevel::DEVELOPER, "Program " + fileName + " is not currently running.");
}

}  // namespace

// Each entry pairs a plain window pointer with a QPointer to its widget. The QPointer tells
// whether the window still exists, so the plain pointer must not be used once it is null.
std::vector<SingleMotorProgramWindow*> Application::singleMotorWindows() const {
  std::vector<SingleMotorProgramWindow*> windows;
  for (const SingleMotorEntry& entry : singleMotorWindows_)
    if (entry.widget) windows.push_back(entry.window);
  return windows;
}

void Application::spawnSMP(const std::string& fileName) {
  // Entries of destroyed widgets go first, because the loop below calls through entry.window
  // without testing the widget.
  std::erase_if(singleMotorWindows_, [](const SingleMotorEntry& e) { return e.widget.isNull(); });
  for (const SingleMotorEntry& entry : singleMotorWindows_) {
    // Paths are compared as exact text, so two spellings of the same file count as two windows.
    if (entry.window->currentFilePath() == fileName) {
      entry.window->bringToTop();
      return;
    }
  }
  const HourglassScope hourglass;
  shellLog(korrin::LogLevel::info, "Creating program window for " + fileName + " ...");
  SingleMotorProgramWindow* window = makeSingleMotorWindow();
  QWidget* widget = &window->widget();
  bool opened = false;
  // The widget has no owner yet, so both ways of failing must delete it: an exception is passed on
  // to the caller, while a false result ends the call quietly.
  try {
    opened = window->init(fileName, shared_from_this());
  } catch (...) {
    delete widget;
    throw;
  }
  if (!opened) {
    delete widget;
    return;
  }
  widget->show();
  widget->setFocus();
  // The window is listed last, so a failed init leaves no entry behind.
  singleMotorWindows_.push_back({window, widget});
}

// Only takes the window off the list; closing and deleting it are left to others. Entries with a
// destroyed widget are skipped here and cleared by the next spawnSMP.
void Application::terminateSMP(const std::string& fileName) {
  for (auto entry = singleMotorWindows_.begin(); entry != singleMotorWindows_.end(); ++entry) {
    if (!entry->widget) continue;
    const std::string path = entry->window->currentFilePath();
    shellLog(korrin::LogLevel::DEVELOPER, "Stopping program " + path);
    if (path == fileName) {
      // erase invalidates the iterator, so the loop has to be left at once.
      singleMotorWindows_.erase(entry);
      return;
    }
  }
  logNotRunning(fileName);
}

void Application::spawnMMP(const std::string& fileName, bool run, bool isBatchProgram) {
  // Walks a copy because a call into a window may add or remove list entries, which would
  // invalidate the iterators of the member vector. The copied shared_ptrs also keep each window
  // object alive during the walk.
  const auto windows = threadedWindows_;
  for (const auto& window : windows) {
    if (window->getFileName() != fileName) continue;
    // For a window already open, isBatchProgram matters only together with run: the program is
    // started and then the window minimized. Without run the window just comes to the front.
    if (!run) {
      window->bringToTop();
    } else {
      window->startProgram();
      if (isBatchProgram) window->minimizeWindow();
    }
    return;
  }
  const HourglassScope hourglass;
  shellLog(korrin::LogLevel::info, "Creating program window for " + fileName + " ...");
  // The object is made by its registered name. A null result, or an object of another type, gives
  // a null cast and is raised as CantCreateObject.
  const auto window =
      std::dynamic_pointer_cast<ThreadedWindow>(tavlo::createObject("Tavlo.ThreadedWindow"));
  if (!window) throw tavlo::AutomationError(tavlo::ErrorNumber::CantCreateObject);
  // The new window is not listed here; entries are made only by addThreadedWindow. The local
  // pointer ends with this function, so something else must hold the object after Initialize.
  window->Initialize(shared_from_this(), fileName, run, isBatchProgram);
}

void Application::refreshMMPs(const std::shared_ptr<korrin::DataSet>& tmpDataset,
                              const std::shared_ptr<korrin::NodePath>& tmpNodePath,
                              const std::shared_ptr<korrin::Node>& tmpNode) {
  const auto windows = threadedWindows_;
  for (const auto& window : windows)
    window->refreshMMPForm(tmpDataset, tmpNodePath, tmpNode);
}

void Application::terminateMMP(const std::string& fileName) {
  const auto windows = threadedWindows_;
  for (const auto& window : windows) {
    shellLog(korrin::LogLevel::DEVELOPER, "Stopping program " + window->getFileName());
    // With an empty name the loop goes on through the whole copy; with a given name it stops at
    // the first match.
    if (fileName.empty()) {
      window->stopProgram();
    } else if (window->getFileName() == fileName) {
      window->stopProgram();
      return;
    }
  }
  logNotRunning(fileName);
}

// Acts on the first window with this exact file name. An empty name has no special meaning here,
// unlike in terminateMMP.
void Application::pauseMMP(const std::string& fileName, bool pauseStatus) {
  const auto windows = threadedWindows_;
  for (const auto& window : windows) {
    if (window->getFileName() == fileName) {
      window->pauseProgram(pauseStatus);
      return;
    }
  }
  logNotRunning(fileName);
}

void Application::addThreadedWindow(const std::shared_ptr<ThreadedWindow>& tmpThreadedWindow) {
  threadedWindows_.push_back(tmpThreadedWindow);
  shellLog(korrin::LogLevel::DEVELOPER,
           "Number of open threaded window = " + std::to_string(threadedWindows_.size()));
}

// Finds the entry by object identity, not by file name. A window that is not listed is ignored
// without a log line, so a repeated removal does no harm.
void Application::removeThreadedWindow(const std::shared_ptr<ThreadedWindow>& tmpThreadedWindow) {
  const auto entry = std::find(threadedWindows_.begin(), threadedWindows_.end(), tmpThreadedWindow);
  if (entry == threadedWindows_.end()) return;
  threadedWindows_.erase(entry);
  shellLog(korrin::LogLevel::DEVELOPER,
           "Number of open threaded window = " + std::to_string(threadedWindows_.size()));
}

void Application::removeAllMMPForms() {
  const auto windows = threadedWindows_;
  for (const auto& window : windows)
    window->unloadMMPForm();
}

// Start and stop take the whole of args as the file name, commas included; only pause splits it. A
// program started this way is not treated as a batch program, so its window is not minimized.
void Application::advancedCommandsEvent(const std::string& command, const std::string& args) {
  if (command == "TAVLO_PROGRAM_START") {
    spawnMMP(args, true, false);
  } else if (command == "TAVLO_PROGRAM_STOP") {
    terminateMMP(args);
  } else if (command == "TAVLO_PROGRAM_PAUSE") {
    const size_t comma = args.find(',');
    if (comma == std::string::npos) return;
    // For "a.prg, true" the comma is at 5 and next is npos, so the huge length is cut at the end
    // of the text and " true" remains. For "a.prg, true, x" next is 11 and the length 5 gives the
    // same. Only this second part is trimmed, and it must then be exactly "true" or "false".
    const size_t next = args.find(',', comma + 1);
    const std::string second(tavlo::trimBlanks(args.substr(comma + 1, next - comma - 1)));
    const std::string first = args.substr(0, comma);
    if (second == "true")
      pauseMMP(first, true);
    else if (second == "false")
      pauseMMP(first, false);
  }
}

// Reads the current list, not a copy, so a window removed while shutDownPrograms waits no longer
// counts. An entry without a window counts as not running.
bool Application::anyProgramRunning() const {
  for (const auto& window : threadedWindows_)
    if (MultiMotorProgramWindow* w = window->window(); w && w->engine().running()) return true;
  return false;
}

// The order matters: calls from programs are closed off first, then all programs are told to stop,
// and only then does the wait begin.
bool Application::shutDownPrograms(std::chrono::milliseconds timeout) {
  tavlo::closeGuiThreadCalls("Tavlo is closing: programs can no longer call the motion library.");
  const auto windows = threadedWindows_;
  for (const auto& window : windows)
    window->stopProgram();
  // The deadline is taken after the stop calls, so their own duration does not use up the
  // time-out. It is based on the monotonic clock, so changing the system time does not shift it.
  const bool ended = tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + timeout,
                                            [this] { return !anyProgramRunning(); });
  // Windows whose program has ended close now; one still running is left alone.
  const auto remaining = threadedWindows_;
  // A fresh copy is taken because windows may have come or gone while events were pumped. Each one
  // is tested again, so after a time-out the windows with ended programs are still unloaded.
  for (const auto& window : remaining) {
    MultiMotorProgramWindow* w = window->window();
    if (w && !w->engine().running()) window->unloadMMPForm();
  }
  if (!ended)
    shellLog(korrin::LogLevel::Error, "A program did not end within " +
                                          std::to_string(timeout.count()) +
                                          " ms of the shut-down; its window stays open.");
  return ended;
}

}  // namespace tavlo::shell
