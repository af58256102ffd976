// The main window's frame: loading, the Stop command and the closing that ends the program.
#include "app/shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/application.h"
#include "app/shell/main_program.h"
#include "app/shell/process_priority.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/version_info.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/long_operation_gate.h"
#include "platform/member_table.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {
// The picture of the Stop button: a red octagon with a white bar.
QIcon stopIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    const double angle = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
    octagon << QPointF(16 + 14.5 * std::cos(angle), 16 + 14.5 * std::sin(angle));
  }
  p.setPen(QPen(QColor(120, 0, 0), 1.2));
  p.setBrush(QColor(210, 30, 30));
  p.drawPolygon(octagon);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(7, 13.5, 18, 5), 1.5, 1.5);
  return QIcon(pixmap);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  addLoadedForm(this);
  setWindowTitle(qtText(programVersion().productName));
  resize(1024, 720);

  auto* center = new QWidget;
  center->setObjectName("pnlMain");
  setCentralWidget(center);
  buildToolbar();

  auto* bar = new QStatusBar;
  bar->setObjectName("statusBar");
  setStatusBar(bar);
  messagePanel_ = addStatusPanel(*bar, "message", 1);
  statusDisplayTimer_ = new QTimer(this);
  statusDisplayTimer_->setObjectName("tmrStatusDisplay");
  statusDisplayTimer_->setSingleShot(true);
  connect(statusDisplayTimer_, &QTimer::timeout, this, &MainWindow::clearStatusMessage);

  load();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
  tbMain_ = addToolBar("tbMain");
  tbMain_->setObjectName("tbMain");
  tbMain_->setMovable(false);
  tbMain_->setIconSize(QSize(24, 24));
  tbMain_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QAction* stop = tbMain_->addAction(stopIcon(), "Stop");
  stop->setObjectName("tbStop");
  stop->setToolTip("Stop All Motor Motion");
  connect(stop, &QAction::triggered, this, [this] { toolbarCommand(&MainWindow::stopAll); });
}

void MainWindow::load() {
  // The process runs at the high priority class while the main window is there (not inside
  // the development environment).
  const auto utils = shellState().serviceLocator ? shellState().serviceLocator->utils() : nullptr;
  if (!utils || !utils->isRunningInsideIDE()) {
    setProcessPriority(0, this, PriorityClass::HIGH);
    const int32_t priority = getProcessPriority(0, this);
    windowLog(korrin::LogLevel::DEVELOPER,
              "Increased the process priority to " + std::to_string(priority));
  }
  restoreWindowState("Main", *this);
  showMotorsFound();
  // The programs of a batch start open once the window has loaded (and init has named them).
  tmrMultithreadStartHack_ = new QTimer(this);
  tmrMultithreadStartHack_->setObjectName("tmrMultithreadStartHack");
  tmrMultithreadStartHack_->setSingleShot(true);
  tmrMultithreadStartHack_->setInterval(200);
  connect(tmrMultithreadStartHack_, &QTimer::timeout, this, &MainWindow::runBatchPrograms);
  tmrMultithreadStartHack_->start();
}

void MainWindow::runBatchPrograms() {
  const std::string programsFolder = shellState().path(shellState().programsFolder);
  for (const tavlo::Variant& item : *fileNames_) {
    std::string name;
    try {
      name = item.toString();
      windowLog(korrin::LogLevel::info, "Running program " + name);
      if (!application_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      application_->spawnMMP(programsFolder + "/" + name, true, true);
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::Error,
                "Can't run program " + name + " -> " + tavlo::descriptionOf(e));
    }
  }
}

void MainWindow::showMotorsFound() {
  const auto& slides = shellState().linearSlides;
  const int32_t n = slides && slides->motors() ? slides->motors()->count() : 0;
  // No motors take the singular text as well.
  displayMessage(std::to_string(n) + (n < 2 ? " Motor found." : " Motors found."), 30, false);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (broughtToFront_) return;
  broughtToFront_ = true;
  raise();
  activateWindow();
}

void MainWindow::init(std::shared_ptr<Application> application,
                      std::shared_ptr<tavlo::Collection> fileNames) {
  application_ = std::move(application);
  fileNames_ = fileNames ? std::move(fileNames) : tavlo::Collection::create();
}

void MainWindow::displayMessage(const std::string& message, std::optional<int> secondsToDisplay,
                                bool /*isError*/) {
  messagePanel_->setToolTip(
      qtText("Message received at " + korrin::timeText(QTime::currentTime())));
  messagePanel_->setText(qtText(message));
  // Without a time the message stays until replaced; a countdown already running still ends it.
  if (!secondsToDisplay) return;
  // A time of 0 or less counts nothing down (and stops a running countdown).
  if (*secondsToDisplay <= 0) {
    statusDisplayTimer_->stop();
    return;
  }
  // A new time starts the countdown again.
  const int64_t milliseconds = int64_t{*secondsToDisplay} * 1000;
  statusDisplayTimer_->start(
      static_cast<int>(std::min<int64_t>(milliseconds, std::numeric_limits<int>::max())));
}

void MainWindow::clearStatusMessage() {
  messagePanel_->setToolTip(QString());
  messagePanel_->setText(QString());
}

void MainWindow::toolbarCommand(void (MainWindow::*command)()) {
  try {
    (this->*command)();
  } catch (const std::exception& e) {
    tavlo::uiServices()->messageBox("Can't execute the command. -> " + tavlo::descriptionOf(e),
                                    "Command failed.", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::None);
  }
}

void MainWindow::stopAll() {
  const auto& locator = shellState().serviceLocator;
  if (!locator) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  if (const auto commands = locator->commands()) {
    std::vector<tavlo::Variant> args{tavlo::Variant(std::string())};
    tavlo::invokeMember(*commands, "StopProgram", tavlo::MemberKind::Method, args);
  } else {
    windowLog(korrin::LogLevel::DEVELOPER,
              "No general program stop: the library has no Commands object yet.");
  }
  korrin::LinearSlides& slides = required(shellState().linearSlides);
  slides.stopMotors(false);
  // Every motor stops its own program (no motors connected: error 91, as for any object
  // variable that is not set).
  required(slides.AllMotors()).StopProgram();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (unloading_) {
    event->accept();
    return;
  }
  // Inside a yield (a long operation, a wait) the unload would end the program under that
  // operation: the programs are asked to stop and the close comes again from the main loop.
  if (tavlo::longOperationRunning() || tavlo::eventPumpDepth() > 0) {
    event->ignore();
    if (application_) application_->terminateMMP("");
    QTimer::singleShot(50, this, [this] { close(); });
    return;
  }
  event->accept();
  unloading_ = true;
  unload();
}

void MainWindow::unload() {
  try {
    saveWindowState("Main", *this);
    if (application_) {
      application_->removeAllMMPForms();
      application_->shutDownPrograms(shellState().programShutDownTimeout);
    }
    // The last reference: the Application ends here and closes the motor connection.
    application_.reset();
    const std::vector<QWidget*> forms = loadedForms();
    for (auto form = forms.rbegin(); form != forms.rend(); ++form) {
      windowLog(korrin::LogLevel::DEVELOPER, "Unloading form " + utf8((*form)->objectName()));
      (*form)->hide();
      (*form)->deleteLater();
    }
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::DEVELOPER,
              "Got error while unloading frmMain -> " + tavlo::descriptionOf(e));
  }
  endProgram(kExitSuccess);
}

}  // namespace tavlo::shell
