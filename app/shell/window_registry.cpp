// The registered window makers and the loaded single instances of modeless windows.
#include "app/shell/window_registry.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The two members live independently: a maker can be removed while its window stays loaded. The
// QPointer becomes null by itself when the window is deleted, so closing a window needs no call
// back into the registry.
struct Entry {
  WindowMaker maker;
  QPointer<QWidget> instance;
};

// The map is built on first use, so it is ready even for a registration made during static
// initialization. Nothing here erases entries, so references to them stay valid.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> entries;
  return entries;
}

// An unknown name and an entry whose maker was removed fail alike.
const WindowMaker& makerOf(const WindowKind& kind) {
  const auto found = registry().find(kind.formName);
  if (found == registry().end() || !found->second.maker)
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::CantCreateObject,
        std::string("The ") + kind.caption + " window is not available in this version.");
  return found->second.maker;
}

// A new window of the kind, named by its form name and on the thread's loaded windows.
QWidget* makeWindow(const WindowKind& kind, QWidget* owner) {
  QWidget* window = makerOf(kind)(owner);
  if (!window)
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::CantCreateObject,
        std::string("The ") + kind.caption + " window is not available in this version.");
  // throwWindowTypeMismatch reads this name back for its message.
  window->setObjectName(qtText(kind.formName));
  addLoadedForm(window);
  return window;
}

// Hides and deletes the entry's loaded instance, if any.
void unload(Entry& entry) {
  QWidget* window = entry.instance.data();
  if (!window) return;
  // Cleared before the window goes, so code run by its hiding or destruction finds no loaded
  // instance, and a nested unload returns at once.
  entry.instance.clear();
  window->hide();
  delete window;
}

// Runs a modal showing of a window that is not a dialog until it is hidden or deleted.
void runModalLoop(QWidget& window) {
  QEventLoop loop;
  QPointer<QWidget> watched(&window);
  QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
  struct HideWatcher : QObject {
    QEventLoop* loop = nullptr;
    // Only observes: returning false lets each event go on to the window.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide) loop->quit();
      return false;
    }
  } watcher;
  watcher.loop = &loop;
  window.installEventFilter(&watcher);
  // Modality takes effect when a window is shown, so it is set before show.
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  // Handlers run by show may already have hidden or deleted the window. A quit sent before exec is
  // lost, and the loop would then wait for an event that never comes.
  if (watched && watched->isVisible()) loop.exec();
  if (watched) watched->removeEventFilter(&watcher);
}

}  // namespace

void registerWindow(const std::string& formName, WindowMaker maker) {
  // Replaces only the maker; a window already loaded under this name stays loaded.
  registry()[formName].maker = std::move(maker);
}

void unregisterWindow(const std::string& formName) {
  if (const auto found = registry().find(formName); found != registry().end())
    found->second.maker = nullptr;
}

bool isWindowRegistered(const std::string& formName) {
  const auto found = registry().find(formName);
  return found != registry().end() && found->second.maker;
}

ScopedWindowRegistration::ScopedWindowRegistration(std::string formName, WindowMaker maker)
    : formName_(std::move(formName)) {
  // Must be read before the new maker overwrites it. For a name not yet known this creates an
  // entry with an empty maker, so the destructor restores the unregistered state.
  earlier_ = registry()[formName_].maker;
  registerWindow(formName_, std::move(maker));
}

ScopedWindowRegistration::~ScopedWindowRegistration() {
  // The window goes before the earlier maker returns, so the next opening builds a new one with
  // that maker. The caption can be empty because unloading looks only at the form name.
  unloadWindow({formName_.c_str(), ""});
  registry()[formName_].maker = std::move(earlier_);
}

WindowRegistryScope::WindowRegistryScope() {
  for (const auto& [formName, entry] : registry())
    if (entry.maker) makers_.emplace(formName, entry.maker);
}

WindowRegistryScope::~WindowRegistryScope() {
  // Unloads every instance and puts the makers back as they were: one added since the constructor
  // is emptied, one replaced or removed since then is restored.
  for (auto& [formName, entry] : registry()) {
    unload(entry);
    const auto kept = makers_.find(formName);
    entry.maker = kept == makers_.end() ? nullptr : kept->second;
  }
}

QWidget* loadedWindow(const WindowKind& kind) {
  const auto found = registry().find(kind.formName);
  return found == registry().end() ? nullptr : found->second.instance.data();
}

QWidget& loadWindow(const WindowKind& kind) {
  // An instance already loaded is returned without asking for a maker, so this works even after
  // unregisterWindow.
  if (QWidget* loaded = loadedWindow(kind)) return *loaded;
  QWidget* window = makeWindow(kind, nullptr);
  // Closing a modeless window unloads it; the next opening loads a new one.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Stored only after makeWindow succeeded; if it throws, no instance is recorded.
  registry()[kind.formName].instance = window;
  return *window;
}

QWidget& showWindow(const WindowKind& kind, bool focus) {
  QWidget& window = loadWindow(kind);
  // show alone would leave a minimized window minimized.
  if (window.isMinimized()) window.showNormal();
  window.show();
  window.raise();
  if (focus) window.activateWindow();
  return window;
}

void unloadWindow(const WindowKind& kind) {
  if (const auto found = registry().find(kind.formName); found != registry().end())
    unload(found->second);
}

int showModal(const WindowKind& kind, QWidget* owner,
              const std::function<void(QWidget&)>& prepare) {
  // A modal window is owned here and not entered as the loaded instance, so loadedWindow does not
  // find it and each call makes a new one. An exception from prepare deletes it.
  std::unique_ptr<QWidget> window(makeWindow(kind, owner));
  if (prepare) prepare(*window);
  if (auto* dialog = qobject_cast<QDialog*>(window.get())) {
    QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    // The window can be deleted while its loop runs, for example along with its owner. The guard
    // is then null, and ownership is given up so that it is not deleted twice.
    if (!guard) window.release();
    return result;
  }
  QPointer<QWidget> guard(window.get());
  runModalLoop(*window);
  if (!guard) window.release();
  // A window that is not a dialog has no result code, so its callers get 0.
  return 0;
}

void throwWindowTypeMismatch(const QWidget& window) {
  throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch,
                               "The window " + utf8(window.objectName()) +
                                   " does not offer the operations its opener calls.");
}

}  // namespace tavlo::shell
