// The servo gain window: its controls, Upload, Download with the gains' ranges, and the start of
// the tuning utility with the read-back of every motor's gains.
#include "app/devices/servo_gain_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/shell_state.h"
#include "app/shell/tools.h"
#include "library/foundation/log.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/servo_gains.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/variant.h"

namespace tavlo::devices {
namespace {

using tavlo::MessageButtons;
using tavlo::MessageIcon;

// The gains in the order of the motor records (KP 1 to KG 8), with their labels; a typed value
// outside the gain's range (kServoGainRanges) is refused before anything is stored or sent.
struct Gain {
  // Forms both the object name of the gain's box ("txt" + "KP" gives txtKP) and the start of the
  // message that refuses its value.
  const char* name;
  const char* label;
};
// The position is the link between tables: entry i is gain number i + 1 for the motor and its
// record, box gainBoxes_[i] and range kServoGainRanges[i]. Reordering these rows alone would put a
// label over another gain's value.
constexpr Gain kGains[8] = {
    {"KP", "(Proportional coefficient) KP"},  {"KI", "(Integral coefficient) KI"},
    {"KD", "(Differential coefficient) KD"},  {"KL", "(Integral limit) KL"},
    {"KS", "(Differential sample rate) KS"},  {"KV", "(Velocity feed forward) KV"},
    {"KA", "(Acceleration feed forward) KA"}, {"KG", "(Gravitational coefficient) KG"},
};

constexpr const char* kWarning =
    "WARNING! The Tuning Utility performs a violent step motion where the shaft is rotated at "
    "maximum allowed acceleration and velocity. The entire body of the motor may also vibrate "
    "violently. It is advised that you take appropriate precautions accordingly.";

// Whole numbers as the user types and reads them: no group separators either way.
QLocale wholeNumberLocale() {
  // Starts from the default locale, so digits and sign follow the user's settings. Rejecting group
  // separators makes a text such as "1,500" fail under an English locale instead of being read as
  // 1500.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

// Gains 1 to 8 as the array the library takes (counted from 1).
tavlo::Variant gainArray(const korrin::ServoGains& gains) {
  // Both calibration calls of download() and the read-back after a tuning get their gains in this
  // form, with elements numbered 1 to 8.
  auto array = std::make_shared<tavlo::VariantArray>(tavlo::VarType::Long,
                                                     std::vector<tavlo::ArrayBound>{{1, 8}});
  for (int32_t which = 1; which <= 8; ++which) {
    // The array takes a list of indexes, one for each dimension, hence a list of one. The gains
    // themselves count from 0: element 3 (KD) comes from gains[2].
    const int32_t at[] = {which};
    array->at(at) = tavlo::Variant(gains[which - 1]);
  }
  return tavlo::Variant(std::move(array));
}

void showFailure(const std::string& text) {
  tavlo::uiServices()->messageBox(text, "", MessageButtons::Ok, MessageIcon::Exclamation);
}

// A failed operation: its box and its Error line.
void reportFailure(const std::string& operation, const std::exception& failure) {
  // The box and the log get the same words, for example "Upload of the tuning values failed -> "
  // followed by the description of the exception.
  const std::string text = operation + " -> " + tavlo::descriptionOf(failure);
  shell::windowLog(korrin::LogLevel::Error, text);
  showFailure(text);
}

}  // namespace

// load() fills the motor list and the gain boxes, so the controls must exist before it runs.
ServoGainWindow::ServoGainWindow(QWidget* owner) : QDialog(owner) {
  setObjectName("frmTuner");
  buildControls();
  load();
}

ServoGainWindow::~ServoGainWindow() {
  // An exception that left a destructor would end the program, so a failure to end the tool is
  // dropped here. Without a tools object there is nothing to end.
  try {
    if (const std::shared_ptr<shell::Tools>& tools = shell::shellState().tools) tools->exitTool();
  } catch (...) {
  }
}

void ServoGainWindow::buildControls() {
  setWindowTitle("Tuning the motors");
  setModal(true);
  cmbMotors_ = new QComboBox;
  cmbMotors_->setObjectName("cmbMotors");

  auto* frame = new QGroupBox("Tuning Values");
  frame->setObjectName("frmInnerTuningValues");
  auto* grid = new QGridLayout(frame);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  // Gains 1 to 4 go in the left half and 5 to 8 in the right. For KA, i is 6: row 2, label in
  // column 2, box in column 3.
  for (int i = 0; i < 8; ++i) {
    auto* box = new QLineEdit;
    box->setObjectName(QString("txt") + kGains[i].name);
    box->setMaximumWidth(120);
    // The array only points to the boxes. The grid layout hands them to the group box, which
    // deletes them with the window.
    gainBoxes_[i] = box;
    // Two columns of four gains.
    const int row = i % 4;
    const int column = (i / 4) * 2;
    auto* label = new QLabel(kGains[i].label);
    label->setBuddy(box);
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  cmdUpload_ = pushButton("Upload Tuning Values", "cmdUploadTuningValues");
  cmdUpload_->setToolTip("Transfer tuning values from Motor to Form");
  cmdDownload_ = pushButton("Download Tuning Values", "cmdDownloadTuningValues");
  cmdDownload_->setToolTip("Transfer tuning values from PC to Motor and Database");
  cmdLaunch_ = pushButton("Launch Tuner", "cmdLaunchTuner");
  cmdLaunch_->setToolTip("Launch Graphic Tuner");
  auto* warning = new QLabel(kWarning);
  warning->setObjectName("Label3");
  warning->setWordWrap(true);
  QFont bold = warning->font();
  bold.setBold(true);
  warning->setFont(bold);

  auto* motorRow = new QHBoxLayout;
  motorRow->addWidget(new QLabel("Motor"));
  motorRow->addWidget(cmbMotors_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdUpload_);
  buttons->addWidget(cmdDownload_);
  buttons->addWidget(cmdLaunch_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  layout->addLayout(motorRow);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  layout->addWidget(warning);
  setMinimumWidth(620);

  // The activated signal comes only from a choice by the user, not from setCurrentIndex, which is
  // why load() shows the first motor's gains itself. A choice overwrites edits that were typed but
  // not downloaded.
  connect(cmbMotors_, &QComboBox::activated, this, [this] { showStoredGains(); });
  connect(cmdUpload_, &QPushButton::clicked, this, [this] { upload(); });
  connect(cmdDownload_, &QPushButton::clicked, this, [this] { download(); });
  connect(cmdLaunch_, &QPushButton::clicked, this, [this] { launchTuner(); });
}

// Names are added in motor order without gaps, because selectedMotor() derives the motor number
// from the list position. With no motors the list and the boxes stay empty.
void ServoGainWindow::load() {
  const int32_t count = connectedMotorCount();
  for (int32_t i = 1; i <= count; ++i)
    cmbMotors_->addItem(QString::fromStdString(connectedMotor(i).name()));
  if (count > 0) {
    cmbMotors_->setCurrentIndex(0);
    showStoredGains();
  }
}

// List positions count from 0 and motors from 1. An empty list has position -1 and so gives 0,
// which upload() and download() take as no motor.
int16_t ServoGainWindow::selectedMotor() const {
  return static_cast<int16_t>(cmbMotors_->currentIndex() + 1);
}

void ServoGainWindow::showStoredGains() {
  korrin::ServoGains gains{};
  // Reads the record gain by gain. These calls are outside the try below, so an exception from
  // them reaches the caller.
  for (int16_t which = 1; which <= 8; ++which)
    gains[static_cast<size_t>(which - 1)] = calibration().getTuningValue(selectedMotor(), which);
  // Gains never stored are not the motor's: the motor kept its own (they are not sent to it), and
  // those are shown until the user downloads others.
  if (korrin::servoGainsNeverSet(gains)) {
    // A motor that can't be read is only logged here, without a box. The assignment does not
    // happen when motorGains() throws, so the boxes then show the eight zeros of the record.
    try {
      gains = motorGains(selectedMotor());
    } catch (const std::exception& failure) {
      shell::windowLog(korrin::LogLevel::WARNING, "Can't read the tuning values of motor " +
                                                      std::to_string(selectedMotor()) + " -> " +
                                                      tavlo::descriptionOf(failure));
    }
  }
  showGains(gains);
}

void ServoGainWindow::showGains(const korrin::ServoGains& gains) {
  // The same number format as in typedGains(), so a text written here can be read back unchanged.
  const QLocale locale = wholeNumberLocale();
  for (size_t i = 0; i < gains.size(); ++i)
    gainBoxes_[i]->setText(locale.toString(gains[i]));
}

// Asks the motor for one gain at a time. If one of the eight reads throws, the caller gets no
// gains at all rather than a mixture of read values and zeros.
korrin::ServoGains ServoGainWindow::motorGains(int16_t motorIndex) {
  korrin::IMotor& motor = connectedMotor(motorIndex);
  korrin::ServoGains gains{};
  for (int16_t which = 1; which <= 8; ++which)
    gains[static_cast<size_t>(which - 1)] = motor.getTuningValue(which);
  return gains;
}

void ServoGainWindow::upload() {
  if (selectedMotor() < 1) return;
  try {
    // The scope ends with the try block, on failure as well, so the hourglass is gone before a
    // message box opens.
    const shell::HourglassScope hourglass;
    // The boxes change only after all eight gains were read, so a failed upload leaves their texts
    // as they were. Nothing is written to the record: that takes a download.
    showGains(motorGains(selectedMotor()));
  } catch (const std::exception& failure) {
    reportFailure("Upload of the tuning values failed", failure);
    return;
  }
  tavlo::uiServices()->messageBox(
      "Successfully uploaded tuning values from " + connectedMotor(selectedMotor()).name(),
      "Upload successful", MessageButtons::Ok, MessageIcon::Information);
}

std::optional<korrin::ServoGains> ServoGainWindow::typedGains() {
  const QLocale locale = wholeNumberLocale();
  korrin::ServoGains gains{};
  // Stops at the first box that fails, so the user gets one message at a time, in the order KP to
  // KG.
  for (int i = 0; i < 8; ++i) {
    bool ok = false;
    // Parsed with 64 bits, so a long entry such as 3000000000 is compared with the range as typed
    // and not after wrapping. An empty box leaves ok false and is refused like any other text that
    // is no number.
    const qlonglong value = locale.toLongLong(gainBoxes_[i]->text().trimmed(), &ok);
    const korrin::ServoGainRange& range = korrin::kServoGainRanges[static_cast<size_t>(i)];
    if (!ok || value < range.lowest || value > range.highest) {
      // The limits are written with the locale that reads the boxes, so they appear in the form in
      // which they can be typed.
      showFailure(std::string(kGains[i].name) + " must be a whole number from " +
                  locale.toString(range.lowest).toStdString() + " to " +
                  locale.toString(range.highest).toStdString() + ".");
      gainBoxes_[i]->setFocus();
      gainBoxes_[i]->selectAll();
      return std::nullopt;
    }
    // Narrowed only after the range check has passed.
    gains[i] = static_cast<int32_t>(value);
  }
  return gains;
}

void ServoGainWindow::download() {
  if (selectedMotor() < 1) return;
  // Every box is read and checked before anything is stored or sent.
  const std::optional<korrin::ServoGains> gains = typedGains();
  if (!gains) return;
  try {
    const shell::HourglassScope hourglass;
    const tavlo::Variant values = gainArray(*gains);
    // The record is written first. If that throws, the motor is sent nothing; if the second call
    // throws, the record already holds the new gains.
    calibration().downloadTuningValuesToDatabase(selectedMotor(), values);
    calibration().downloadTuningValuesToMotors(selectedMotor(), values);
  } catch (const std::exception& failure) {
    reportFailure("Download of the tuning values failed", failure);
    return;
  }
  tavlo::uiServices()->messageBox(
      "Successfully downloaded tuning values to " + connectedMotor(selectedMotor()).name(),
      "Download successful", MessageButtons::Ok, MessageIcon::Information);
}

void ServoGainWindow::launchTuner() {
  // The window can be destroyed while the tool call is in progress. The guarded pointer then turns
  // null, and no member may be touched after that.
  QPointer<ServoGainWindow> self(this);
  bool ran = false;
  // Set before the launch, so that the buttons and the close paths are blocked for the whole time
  // the call lasts.
  setToolRunning(true);
  try {
    ran = shell::required(shell::shellState().tools).launchTool(shell::ToolIDs::TUNER_TOOL);
  } catch (const std::exception& failure) {
    // Only the members need the window. reportFailure() is a free function and reports even when
    // the window is gone.
    if (self) setToolRunning(false);
    reportFailure("The Tuner could not be launched", failure);
    return;
  }
  if (!self) return;
  setToolRunning(false);
  // A tool that did not run changed nothing in the motors.
  if (!ran) return;
  // A tuning run moves the motor and sets its position to 0: no motor may count as homed now.
  const int32_t count = connectedMotorCount();
  // Each motor has its own try block: a failure at motor 2 is logged and motor 3 is still
  // invalidated.
  for (int32_t i = 1; i <= count; ++i) {
    try {
      calibration().invalidateHoming(static_cast<int16_t>(i));
    } catch (const std::exception& failure) {
      shell::windowLog(korrin::LogLevel::Error, "Can't invalidate the homing of motor " +
                                                    std::to_string(i) + " -> " +
                                                    tavlo::descriptionOf(failure));
    }
  }
  shell::windowLog(korrin::LogLevel::WARNING,
                   "The Tuner ran: it may have moved the motors and reset their positions, so "
                   "every motor must be homed again.");
  // Comes after the homing step, so a motor that can't be read does not keep any motor counted as
  // homed.
  try {
    const shell::HourglassScope hourglass;
    readBackAllGains();
  } catch (const std::exception& failure) {
    showFailure("Got error while receiving tuning values -> " + tavlo::descriptionOf(failure));
  }
}

void ServoGainWindow::readBackAllGains() {
  const int32_t count = connectedMotorCount();
  for (int32_t i = 1; i <= count; ++i) {
    // The motor is read completely before its record is written, so a failed read leaves that
    // record untouched.
    const korrin::ServoGains gains = motorGains(static_cast<int16_t>(i));
    calibration().downloadTuningValuesToDatabase(static_cast<int16_t>(i), gainArray(gains));
    // Refreshed right after the selected motor's record was written, so its boxes are up to date
    // even if a later motor fails.
    if (i == selectedMotor()) showStoredGains();
  }
}

void ServoGainWindow::setToolRunning(bool running) {
  // The flag is what closeEvent() and reject() look at; the buttons alone would not keep the
  // window open.
  toolRunning_ = running;
  for (QPushButton* button : {cmdUpload_, cmdDownload_, cmdLaunch_})
    button->setEnabled(!running);
}

void ServoGainWindow::closeEvent(QCloseEvent* event) {
  // When no tool runs, QDialog's own handler closes the window by way of reject(), which then
  // passes the request on.
  if (!toolRunning_) {
    QDialog::closeEvent(event);
    return;
  }
  // Ignoring the event keeps the window open; reject() is called for its message, since it returns
  // early while the tool runs.
  event->ignore();
  reject();
}

void ServoGainWindow::reject() {
  if (toolRunning_) {
    // The Tuner owns the motors' port now: ending it mid-run would leave the chain at its rate
    // and the motor loosened. The box does not hold up the wait for the tool.
    tavlo::uiServices()->showMessageBox(this,
                                        "The Tuner is still running. This window can be closed "
                                        "once the Tuner has been closed.",
                                        "", MessageButtons::Ok, MessageIcon::Exclamation, {});
    return;
  }
  QDialog::reject();
}

}  // namespace tavlo::devices
