// The direct motor test screen: its controls, the connection on the generic serial port, the
// command lines of a move, the load test and the checks of its boxes.
#include "app/devices/tamble_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "app/devices/display_numbers.h"
#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/devices/window_place.h"
#include "app/shell/field_checks.h"
#include "app/shell/qt_text.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/foundation/timed_wait.h"
#include "library/foundation/utils.h"
#include "library/script/serial.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;

// The place is restored and saved under this one key; both calls must use the same.
constexpr const char* kStateName = "TAMBLE";
// The longest piece of a load test's wait: a stop is seen within it.
constexpr double kWaitSlice = 0.05;

// The checks of a box: its messages and its inclusive range.
struct FieldRule {
  // The three messages belong to checks made in a fixed order: empty text, then no number, then
  // outside the range. Only the first that applies is reported.
  const char* empty;
  const char* outOfRange;
  const char* notANumber;
  int32_t minimum;
  int32_t maximum;
};

// The largest 32-bit value. Since typed values are 32-bit too, such a rule refuses only negative
// numbers.
constexpr int32_t kNoMaximum = std::numeric_limits<int32_t>::max();

constexpr FieldRule kAcceleration{"Acceleration field can't be empty",
                                  "Acceleration field is out of bounds (0, 400000)",
                                  "Acceleration field is not a number.", 0, 400000};
constexpr FieldRule kSpeed{"Speed field can't be empty", "Speed field is out of bounds (0, 80000)",
                           "Speed field is not a number.", 0, 80000};
constexpr FieldRule kPower{"Power field can't be empty", "Power field is out of bounds (0, 100)",
                           "Power field is not a number.", 0, 100};
constexpr FieldRule kWait{"Wait field can't be empty", "Wait field must be positive number.",
                          "Wait field is not a number.", 0, kNoMaximum};
constexpr FieldRule kMin{"Min field can't be empty", "Min field must be positive number.",
                         "Min field is not a number.", 0, kNoMaximum};
constexpr FieldRule kMax{"Max field can't be empty", "Max field must be positive number.",
                         "Max field is not a number.", 0, kNoMaximum};

// The message of the first rule the text breaks, or an empty text.
std::string ruleFault(const FieldRule& rule, const QString& text) {
  if (text.isEmpty()) return rule.empty;
  // A text that can't be read as a 32-bit whole number has no value to compare, so it gets the
  // message for no number and not the one for the range.
  const std::optional<int32_t> value = typedWholeNumber(text);
  if (!value) return rule.notANumber;
  if (*value < rule.minimum || *value > rule.maximum) return rule.outOfRange;
  return {};
}

