// The test window of the about box and the wizard.
#include "app/shell/debug_window.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The button is made without a parent; the layout it is added to gives it one. With owner as the
// context object, the connection ends when the window is destroyed. The handler keeps its own copy
// of kind.
QPushButton* opener(const QString& name, const QString& caption, const WindowKind& kind,
                    QWidget* owner) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  QObject::connect(button, &QPushButton::clicked, owner, [kind] {
    // Errors are caught here because an exception must not pass from a slot through Qt's event
    // loop.
    try {
      showWindow(kind, true);
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::Error, "Can't show the " + std::string(kind.caption) +
                                             " window -> " + tavlo::descriptionOf(e));
    }
  });
  return button;
}

}  // namespace

// Qt::Window makes this a separate top-level window even when a parent is given.
DebugWindow::DebugWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmDebug");
  setWindowTitle("Debug");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(opener("cmdSpanishAbout", "Spanish About", kAboutSpanishWindow, this));
  layout->addWidget(opener("cmdLaunchWizard", "Launch Wizard", kWizardWindow, this));
  // The stretch takes up spare height, keeping both buttons at the top.
  layout->addStretch(1);
  resize(220, 110);
}

}  // namespace tavlo::shell
