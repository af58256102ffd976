// The main window's status bar: the panels "time", "db", "port", "unit" and "message", the
// panel of each motor with its name, homed state and family picture, and the clicks on them.
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <functional>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The status bar's refusal of a panel key it does not hold.
constexpr int kElementNotFound = 35601;

QString motorPanelKey(int motorId) {
  return "motor" + QString::number(motorId);
}

// The number of the motor whose panel has that key (1 to the number of motors), or 0.
int motorOfPanel(const QString& key) {
  const auto& slides = shellState().linearSlides;
  const int motors = slides && slides->motors() ? slides->motors()->count() : 0;
  for (int i = 1; i <= motors; ++i)
    if (key == motorPanelKey(i)) return i;
  return 0;
}

// The picture key of a motor family: bit 1 DV, else bit 2 VD, else bit 4 OZ; none: empty.
QString familyOf(int16_t motorType) {
  if (motorType & korrin::MotorConstants::TYPE_DV) return "DV";
  if (motorType & korrin::MotorConstants::TYPE_VD) return "VD";
  if (motorType & korrin::MotorConstants::TYPE_OZ) return "OZ";
  return {};
}

// The time panel shows the local time in the user's short format and is kept current: it is
// written again at every change of what it shows, the second when the format has seconds, else
// the minute.
void keepTimeCurrent(QLabel* panel, QTimer* ticker) {
  const QLocale locale;
  const QTime now = QTime::currentTime();
  panel->setText(locale.toString(now, QLocale::ShortFormat));
  const bool showsSeconds = locale.timeFormat(QLocale::ShortFormat).contains(u's');
  const int toNextSecond = 1000 - now.msec();
  ticker->start(showsSeconds ? toNextSecond : (59 - now.second()) * 1000 + toNextSecond);
}

}  // namespace

void MainWindow::buildStatusBar() {
  auto* bar = new QStatusBar;
  bar->setObjectName("statusBar");
  setStatusBar(bar);
  controls_->statusBar = bar;
  QLabel* time = addStatusPanel(*bar, "time");
  for (const char* key : {"db", "port", "unit"})
    addStatusPanel(*bar, key);
  addStatusPanel(*bar, "message", 1);
  for (const QString& key : statusPanelKeys(*bar))
    statusPanel(*bar, key)->installEventFilter(this);

  auto* ticker = new QTimer(this);
  ticker->setObjectName("tmrTime");
  ticker->setSingleShot(true);
  ticker->setTimerType(Qt::PreciseTimer);
  connect(ticker, &QTimer::timeout, time, [time, ticker] { keepTimeCurrent(time, ticker); });
  keepTimeCurrent(time, ticker);

  auto* countdown = new QTimer(this);
  countdown->setObjectName("tmrStatusDisplay");
  countdown->setSingleShot(true);
  connect(countdown, &QTimer::timeout, this, &MainWindow::clearStatusMessage);
  controls_->tmrStatusDisplay = countdown;

  // Off until a motor's icon blinks.
  auto* blink = new QTimer(this);
  blink->setObjectName("tmrMotorBlink");
  connect(blink, &QTimer::timeout, this, &MainWindow::blinkTick);
  controls_->tmrMotorBlink = blink;
}

QLabel& MainWindow::motorPanel(int motorId) const {
  QLabel* panel = statusPanel(*controls_->statusBar, motorPanelKey(motorId));
  if (!panel) throw tavlo::AutomationError(kElementNotFound, "Element not found");
  return *panel;
}

std::shared_ptr<korrin::IMotor> MainWindow::chainMotor(int motorId) {
  return required(required(shellState().linearSlides).motors()).itemAs<korrin::IMotor>(motorId);
}

void MainWindow::showHomedState(QLabel& panel, korrin::IMotor& motor) {
  const bool homed = motor.isHomed();
  panel.setToolTip(qtText(motor.motorTypeAsString() + " " + motor.name() +
                          (homed ? " is homed." : " is not homed.")));
  const QString family = familyOf(motor.motorType());
  if (!family.isEmpty()) setPanelPicture(panel, (homed ? "green" : "red") + family);
}

