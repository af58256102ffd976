// The motor terminal tab: command lines typed into the request box go to the chain unchanged
// and the replies are listed; in listen-only mode a reader lists what the motors send unasked
// (the PRINT output of their programs). The homed flag z of a motor may only be reset from here.
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <optional>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "app/shell/terminal_list.h"
#include "app/shell/terminal_reading.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The reader's period in listen-only mode.
constexpr int kReaderPeriod = 200;
// The most entries the list keeps in listen-only mode, except for the developer.
constexpr int kListenOnlyEntries = 100;

const char* const kListenOnlyText = "SMP View Only Debug Mode";

// The value a line assigns to a motor's homed flag z, or nothing when the line is no such
// assignment: exactly one character (the chain index), "z=" and one character ("1z=0": '0').
// "12z=5", "1Z=5" and "1z=55" are other lines.
std::optional<char32_t> homedFlagValue(const QString& line) {
  const QList<uint> characters = line.toUcs4();
  if (characters.size() != 4 || characters[1] != U'z' || characters[2] != U'=') return std::nullopt;
  return static_cast<char32_t>(characters[3]);
}

[[noreturn]] void answersWithoutEnd() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::DeviceIoError,
                               "The motor answers without end: check the port and the baud rate");
}

korrin::ICommunication& chainLink() {
  return required(required(shellState().linearSlides).getCommunication());
}

}  // namespace

void MainWindow::connectMotorTerminal() {
  MainWindowControls& c = *controls_;
  c.tmrMotorTerminal = new QTimer(this);
  c.tmrMotorTerminal->setObjectName("tmrMotorTerminal");
  connect(c.tmrMotorTerminal, &QTimer::timeout, this, &MainWindow::readMotorOutput);
  connect(c.txtRequest, &QLineEdit::returnPressed, this, &MainWindow::sendTerminalRequest);
  terminalList().attach(*c.txtRequest, [this] { sendTerminalRequest(); });
  connect(c.cmdMotorTerminalClear, &QPushButton::clicked, c.lstResponse, &QListWidget::clear);
  connect(c.chkDebug, &QCheckBox::toggled, this, &MainWindow::listenOnlyToggled);
  connect(c.tpTab, &QTabWidget::currentChanged, this, [this](int index) {
    QLineEdit* request = controls_->txtRequest;
    if (index == kMotorTerminalTab && request->isEnabled()) request->setFocus();
  });
}

TerminalList& MainWindow::terminalList() const {
  return static_cast<TerminalList&>(*controls_->lstResponse);
}

void MainWindow::sendTerminalRequest() {
  QLineEdit* box = controls_->txtRequest;
  const QString text = box->text();
  // A line that sets a motor's homed flag in the short form is sent only as a reset: another
  // value would mark a motor homed whose origin was never found. Every other line is sent.
  const std::optional<char32_t> homedFlag = homedFlagValue(text);
  if (homedFlag && *homedFlag != U'0') {
    windowLog(korrin::LogLevel::WARNING,
              "Manual setting of z flag is not permitted. Only reset (0z=0) is allowed.");
    return;
  }
  TerminalList& list = terminalList();
  try {
    korrin::ICommunication& link = chainLink();
    if (!text.trimmed().isEmpty()) list.addRequest(text);
    link.WriteCommand(utf8(text));
    // The replies end when the chain falls silent; a chain that goes on past the deadline, or a
    // line that does not end, fails the request (what came is listed) and frees the window.
    const ReadingEnd end =
        readReplyLines(link, shellState().terminalReplyDeadline, [&list](const std::string& reply) {
          list.addReply(qtText(reply));
          return reply.size() < kLongestReplyLine;
        });
    if (list.count() > 0) list.scrollToItem(list.item(list.count() - 1));
    if (end != ReadingEnd::Silence) answersWithoutEnd();
    if (homedFlag)
      for (int i = 1; i <= chainMotorCount(); ++i)
        updateStatusBarPanel(static_cast<int16_t>(i));
    box->clear();
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING,
              "Can't execute the command " + utf8(text) + "-->" + tavlo::descriptionOf(e));
  }
}

void MainWindow::listenOnlyToggled(bool checked) {
  MainWindowControls& c = *controls_;
  if (checked) {
    c.txtRequest->setEnabled(false);
    c.txtRequest->setText(kListenOnlyText);
    c.tmrMotorTerminal->start(kReaderPeriod);
  } else {
    c.txtRequest->setEnabled(true);
    c.txtRequest->clear();
    c.tmrMotorTerminal->stop();
  }
}

void MainWindow::readMotorOutput() {
  try {
    // While a coordinated run streams, its replies are the run's: the tick is skipped.
    if (required(shellState().linearSlides).coordinatedMotionStreaming()) return;
    korrin::ICommunication& link = chainLink();
    const auto user = required(shellState().serviceLocator).user();
    const bool developer = user && user->userRole() == korrin::UserRoles::DEVELOPER;
    TerminalList& list = terminalList();
    // A motor may print without pause: a tick lists what comes within one period, and the next
    // tick goes on after the window's events have run.
    readReplyLines(link, std::chrono::milliseconds(kReaderPeriod), [&](const std::string& line) {
      QListWidgetItem* item = list.addReceived(
          qtText(line), "Message received at " +
                            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
      list.scrollToItem(item);
      // Requests and their replies stay; the oldest received lines go.
      if (!developer && list.count() > kListenOnlyEntries) list.removeOldestReceived();
      return true;
    });
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING,
              "Can't read the output of the motors -> " + tavlo::descriptionOf(e));
  }
}

void MainWindow::clearDebugOutput() {
  controls_->chkDebug->setChecked(false);
}

}  // namespace tavlo::shell
