// The one shell state of the GUI thread.
#include "app/shell/shell_state.h"

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>

#include "app/shell/profile.h"
#include "app/shell/service_locator.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"

namespace tavlo::shell {
namespace {

// Keeps the program's single ShellState in a function-local static, built at first use, and guards
// the way to it. The free functions below go through shellState, which compares the calling thread
// with the application object's thread before handing the state out. Windows are held as guarded
// pointers that turn null on deletion, so readers of the list skip the null ones.
ShellState& theState() {
  static ShellState state;
  return state;
}

}  // namespace

std::string ShellState::path(std::string_view folder) const {
  return applicationFolder + std::string(folder);
}

ShellState& shellState() {
  // Without an application object there is no GUI thread to compare with, so the check is skipped
  // and the state can be used before that object exists.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread())
    throw std::logic_error("The shell state is reached from a thread other than the GUI thread.");
  return theState();
}

void resetShellState() {
  ShellState& state = shellState();
  // The guarded pointer does not own the marker window; assigning a fresh state alone would forget
  // it without closing it.
  if (state.processMarker) delete state.processMarker.data();
  state = ShellState{};
}

void addLoadedForm(QWidget* form) {
  ShellState& state = shellState();
  // Entries of deleted windows are purged at each addition, which keeps the list from growing over
  // a long run.
  std::erase_if(state.loadedForms, [](const QPointer<QWidget>& w) { return w.isNull(); });
  state.loadedForms.emplace_back(form);
}

std::vector<QWidget*> loadedForms() {
  std::vector<QWidget*> forms;
  for (const QPointer<QWidget>& w : shellState().loadedForms)
    if (w) forms.push_back(w.data());
  return forms;
}

void deleteLoadedForms() {
  // Guarded copies: a deletion takes the window's children with it and may load or unload others.
  const std::vector<QPointer<QWidget>> forms = shellState().loadedForms;
  for (const QPointer<QWidget>& form : forms)
    if (form) delete form.data();
}

void shellLog(int16_t level, const std::string& message) {
  if (const auto& log = shellState().log) log->write(level, message);
}

void windowLog(int16_t level, const std::string& message) {
  const auto& locator = shellState().serviceLocator;
  if (!locator) return;
  if (const auto log = locator->log()) log->write(level, message);
}

}  // namespace tavlo::shell