// The port number that the configured port name gives from its fourth character on ("COM3": 3),
// or nullopt when that part is no whole number of 16 bits (an empty name, a device path).
std::optional<int16_t> portNumberOf(const std::string& portName) {
  if (portName.size() <= 3) return std::nullopt;
  // Trimming lets "COM 3" count as 3. A path such as "/dev/ttyS0" leaves "v/ttyS0", which the
  // digit check below turns down.
  const std::string_view digits = tavlo::trimBlanks(std::string_view(portName).substr(3));
  // Checked before the conversion because from_chars accepts a leading minus: "COM-3" would
  // otherwise give -3.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int16_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Catches numbers too large for 16 bits: "COM40000" consists of digits only but exceeds 32767,
  // so it gives nullopt.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

void exclamation(const std::string& text, const std::string& title = {}) {
  tavlo::uiServices()->messageBox(text, title, tavlo::MessageButtons::Ok,
                                  tavlo::MessageIcon::Exclamation);
}

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

// The order matters: openConnection() decides portOpen_, which updateButtons() reads, and both the
// boxes and the buttons must have been built first. A failed connection does not stop the window
// from opening; its move buttons are then disabled.
TambleWindow::TambleWindow() {
  setWindowFlag(Qt::Window);
  setWindowTitle("Tamble Testing");
  buildControls();
  addFieldChecks();

  shell::windowLog(korrin::LogLevel::info, "Initializing connection to Tamble");
  openConnection();
  stopFlag_ = false;
  resetBoxes();
  resetCounter();
  updateButtons();
  restoreWindowPlace(kStateName, *this);
}

TambleWindow::~TambleWindow() {
  // Covers a window destroyed without having been closed. After a close this call does nothing.
  unload();
}

void TambleWindow::buildControls() {
  txtMin_ = lineEdit("txtMin", this);
  txtMax_ = lineEdit("txtMax", this);
  txtT_ = lineEdit("txtT", this);
  txtA_ = lineEdit("txtA", this);
  txtV_ = lineEdit("txtV", this);
  txtWait_ = lineEdit("txtWait", this);
  cmdMoveMin_ = pushButton("Move to MIN", "cmdMoveMin");
  cmdMoveMax_ = pushButton("Move to MAX", "cmdMoveMax");
  cmdStop_ = pushButton("STOP", "cmdStop");
  cmdStartLoadTest_ = pushButton("START LOAD TEST", "cmdStartLoadTest");
  cmdReset_ = pushButton("Reset", "cmdReset");
  cmdSerialTerminal_ = pushButton("Serial Terminal", "cmdSerialTerminal");
  lblIteration_ = new QLabel;
  lblIteration_->setObjectName("lblIteration");
  lblStatus_ = new QLabel;
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setMinimumWidth(320);

  auto* motion = new QGridLayout;
  const std::pair<const char*, QLineEdit*> boxes[] = {
      {"MIN", txtMin_},
      {"MAX", txtMax_},
      {"T (0 - 100%)", txtT_},
      {"Acceleration (0 - 400000)", txtA_},
      {"Speed (0 - 80000)", txtV_},
  };
  int row = 0;
  // The row advances only with the box, so a label and its box share a row. After the five pairs
  // row is 5, where the move buttons go across both columns.
  for (const auto& [label, box] : boxes) {
    motion->addWidget(new QLabel(label), row, 0);
    motion->addWidget(box, row++, 1);
  }
  auto* moves = new QHBoxLayout;
  moves->addWidget(cmdMoveMin_);
  moves->addWidget(cmdMoveMax_);
  moves->addWidget(cmdStop_);
  motion->addLayout(moves, row, 0, 1, 2);

  auto* loadTest = new QGroupBox("Load Test (Moves from MIN to MAX waiting T seconds)");
  loadTest->setObjectName("fraLoadTest");
  auto* test = new QGridLayout(loadTest);
  test->addWidget(new QLabel("T (seconds) to wait at each destination"), 0, 0);
  test->addWidget(txtWait_, 0, 1);
  test->addWidget(cmdStartLoadTest_, 1, 0);
  test->addWidget(cmdReset_, 1, 1);
  test->addWidget(new QLabel("Iteration Number"), 2, 0);
  test->addWidget(lblIteration_, 2, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblStatus_, 1);
  bottom->addWidget(cmdSerialTerminal_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->addLayout(motion);
  layout->addWidget(loadTest);
  layout->addLayout(bottom);

  // Both move buttons share one path and differ only in the box whose value becomes the target
  // position.
  connect(cmdMoveMin_, &QPushButton::clicked, this, [this] { moveToBox(txtMin_); });
  connect(cmdMoveMax_, &QPushButton::clicked, this, [this] { moveToBox(txtMax_); });
  connect(cmdStop_, &QPushButton::clicked, this, [this] { stop(); });
  connect(cmdStartLoadTest_, &QPushButton::clicked, this, [this] { startLoadTest(); });
  connect(cmdReset_, &QPushButton::clicked, this, [this] { resetCounter(); });
  connect(cmdSerialTerminal_, &QPushButton::clicked, this, [this] { showSerialTerminal(); });
}

std::string TambleWindow::fieldFault(const QLineEdit* box) const {
  // Pairs the boxes with their rules by pointer. The checks on the boxes and sendMove() both use
  // this table, so they can't disagree on a limit.
  const std::pair<const QLineEdit*, const FieldRule*> rules[] = {
      {txtA_, &kAcceleration}, {txtV_, &kSpeed}, {txtT_, &kPower},
      {txtWait_, &kWait},      {txtMin_, &kMin}, {txtMax_, &kMax},
  };
  for (const auto& [field, rule] : rules)
    if (field == box) return ruleFault(*rule, box->text());
  // A box without a rule has no fault.
  return {};
}

void TambleWindow::addFieldChecks() {
  checks_ = new shell::FieldChecks(*this);
  // Each check captures its box pointer, so the boxes must have been created before this runs.
  for (QLineEdit* box : {txtA_, txtV_, txtT_, txtWait_, txtMin_, txtMax_})
    checks_->add(box, [this, box] { return fieldFault(box); });
}

void TambleWindow::openConnection() {
  // Declared outside the try block so that the message for a failure can name the port. It is
  // still empty if reading the configuration was what failed.
  std::string portName;
  try {
    portName = configuration().portName();
    const std::optional<int16_t> number = portNumberOf(portName);
    if (!number) {
      exclamation("The motor port \"" + portName +
                  "\" gives no port number from its fourth character on (as COM3 gives 3): "
                  "the connection to Tamble is not opened.");
      return;
    }
    korrin::Serial& serial = serialPort();
    serial.OpenPort(*number, 9600, "N", 8, 1, 0);
    // The port is asked for its state afterwards, so a failure to open that raises no exception is
    // also noticed and reported with the port's own text.
    portOpen_ = serial.isOpen();
    if (!portOpen_)
      exclamation("Can't open the connection to Tamble on port " + std::to_string(*number) + " (" +
                  portName + ") -> " + serial.lastFailure());
  } catch (const std::exception& failure) {
    exclamation("Can't open the connection to Tamble on " + portName + " -> " +
                tavlo::descriptionOf(failure));
  }
}

void TambleWindow::resetBoxes() {
  // These values all lie within the ranges of the field rules, so a move can be sent without
  // typing anything.
  txtMin_->setText("0");
  txtMax_->setText("80000");
  txtT_->setText("50");
  txtA_->setText("100000");
  txtV_->setText("30000");
  txtWait_->setText("1");
}

void TambleWindow::updateButtons() {
  // Without a port nothing would reach the actuator; during a load test a move or a second test
  // would interleave its lines with the test's.
  cmdStop_->setEnabled(portOpen_);
  // Must be called again whenever portOpen_ or loadTestRunning_ changes. Stop depends on the port
  // alone and so stays usable during a load test.
  for (QPushButton* button : {cmdMoveMin_, cmdMoveMax_, cmdStartLoadTest_})
    button->setEnabled(portOpen_ && !loadTestRunning_);
}

void TambleWindow::writeLine(const std::string& line) {
  korrin::Serial& serial = serialPort();
  serial.WritePort(line);
  // A write can fail without an exception and leave only a text behind. Turning that into an
  // exception keeps sendMove() from sending the rest of its lines.
  if (!serial.lastFailure().empty())
    throw tavlo::AutomationError(tavlo::ErrorNumber::DeviceIoError, serial.lastFailure());
}

void TambleWindow::sendMove(const QLineEdit* target) {
  // Every value is checked before the first line goes out: the actuator never gets a move of
  // mixed old and new values.
  const QLineEdit* const checked[] = {txtT_, txtV_, txtA_, target};
  // Only the target of this move is checked along with the three motion values: a fault in the MAX
  // box does not hold up a move to MIN.
  for (const QLineEdit* box : checked) {
    const std::string fault = fieldFault(box);
    if (!fault.empty())
      throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall, fault);
  }
  const auto value = [](const QLineEdit* box) {
    // The value is present here, because fieldFault() has just converted the same text and found
    // no fault.
    return std::to_string(*typedWholeNumber(box->text()));
  };
  // With the starting values a move to MIN sends *1T=50, *1V=30000, *1A=100000, *1P=0 and then
  // *1G. The line without a value goes last, and a failed write before it means that it is not
  // sent.
  writeLine("*1T=" + value(txtT_));
  writeLine("*1V=" + value(txtV_));
  writeLine("*1A=" + value(txtA_));
  writeLine("*1P=" + value(target));
  writeLine("*1G");
}

void TambleWindow::moveToBox(QLineEdit* target) {
  try {
    sendMove(target);
  } catch (const std::exception& failure) {
    exclamation("Received error -> " + tavlo::descriptionOf(failure), "Error!");
    return;
  }
  // The setting is in milliseconds and wait() takes seconds: 1500 becomes 1.5. After a failed move
  // there is no wait.
  utils().wait(static_cast<double>(shell::shellState().directTestMoveWait.count()) / 1000.0);
}

void TambleWindow::countMove() {
  // Counts single moves, so one round from MIN to MAX adds 2. Starting a test does not reset the
  // count; the Reset button and opening the window do.
  ++moves_;
  lblIteration_->setText(QString::number(moves_));
}

void TambleWindow::resetCounter() {
  moves_ = 0;
  lblIteration_->setText("0");
}

void TambleWindow::setStatus(const QString& text) {
  lblStatus_->setText(text);
}

void TambleWindow::waitUnlessStopped(double seconds) {
  // The window can be destroyed during a wait. The loop condition therefore tests this pointer
  // before it reads the member stopFlag_.
  QPointer<TambleWindow> alive(this);
  // A fixed end time keeps slices that take a little too long from adding up. A negative number of
  // seconds counts as 0.
  const auto deadline =
      korrin::timedWaitNow() + std::chrono::duration_cast<tavlo::MonotonicClock::duration>(
                                   std::chrono::duration<double>(std::max(seconds, 0.0)));
  do {
    // A wait of 0.12 seconds is made of slices of about 0.05, 0.05 and 0.02. The lower limit of 0
    // covers a deadline that passes between the loop's check and this line.
    const double left = std::chrono::duration<double>(deadline - korrin::timedWaitNow()).count();
    utils().wait(std::clamp(left, 0.0, kWaitSlice));
  } while (alive && !stopFlag_ && korrin::timedWaitNow() < deadline);
}

void TambleWindow::startLoadTest() {
  // Clears the flag left by an earlier stop; otherwise the loop below would end before its first
  // move.
  stopFlag_ = false;
  if (tavlo::trimBlanks(utf8(txtWait_->text())).empty()) {
    exclamation("Please enter the seconds to wait.", "Missing wait time");
    return;
  }
  QPointer<TambleWindow> alive(this);
  // Set before the first move, because the test runs inside this call while the window still takes
  // clicks. Disabling the start button prevents a second test within the first.
  loadTestRunning_ = true;
  updateButtons();
  try {
    // Read once, so a change to the wait box applies to the next test. sendMove() reads the other
    // boxes for every move, so changes to those take effect while the test runs.
    const std::optional<double> wait = typedNumber(txtWait_->text());
    // Ends in the handler below, which shows the error and lets the buttons be enabled again.
    if (!wait) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    setStatus("Starting the load test with " + displayNumber(*wait) + " seconds wait at each ends");
    // The flag is looked at before every move and after every wait: a stop ends the test at
    // once, and nothing is written after the stop's own line.
    while (!stopFlag_) {
      for (QLineEdit* target : {txtMin_, txtMax_}) {
        // Needed besides the outer condition: a stop during the wait at MIN must keep the move to
        // MAX from being sent.
        if (stopFlag_) break;
        setStatus(target == txtMin_ ? "Going to minimum..." : "Going to maximum...");
        sendMove(target);
        // Reached only when all lines of the move were written, so a failed move is not counted.
        countMove();
        waitUnlessStopped(*wait);
        // The window no longer exists, so neither its status nor its flags may be touched.
        if (!alive) return;
      }
    }
    setStatus("Stopped the load test");
  } catch (const std::exception& failure) {
    if (!alive) return;
    exclamation("Received error -> " + tavlo::descriptionOf(failure), "Error!");
  }
  // Checked once more after the handler, since the window may also go away while the message box
  // is open.
  if (!alive) return;
  loadTestRunning_ = false;
  updateButtons();
}

void TambleWindow::stop() {
  // Set before the write, so a running load test ends even when the line can't be sent.
  stopFlag_ = true;
  try {
    serialPort().WritePort("*1S");
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't stop the actuator -> " + tavlo::descriptionOf(failure));
  }
  setStatus("Stopped the load test");
}

void TambleWindow::showSerialTerminal() {
  try {
    // A failure to open the terminal is shown in a box and leaves this window and its connection
    // as they are.
    shell::showWindow(shell::kSerialTerminalWindow, true);
  } catch (const std::exception& failure) {
    exclamation(tavlo::descriptionOf(failure));
  }
}

void TambleWindow::closeEvent(QCloseEvent* event) {
  // The port is closed with the window and not only when the object is destroyed.
  unload();
  event->accept();
}

void TambleWindow::unload() {
  if (unloaded_) return;
  // Set before the work starts, so that a further call, from the destructor or during the steps
  // below, returns at once.
  unloaded_ = true;
  try {
    // A running load test ends before the port goes: it sees the flag after its present wait.
    if (loadTestRunning_) {
      // The flag goes first, as in stop(): no further move may be sent once the port is being
      // closed.
      stopFlag_ = true;
      serialPort().WritePort("*1S");
    }
    shell::windowLog(korrin::LogLevel::info, "Terminating connection to Tamble");
    serialPort().ClosePort();
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't close the connection to Tamble -> " + tavlo::descriptionOf(failure));
  }
  // Outside the try block, so the place is saved even when closing the port failed.
  saveWindowPlace(kStateName, *this);
}

}  // namespace tavlo::devices
