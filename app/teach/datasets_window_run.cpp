// Running the selected point or path and teaching a path by hand: the toolbar's "runSelected"
// and "teachPath" buttons and the teach timer come here.
//
// A run blocks its handler while the library keeps events flowing, so the windows stay usable
// and the main window's Stop ends it. The window may be closed meanwhile: its deletion waits
// until the run has returned.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidgetItem>

#include "app/shell/axis_value_format.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_tree_keys.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/teach_services.h"
#include "library/datasets/data_set.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/event_pump.h"
#include "platform/ui_services.h"

namespace tavlo::teach {

namespace {

// The main window's slider rates on the slide of motor 1, in the path unit.
shell::SlideRates runRates() {
  shell::MainWindowOperations* main = shell::loadedMainWindow();
  if (!main) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return shell::slideRates(1, main->speedPercentage(), main->accelerationPercentage(),
                           korrin::Units::KORRIN);
}

// Each Tamble actuator goes to its axis of the point on its own (they take no part in
// coordinated motion); the moves are started, not awaited.
void positionTambleMotors(const korrin::Node& point) {
  korrin::LinearSlides& slides = linearSlides();
  const auto& motors = slides.motors();
  const int32_t count = motorCount();
  for (int32_t i = 1; i <= count; ++i) {
    const auto motor = motors->itemAs<korrin::IMotor>(i);
    if ((motor->motorType() & korrin::MotorConstants::TYPE_TB) == 0) continue;
    motor->goToPosition(point.axis(static_cast<int16_t>(i)),
                        korrin::MotorConstants::DEFAULT_JOG_SPEED,
                        korrin::MotorConstants::DEFAULT_JOG_ACCELERATION);
  }
}

}  // namespace

bool DatasetsWindow::event(QEvent* event) {
  // A close during a run: the window goes once the run has returned.
  if (event->type() == QEvent::DeferredDelete && runsUnderWay_ > 0) {
    deletionDeferred_ = true;
    return true;
  }
  return QWidget::event(event);
}

DatasetsWindow::EventsFlowing::EventsFlowing(DatasetsWindow& window) : window_(&window) {
  ++window.runsUnderWay_;
}

DatasetsWindow::EventsFlowing::~EventsFlowing() {
  if (!window_) return;
  if (--window_->runsUnderWay_ == 0 && window_->deletionDeferred_) {
    window_->deletionDeferred_ = false;
    window_->deleteLater();
  }
}

void DatasetsWindow::runSelected() {
  const EventsFlowing flowing(*this);
  try {
    QTreeWidgetItem* item = tree_->selectedItem();
    const TreeItemKind kind = DatasetTree::kindOf(item);
    if (item && (kind == TreeItemKind::Path || kind == TreeItemKind::Point)) {
      const shell::SlideRates rates = runRates();
      if (kind == TreeItemKind::Path) {
        const std::shared_ptr<korrin::NodePath> path = tree_->pathOfTreeItem();
        const QString name = QString::fromStdString(path->name());
        // The elapsed time of the whole call, the approach to the start included.
        QElapsedTimer clock;
        clock.start();
        if (path->pathType() == korrin::LINEAR_PATH || path->pathType() == korrin::ARC_PATH)
          linearSlides().drawPath(path, rates.velocity, rates.acceleration, true, 0, 0);
        const auto seconds = static_cast<float>(clock.nsecsElapsed() / 1e9);
        if (flowing.windowAlive())
          setStatusText("Elapsed time to run the path " + name + " = " +
                        shell::displaySingle(seconds) + " sec");
      } else {
        if (linearSlides().getTBPresent() > 0) positionTambleMotors(*tree_->nodeOfTreeItem());
        linearSlides().drawLine(tree_->nodeOfTreeItem(), nullptr, rates.velocity,
                                rates.acceleration, true);
      }
    }
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Got error while running selected node -> " + tavlo::descriptionOf(e));
  }
}

// ---- Teaching.

bool DatasetsWindow::isTeaching() const {
  return teaching_;
}

void DatasetsWindow::teachPathToggled(bool pressed) {
  if (!pressed) {
    // The servos stay off until something else switches them on.
    stopTeaching();
    return;
  }
  try {
    const std::shared_ptr<korrin::NodePath> path = tree_->pathOfTreeItem();
    if (!path) {
      stopTeaching();
      tavlo::uiServices()->messageBox("Choose the path first", "Path missing!",
                                      tavlo::MessageButtons::Ok, tavlo::MessageIcon::Exclamation);
      return;
    }
    if (path->pathType() == korrin::ARC_PATH) {
      stopTeaching();
      tavlo::uiServices()->messageBox("Teach path is applicable only to the Linear Path type",
                                      "Wrong path type!", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Exclamation);
      return;
    }
    // An independent path: the button stays pressed and nothing is taught.
    if (path->pathType() != korrin::LINEAR_PATH) return;
    // The slides are pushed by hand.
    const std::shared_ptr<korrin::IMotor>& all = linearSlides().AllMotors();
    if (!all) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    all->stopServo();
    teaching_ = true;
    teachTimer_->start(kTeachPeriodMs);
  } catch (...) {
    stopTeaching();
    throw;
  }
}

void DatasetsWindow::stopTeaching() {
  teachTimer_->stop();
  teaching_ = false;
  if (QAction* button = toolbarButton("teachPath")) button->setChecked(false);
}

void DatasetsWindow::teachTick() {
  // A tick that comes while an earlier one still waits for its box (an arc path selected
  // meanwhile refuses the point with one) does nothing: boxes would pile up four times a second.
  if (!teaching_ || tickUnderWay_) return;
  const QScopedValueRollback<bool> underWay(tickUnderWay_, true);
  try {
    // During a run the link refuses every query: the tick reads and adds nothing.
    if (linearSlides().coordinatedMotionStreaming()) return;
    // The selection of this moment decides: a selected path grows, a selected point is updated
    // or inserted at, and with neither the dataset's own points grow.
    std::shared_ptr<korrin::Node> point;
    createNode(point, 0, nullptr, nullptr);
  } catch (const std::exception& e) {
    // A failing tick would fail again every period: teaching ends, and says why once.
    stopTeaching();
    shell::windowLog(korrin::LogLevel::Error, "Can't teach the path -> " + tavlo::descriptionOf(e));
    return;
  }
  tavlo::processPendingEvents();
}

}  // namespace tavlo::teach
