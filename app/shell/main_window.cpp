// The main window's frame: loading, the Stop command and the closing that ends the program.
#include "app/shell/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <limits>

#include "app/shell/application.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/process_priority.h"
#include "app/shell/profile.h"
#include "app/shell/program_run.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/small_images.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/version_info.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/long_operation_gate.h"
#include "platform/member_table.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

// The caption's thread identifier: the GUI thread's Linux thread id.
std::string guiThreadId() {
  return std::to_string(static_cast<long long>(::gettid()));
}

// "Company Programming" for "company programming": the first letter of each word upper case,
// the rest lower case.
QString companyCaption(const std::string& company) {
  QString caption = qtText(company).toLower();
  bool wordStart = true;
  for (QChar& ch : caption) {
    if (wordStart && ch.isLetter()) ch = ch.toUpper();
    wordStart = ch.isSpace();
  }
  return caption;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), controls_(std::make_unique<MainWindowControls>()) {
  setObjectName("frmMain");
  addLoadedForm(this);
  setWindowTitle(qtText(programVersion().productName));
  resize(1024, 720);

  buildMenus();
  connectAboutEntries();
  buildToolbar();
  buildStatusBar();
  buildRightHandPanel();
  connectCommands();
  connectTeachPendant();
  connectMonitor();
  connectMotorTerminal();
  connectProgramCommands();
  connectHelpAndHoming();
  load();
}

MainWindow::~MainWindow() = default;

void MainWindow::load() {
  MainWindowControls& c = *controls_;
  const ShellState& state = shellState();
  const auto& locator = state.serviceLocator;
  // The process runs at the high priority class while the main window is there (not inside
  // the development environment).
  const auto utils = locator ? locator->utils() : nullptr;
  if (!utils || !utils->isRunningInsideIDE()) {
    setProcessPriority(0, this, PriorityClass::HIGH);
    const int32_t priority = getProcessPriority(0, this);
    windowLog(korrin::LogLevel::DEVELOPER,
              "Increased the process priority to " + std::to_string(priority));
  }
  // The programs of a batch start open once the window has loaded (and init has named them).
  c.tmrMultithreadStartHack = new QTimer(this);
  c.tmrMultithreadStartHack->setObjectName("tmrMultithreadStartHack");
  c.tmrMultithreadStartHack->setSingleShot(true);
  c.tmrMultithreadStartHack->setInterval(200);
  connect(c.tmrMultithreadStartHack, &QTimer::timeout, this, &MainWindow::runBatchPrograms);
  setMousePointer(MousePointer::Hourglass);
  restoreWindowState("Main", *this);
  const auto configuration = locator ? locator->configuration() : nullptr;
  if (configuration)
    configChanged_ = configuration->configChanged.connect(
        [this](const std::string& source) { configurationChanged(source); });
  subscribeToLogAndCalibration();
  chooseHelpFolder();

  const auto user = locator ? locator->user() : nullptr;
  const auto datasets = locator ? locator->datasets() : nullptr;
  if (datasets && datasets->GLOBAL_DATASET())
    selectedDatasetKey_ = std::to_string(datasets->GLOBAL_DATASET()->key());
  servoClickEnabled_ = true;

  if (user && user->userRole() == korrin::UserRoles::DEVELOPER)
    setWindowTitle(qtText(productNameAndVersion() + "[Thread=" + guiThreadId() + "]"));
  c.tpTab->setCurrentIndex(kTeachPendantTab);
  c.tmrStatusDisplay->stop();

  QStatusBar& bar = *c.statusBar;
  if (user)
    statusPanel(bar, "time")
        ->setToolTip(qtText(user->userName() + " logged in at " + user->connectTime()));
  // The file the library loaded (a batch start loads another than the interactive one).
  const korrin::Library* library = korrin::Library::running();
  const std::string database = library && library->database()
                                   ? library->database()->fileName()
                                   : getState("InteractiveDatabase", state.defaultDatabase);
  statusPanel(bar, "db")->setToolTip(qtText("Database = " + database));
  const std::string port = configuration ? configuration->portName() : std::string();
  statusPanel(bar, "port")->setText(qtText(port));
  statusPanel(bar, "port")
      ->setToolTip(qtText(std::to_string(motorCount()) + " Motors are connected to " + port +
                          " serial port."));
  try {
    int16_t profile = kProfileNotGiven;
    required(state.profile).morph("frmMain", profile);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error,
              "Can't initialize application -->" + tavlo::descriptionOf(e));
  }

  // The company button (after the shaping, which may set the company).
  QAction* company = findChild<QAction*>("tbCompany");
  const std::string companyName = user ? user->userCompany() : std::string();
  if (!companyName.empty()) {
    const QString caption = companyCaption(companyName);
    company->setText(caption);
    company->setToolTip(caption + " Programming");
    setEntryPicture(*company, hasSmallImage(qtText(companyName)) ? qtText(companyName) : "");
  } else {
    c.tbMain->removeAction(company);
    c.tbMain->removeAction(findChild<QAction*>("tbCompanySeparator"));
  }
  const auto& slides = state.linearSlides;
  if (!slides || !slides->getIsSimulation()) {
    c.tbMain->removeAction(findChild<QAction*>("tbSimulation"));
    c.tbMain->removeAction(findChild<QAction*>("tbSimulationSeparator"));
  }
  showMotorsFound();
  loadRecentPrograms();
  configurationChanged("main");

  c.chkVisualTrace->setEnabled(false);
  c.optAll->setChecked(true);
  setMousePointer(MousePointer::Default);
  c.tmrMultithreadStartHack->start();
}

