// Field checks: the event filter that runs a field's check before the focus leaves it.
#include "app/shell/field_checks.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

// The control that a press on this widget would give the focus to: the widget itself or the
// nearest parent that takes focus by a click (a list's viewport gives it to the list).
QWidget* focusTargetOf(QWidget* widget, QWidget& window) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->focusPolicy() & Qt::ClickFocus) return w;
    if (w == &window) break;
  }
  return nullptr;
}

// Brings forward the pages of tab and stacked widgets that hold the control.
void showPageOf(QWidget* control, QWidget& window) {
  for (QWidget* page = control; page && page != &window; page = page->parentWidget()) {
    auto* pages = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (!pages || !page->isHidden()) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(pages->parentWidget()))
      tabs->setCurrentWidget(page);
    else
      pages->setCurrentWidget(page);
  }
}

}  // namespace

FieldChecks::FieldChecks(QWidget& window) : QObject(&window), window_(window) {
  watch(&window);
}

void FieldChecks::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>())
    child->installEventFilter(this);
}

void FieldChecks::add(QWidget* field, std::function<bool()> passes, std::string message) {
  add(field, [passes = std::move(passes), message = std::move(message)] {
    return passes() ? std::string() : message;
  });
}

void FieldChecks::add(QWidget* field, std::function<std::string()> fault) {
  checks_.push_back({field, std::move(fault)});
}

const FieldChecks::Check* FieldChecks::checkOf(const QObject* field) const {
  for (const Check& check : checks_)
    if (check.field && check.field == field) return &check;
  return nullptr;
}

bool FieldChecks::leaveAllowed(const Check& check) {
  std::string message;
  try {
    message = check.fault();
  } catch (...) {
    // An error inside a check ends it quietly; the focus moves on.
    return true;
  }
  if (message.empty()) return true;
  QPointer<QWidget> field = check.field;
  if (field) showPageOf(field, window_);
  tavlo::uiServices()->messageBox(message, "", tavlo::MessageButtons::Ok,
                                  tavlo::MessageIcon::Exclamation);
  if (field) field->setFocus(Qt::OtherFocusReason);
  return false;
}

bool FieldChecks::canTakeFocus(QWidget* control) const {
  if (!control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus)) return false;
  for (QWidget* w = control; w && w != &window_; w = w->parentWidget())
    if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget())) return false;
  return true;
}

bool FieldChecks::validateAll(const std::vector<QWidget*>& skipped) {
  for (QWidget* control = window_.nextInFocusChain(); control && control != &window_;
       control = control->nextInFocusChain()) {
    if (std::ranges::find(skipped, control) != skipped.end() || !canTakeFocus(control)) continue;
    const Check* check = checkOf(control);
    if (check && !leaveAllowed(*check)) return false;
  }
  return true;
}

bool FieldChecks::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded: {
      // Controls added later are watched too.
      auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
      if (added) watch(added);
      break;
    }
    case QEvent::FocusOut: {
      // A click gives the focus to the clicked control before the press reaches it, so the
      // check runs here, and the press that follows is refused when the check fails.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
          reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
        break;
      const Check* check = checkOf(watched);
      if (!check) break;
      QWidget* goingTo = QApplication::focusWidget();
      if (!leaveAllowed(*check))
        refusedTarget_ = reason == Qt::MouseFocusReason ? goingTo : nullptr;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!refusedTarget_ || !widget) break;
      if (focusTargetOf(widget, window_) == refusedTarget_) {
        refusedPress_ = watched;
        refusedTarget_ = nullptr;
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (refusedPress_ && watched == refusedPress_) {
        refusedPress_ = nullptr;
        return true;
      }
      break;
    case QEvent::KeyPress: {
      // Return and Escape press the dialog's buttons without moving the focus.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) break;
      const Check* check = checkOf(watched);
      if (check && check->field == QApplication::focusWidget() && !leaveAllowed(*check))
        return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavlo::shell
