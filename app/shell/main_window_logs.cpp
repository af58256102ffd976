// The main window's log list on the tab "Logs": every message the library's log lets through,
// filtered by the chosen level, coloured by level and limited in length; an Error brings the tab
// to the front. DISPLAYONLY messages go to the status bar, LOGWINDOW messages to the message
// pop-up. Also the homed state of the motor panels, refreshed after every homing.
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTime>

#include "app/shell/log_entry_style.h"
#include "app/shell/log_message_window.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/scroll_to_end.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motorlink/calibration.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The list keeps this many entries for the developer, and for every other role.
constexpr int kDeveloperLogLimit = 1000;
constexpr int kLogLimit = 100;

using namespace korrin::LogLevel;

// An entry of the list: its tip tells the date and time it arrived, written when it is shown.
class LogEntry : public QListWidgetItem {
 public:
  LogEntry(const QString& message, int16_t level)
      : QListWidgetItem(message), received_(QDateTime::currentMSecsSinceEpoch()) {
    setData(kLogLevelRole, level);
  }
  QVariant data(int role) const override {
    if (role != Qt::ToolTipRole) return QListWidgetItem::data(role);
    return messageReceivedTip(
        qtText(korrin::dateTimeText(QDateTime::fromMSecsSinceEpoch(received_))));
  }

 private:
  qint64 received_;
};

}  // namespace

void MainWindow::subscribeToLogAndCalibration() {
  const auto& locator = shellState().serviceLocator;
  if (!locator) return;
  if (const auto log = locator->log())
    messagedLogged_ = log->messagedLogged.connect(
        [this](const std::string& message, int16_t level) { showLoggedMessage(message, level); });
  if (const auto calibration =
          std::dynamic_pointer_cast<korrin::Calibration>(locator->calibration()))
    calibrationStatusChanged_ =
        calibration->statusChanged.connect([this] { calibrationStatusChanged(); });
  // Every entry is one line: the list places its entries without measuring each one.
  controls_->logList->setUniformItemSizes(true);
  connect(controls_->cmdClearLogs, &QPushButton::clicked, controls_->logList, &QListWidget::clear);
}

bool MainWindow::logFilterPasses(int16_t level) const {
  const MainWindowControls& c = *controls_;
  if (c.optInfo->isChecked()) return level != TEMPORARY;
  if (c.optWarn->isChecked()) return level == WARNING || level == Error || level == ALWAYS;
  if (c.optError->isChecked()) return level == Error || level == ALWAYS;
  // "All", and the messages of the load before an option is chosen.
  return true;
}

void MainWindow::showLoggedMessage(const std::string& message, int16_t level) {
  // The library raises its events on the GUI thread; the program threads' messages are carried
  // there before they are logged.
  Q_ASSERT(QThread::currentThread() == thread());
  MainWindowControls& c = *controls_;
  if (level != LOGWINDOW && level != DISPLAYONLY) {
    if (!logFilterPasses(level)) return;
    const auto& locator = shellState().serviceLocator;
    const auto user = locator ? locator->user() : nullptr;
    const int limit =
        user && user->userRole() == korrin::UserRoles::DEVELOPER ? kDeveloperLogLimit : kLogLimit;
    auto* item = new LogEntry(qtText(message), level);
    const LogEntryStyle style = mainListStyle(level);
    if (style.color) item->setForeground(*style.color);
    if (style.bold) {
      QFont font = c.logList->font();
      font.setBold(true);
      item->setFont(font);
    }
    c.logList->addItem(item);
    // The oldest entries go; a role changed to one of a smaller limit trims the list down to it
    // at its next message.
    while (c.logList->count() > limit)
      delete c.logList->takeItem(0);
    scrollToEndSoon(*c.logList);
  }
  switch (level) {
    case Error:
      c.tpTab->setCurrentIndex(kLogsTab);
      break;
    case DISPLAYONLY:
      displayMessage(message, std::nullopt, false);
      break;
    case LOGWINDOW:
      // The log raises nothing to its callers: a pop-up that cannot show is logged instead.
      try {
        auto& popUp = windowAs<LogMessageWindow>(loadWindow(kLogMessageWindow));
        popUp.setMessage(qtText(message),
                         messageReceivedTip(qtText(korrin::timeText(QTime::currentTime()))));
        showWindow(kLogMessageWindow, false);
      } catch (const std::exception& e) {
        windowLog(WARNING, "Can't show the message pop-up -> " + tavlo::descriptionOf(e));
      }
      break;
    default:
      break;
  }
}

void MainWindow::calibrationStatusChanged() {
  Q_ASSERT(QThread::currentThread() == thread());
  updateExistingStatusPanels();
}

}  // namespace tavlo::shell