int MainWindow::motorCount() const {
  const auto& slides = shellState().linearSlides;
  return slides && slides->motors() ? slides->motors()->count() : 0;
}

int MainWindow::speedPercentage() const {
  return controls_->sldPercentageSpeed->value();
}

int MainWindow::accelerationPercentage() const {
  return controls_->sldPercentageAcceleration->value();
}

void MainWindow::setSelectedDataset(const std::string& datasetKey) {
  selectedDatasetKey_ = datasetKey;
}

void MainWindow::runBatchPrograms() {
  const std::string programsFolder = shellState().path(shellState().programsFolder);
  for (const tavlo::Variant& item : *fileNames_) {
    std::string name;
    try {
      name = item.toString();
      windowLog(korrin::LogLevel::info, "Running program " + name);
      if (!application_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      const std::string path = programsFolder + "/" + name;
      addMRUFile(path);
      application_->spawnMMP(path, true, true);
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::Error,
                "Can't run program " + name + " -> " + tavlo::descriptionOf(e));
    }
  }
}

void MainWindow::showMotorsFound() {
  const int n = motorCount();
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
  QLabel* panel = statusPanel(*controls_->statusBar, "message");
  panel->setToolTip(qtText("Message received at " + korrin::timeText(QTime::currentTime())));
  panel->setText(qtText(message));
  // Without a time the message stays until replaced; a countdown already running still ends it.
  if (!secondsToDisplay) return;
  // A time of 0 or less counts nothing down (and stops a running countdown).
  if (*secondsToDisplay <= 0) {
    controls_->tmrStatusDisplay->stop();
    return;
  }
  // A new time starts the countdown again.
  const int64_t milliseconds = int64_t{*secondsToDisplay} * 1000;
  controls_->tmrStatusDisplay->start(
      static_cast<int>(std::min<int64_t>(milliseconds, std::numeric_limits<int>::max())));
}

void MainWindow::clearStatusMessage() {
  QLabel* panel = statusPanel(*controls_->statusBar, "message");
  setPanelPicture(*panel, QString());
  panel->setToolTip(QString());
  panel->setText(QString());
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
  // Every user but the developer confirms the log-out first (the close comes again after OK).
  if (!logoutConfirmed_ && !askToLogOut()) {
    event->ignore();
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
  configChanged_.disconnect();
  messagedLogged_.disconnect();
  calibrationStatusChanged_.disconnect();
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
  // Also after a failure the Application ends here: the chain is left at 9600 baud.
  application_.reset();
  endProgram(kExitSuccess);
}

}  // namespace tavlo::shell

namespace tavlo::shell {

MainWindowOperations* loadedMainWindow() {
  for (QWidget* form : loadedForms())
    if (auto* main = dynamic_cast<MainWindowOperations*>(form)) return main;
  return nullptr;
}

}  // namespace tavlo::shell
