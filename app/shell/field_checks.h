// Field checks that run when the focus is about to leave a field: a failing check shows its
// message with the exclamation icon and keeps the focus in the field, and the control the user
// was moving to (a button, another box) does not act until the field passes. Leaving by the
// mouse, by Tab or Shift+Tab, or by Return and Escape (which would press a dialog's buttons) all
// run the check. A check that fails with an error ends quietly and lets the focus move on. A window
// that checks every field again before it acts (validateAll) visits them in its focus order.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tavlo::shell {

class FieldChecks : public QObject {
 public:
  // Watches every control of the window (and the window itself).
  explicit FieldChecks(QWidget& window);

  // The field passes while `passes` returns true; otherwise `message` is shown.
  void add(QWidget* field, std::function<bool()> passes, std::string message);
  // A field whose message depends on what is wrong: `fault` returns the message, or an empty
  // text when the field passes.
  void add(QWidget* field, std::function<std::string()> fault);

  // Runs the checks of the window's controls in focus order, passing over the skipped ones and
  // those that cannot take the focus (hidden, disabled, or taking no focus; a control hidden only
  // because its page of a tab or stacked widget is not shown counts as able). The first failing
  // check shows its message, brings its page forward, gives its field the focus and ends the
  // visit with false; true when every check passed.
  bool validateAll(const std::vector<QWidget*>& skipped = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Check {
    QPointer<QWidget> field;
    std::function<std::string()> fault;
  };
  // The check of that field, or null.
  const Check* checkOf(const QObject* field) const;
  // Runs the check; false (after the message, with the focus kept) when it fails.
  bool leaveAllowed(const Check& check);
  // Whether the control could take the focus (see validateAll).
  bool canTakeFocus(QWidget* control) const;
  void watch(QWidget* widget);

  QWidget& window_;
  std::vector<Check> checks_;
  // The control that a refused click went to: its press is refused, and then the release.
  QPointer<QWidget> refusedTarget_;
  QPointer<QObject> refusedPress_;
};

}  // namespace tavlo::shell
