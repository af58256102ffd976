// A toolbar whose buttons wrap onto further rows when the pane is too narrow for one row, so
// that every button stays in sight (a narrow tree pane would hide buttons behind an extension
// arrow). Each button shows an action's picture with its caption below it; the actions are the
// widget's own, in the order of their buttons.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QAction;
class QToolButton;

namespace tavlo::teach {

class WrappingToolbar : public QWidget {
 public:
  explicit WrappingToolbar(QWidget* parent = nullptr);
  ~WrappingToolbar() override;

  // A new button at the end, for a new action of this widget.
  QAction* addButton(const QIcon& picture, const QString& caption);
  // Takes the action's button off (the action itself stays).
  void removeButton(QAction* action);
  // The button of an action, or null.
  QToolButton* buttonFor(const QAction* action) const;

 private:
  class FlowLayout;
  FlowLayout* layout_ = nullptr;
};

}  // namespace tavlo::teach