void MainWindow::updateStatusBarPanel(int16_t motorId) {
  try {
    korrin::LinearSlides& slides = required(shellState().linearSlides);
    QLabel& panel = motorPanel(motorId);
    // While a run streams, the link refuses every query: the panel stays as it is.
    if (slides.coordinatedMotionStreaming()) return;
    const auto motor = chainMotor(motorId);
    panel.setText(qtText(required(motor).name()));
    showHomedState(panel, *motor);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Can't update status panel -> " + tavlo::descriptionOf(e));
  }
}

void MainWindow::updateExistingStatusPanels() {
  const int motors = motorCount();
  for (int i = 1; i <= motors; ++i)
    if (statusPanel(*controls_->statusBar, motorPanelKey(i)))
      updateStatusBarPanel(static_cast<int16_t>(i));
}

void MainWindow::panelClick(const QString& key) {
  const int motorId = motorOfPanel(key);
  if (motorId == 0) return;
  try {
    const auto motor = chainMotor(motorId);
    windowLog(korrin::LogLevel::info, motor->name() + "[" + std::to_string(motor->motorType()) +
                                          "] status = " + motor->toString());
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Can't show the status of motor " + std::to_string(motorId) +
                                           " -> " + tavlo::descriptionOf(e));
  }
  updateStatusBarPanel(static_cast<int16_t>(motorId));
}

void MainWindow::panelDoubleClick(const QString& key) {
  const int motorId = motorOfPanel(key);
  if (motorId == 0) return;
  try {
    QWidget& monitor = loadWindow(kMotorMonitorWindow);
    windowAs<MotorMonitorWindow>(monitor).init(static_cast<int16_t>(motorId));
    showWindow(kMotorMonitorWindow, true);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error,
              "Can't show the motor monitor -> " + tavlo::descriptionOf(e));
    return;
  }
  updateStatusBarPanel(static_cast<int16_t>(motorId));
}

void MainWindow::configurationChanged(const std::string& source) {
  if (source != "main" && source != "config") return;
  // Each part is refreshed on its own: a failing one (a unit that is no number, say) is logged
  // and the others still follow the change.
  const auto refresh = [](const std::function<void()>& part) {
    try {
      part();
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::WARNING,
                "Can't show the changed configuration -> " + tavlo::descriptionOf(e));
    }
  };
  QStatusBar& bar = *controls_->statusBar;
  refresh([&] {
    static const struct {
      int16_t unit;
      const char* text;
      const char* tip;
    } kUnits[] = {{1, "DVU", "Displayed measurements are in DrivonUnit."},
                  {2, "MM", "Displayed measurements are in mm."},
                  {3, "INCH", "Displayed measurements are in inches."}};
    const int16_t unit = required(required(shellState().serviceLocator).configuration()).unit();
    for (const auto& u : kUnits) {
      if (u.unit != unit) continue;
      statusPanel(bar, "unit")->setText(u.text);
      statusPanel(bar, "unit")->setToolTip(u.tip);
    }
  });
  refresh([&] { resetSpeedSliders(); });
  refresh([&] {
    const std::string port =
        required(required(shellState().serviceLocator).configuration()).portName();
    QLabel* panel = statusPanel(bar, "port");
    panel->setText(qtText(port));
    const int motors = motorCount();
    if (motors > 0)
      panel->setToolTip(
          qtText(std::to_string(motors) + " Motors are connected to " + port + " serial port."));
  });
  for (int i = 1; i <= motorCount(); ++i) {
    // A motor has no panel while the motor parts are taken down.
    if (statusPanel(bar, motorPanelKey(i))) updateStatusBarPanel(static_cast<int16_t>(i));
    refresh([&] { updateAxisCaption(i); });
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* panel = qobject_cast<QLabel*>(watched);
  if (panel && statusPanel(*controls_->statusBar, panel->objectName()) == panel) {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && panel->rect().contains(mouse->position().toPoint()))
        panelClick(panel->objectName());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      panelDoubleClick(panel->objectName());
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tavlo::shell
