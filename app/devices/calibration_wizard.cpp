// The calibration wizard: its pages and frames, the step tables, the actions on the motor and
// the special commands.
#include "app/devices/calibration_wizard.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "app/devices/display_numbers.h"
#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/qt_text.h"
#include "library/foundation/no_value.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
namespace MC = korrin::MotorConstants;

constexpr const char* kCommandFailure = "Received error while sending command to motor -> ";
constexpr const char* kLoadFailure = "Received error while loading Calibration form -> ";
// The cylinder has six control groups in steps_ and the rotor four, but the last group, the
// closing message with Done, is not counted as a step. The caption therefore ends at (5/5) or
// (3/3) when that group is reached.
constexpr int kStepCount[] = {5, 3};

// The label is created without a parent, so the caller has to put it into a layout, which hands it
// to the page that owns it.
QLabel* instruction(const QString& text, const QString& name = {}) {
  auto* label = new QLabel(text);
  if (!name.isEmpty()) label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

void showFailure(const char* prefix, const std::exception& failure) {
  uiServices()->messageBox(prefix + tavlo::descriptionOf(failure), "", MessageButtons::Ok,
                           MessageIcon::None);
}

// A text that is no number fails as the run time's conversion does.
double travelNumber(const QString& text) {
  // Thrown inside travelEntered's command(), the mismatch becomes a message box, and the wizard
  // stays at the travel step with the box still open for another entry.
  const auto value = typedNumber(text);
  if (!value) throw AutomationError(ErrorNumber::TypeMismatch);
  return *value;
}

}  // namespace

CalibrationWizard::CalibrationWizard(QWidget* owner) : QDialog(owner) {
  setObjectName("frmCalibration");
  // Only empty controls are made here. The motor and slide arrive through init(), and the texts
  // that depend on them are filled by load() at the first show.
  buildControls();
}

CalibrationWizard::~CalibrationWizard() = default;

void CalibrationWizard::buildControls() {
  setWindowTitle("Calibrate");
  setModal(true);
  calibrateTab_ = new QTabWidget;
  calibrateTab_->setObjectName("calibrateTab");
  // Both pages are built before the step tables and the connections below, because these use the
  // control pointers that the page builders assign.
  calibrateTab_->addTab(buildCalibrationPage(), "Calibration");
  calibrateTab_->addTab(buildMiscellaneousPage(), "Miscellaneous");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(calibrateTab_);
  // The window follows its layout's size hint and cannot be resized by hand, so it shrinks to fit
  // once load() hides the frame that is not used.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The index of a group is the number of steps done when it becomes active. Order within a group
  // matters too: setStep gives the focus to the last control, so the travel box and Done come
  // after their labels. The closing message and Done belong to both tables.
  steps_[Cylinder] = {{cmdServoOff_[Cylinder]},
                      {chkPositionSet_[Cylinder]},
                      {lblLengthUnit_, txtTravel_},
                      {cmdCalibrate_[Cylinder]},
                      {cmdVerify_},
                      {lblDoneMessage_, cmdDone_}};
  steps_[Rotary] = {{cmdServoOff_[Rotary]},
                    {chkPositionSet_[Rotary]},
                    {cmdCalibrate_[Rotary]},
                    {lblDoneMessage_, cmdDone_}};

  for (const Frame frame : {Cylinder, Rotary}) {
    connect(cmdServoOff_[frame], &QPushButton::clicked, this, [this, frame] { servoOff(frame); });
    // Only the user's click confirms the position: the wizard's own clearing emits no click.
    connect(chkPositionSet_[frame], &QPushButton::clicked, this,
            [this, frame] { positionSet(frame); });
    connect(cmdCalibrate_[frame], &QPushButton::clicked, this, [this, frame] { calibrate(frame); });
  }
  // The travel step has no button of its own. Enter in the box, caught by eventFilter, is what
  // sends the travel and moves the wizard on.
  txtTravel_->installEventFilter(this);
  connect(cmdVerify_, &QPushButton::clicked, this, [this] { verify(); });
  connect(cmdDone_, &QPushButton::clicked, this, [this] { finish(); });
  connect(cmdStartOver_, &QPushButton::clicked, this, [this] {
    // During a calibration this handler runs inside calibrate()'s event pump. It can only raise
    // the flag. calibrate() resumes after the handler has returned, finds the wait cut short and
    // leaves the step set by startOver() alone.
    endCalibrationWait();
    startOver();
  });
  // Closing runs reject(), which ends a calibration wait first.
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { close(); });
  connect(cmdMiscDone_, &QPushButton::clicked, this, [this] { close(); });
  connect(cmdMiscIgnoreLimitsON_, &QPushButton::clicked, this, [this] { ignoreLimits(1); });
  connect(cmdMiscIgnoreLimitsOFF_, &QPushButton::clicked, this, [this] { ignoreLimits(0); });
  connect(cmdMiscReset_, &QPushButton::clicked, this, [this] { softwareReset(); });
}

QWidget* CalibrationWizard::buildCalibrationPage() {
  auto* page = new QWidget;
  lblHeader_ = new QLabel;
  lblHeader_->setObjectName("lblHeader");
  lblHeader_->setWordWrap(true);
  // Both frames are built and stacked in the same layout whatever the motor is. load() shows one
  // of them and hides the other.
  frames_[Cylinder] = buildCylinderFrame();
  frames_[Rotary] = buildRotaryFrame();
  lblDoneMessage_ = instruction(
      "Slide is calibrated now. This needs to be done only once during the initial factory "
      "settings. However, if any of the parts affecting the calibration (e.g. position sensor) "
      "are replaced, this process must be repeated again.",
      "lblDoneMessage");
  cmdStartOver_ = pushButton("Start Over", "cmdStartOver");
  cmdCancel_ = pushButton("Cancel", "cmdCancel");
  cmdDone_ = pushButton("Done", "cmdDone");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdStartOver_);
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdDone_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(lblHeader_);
  layout->addWidget(frames_[Cylinder]);
  layout->addWidget(frames_[Rotary]);
  layout->addWidget(lblDoneMessage_);
  layout->addStretch(1);
  layout->addLayout(buttons);
  return page;
}

QGroupBox* CalibrationWizard::buildCylinderFrame() {
  auto* frame = new QGroupBox("Calibration Steps");
  frame->setObjectName("frmCalibrationVD");
  cmdServoOff_[Cylinder] = pushButton("Servo OFF", "cmdServoOff_0");
  chkPositionSet_[Cylinder] = pushButton("Position Set", "chkPositionSet_0");
  // Being checkable, the button stays pressed as a record of the user's confirmation until setStep
  // returns to step 0 or 1.
  chkPositionSet_[Cylinder]->setCheckable(true);
  txtTravel_ = new QLineEdit;
  txtTravel_->setObjectName("txtTravel");
  txtTravel_->setMaximumWidth(110);
  lblLengthUnit_ = new QLabel;
  lblLengthUnit_->setObjectName("lblLengthUnit");
  lblLengthUnit_->setMinimumWidth(40);
  cmdCalibrate_[Cylinder] = pushButton("Calibrate", "cmdCalibrate_0");
  cmdVerify_ = pushButton("Verify", "cmdVerify");

  auto* travel = new QHBoxLayout;
  travel->setSpacing(6);
  travel->addWidget(txtTravel_);
  travel->addWidget(lblLengthUnit_);
  auto* grid = new QGridLayout(frame);
  grid->setColumnStretch(0, 1);
  grid->setColumnMinimumWidth(0, 380);
  grid->setVerticalSpacing(10);
  grid->addWidget(instruction("1) Turn servo OFF.", "lbl1"), 0, 0);
  grid->addWidget(cmdServoOff_[Cylinder], 0, 1);
  grid->addWidget(instruction("2) Manually position the slide to desired zero position (usually "
                              "very close to the motor).",
                              "lbl2"),
                  1, 0);
  grid->addWidget(chkPositionSet_[Cylinder], 1, 1);
  grid->addWidget(instruction("3) Decide on the maximum distance slide can travel for "
                              "calibration purpose. Greater the distance, more accurate the "
                              "results would be. Usually, this distance is equal to maximum "
                              "stroke length for the slide. ",
                              "lbl3"),
                  2, 0);
  grid->addLayout(travel, 2, 1);
  grid->addWidget(instruction("4) Start calibration. This moves the slide to the distance "
                              "specified in step 3.",
                              "lbl4"),
                  3, 0);
  grid->addWidget(cmdCalibrate_[Cylinder], 3, 1);
  grid->addWidget(instruction("5) Verify the status of Calibration to make sure that Calibration "
                              "process is successful.",
                              "lbl5"),
                  4, 0);
  grid->addWidget(cmdVerify_, 4, 1);
  return frame;
}

QGroupBox* CalibrationWizard::buildRotaryFrame() {
  auto* frame = new QGroupBox("Calibration Steps");
  frame->setObjectName("frmCalibrationOZ");
  cmdServoOff_[Rotary] = pushButton("Servo OFF", "cmdServoOff_1");
  chkPositionSet_[Rotary] = pushButton("Position Set", "chkPositionSet_1");
  chkPositionSet_[Rotary]->setCheckable(true);
  cmdCalibrate_[Rotary] = pushButton("Calibrate", "cmdCalibrate_1");

  auto* grid = new QGridLayout(frame);
  grid->setColumnStretch(0, 1);
  grid->setColumnMinimumWidth(0, 380);
  grid->setVerticalSpacing(10);
  grid->addWidget(instruction("In Oskel, the only calibration required is that for setting "
                              "mechanical zero at factory."),
                  0, 0, 1, 2);
  grid->addWidget(instruction("1) Turn servo OFF."), 1, 0);
  grid->addWidget(cmdServoOff_[Rotary], 1, 1);
  grid->addWidget(
      instruction("2) Manually position the Oskel where you would like to set factory zero "
                  "position."),
      2, 0);
  grid->addWidget(chkPositionSet_[Rotary], 2, 1);
  grid->addWidget(instruction("3) Start calibration."), 3, 0);
  grid->addWidget(cmdCalibrate_[Rotary], 3, 1);
  return frame;
}

QWidget* CalibrationWizard::buildMiscellaneousPage() {
  auto* page = new QWidget;
  lblMiscHeader_ = new QLabel;
  lblMiscHeader_->setObjectName("lblMiscHeader");
  lblMiscHeader_->setWordWrap(true);
  cmdMiscIgnoreLimitsOFF_ = pushButton("Ignore Limits OFF", "cmdMiscIgnoreLimitsOFF");
  cmdMiscIgnoreLimitsON_ = pushButton("Ignore Limits ON", "cmdMiscIgnoreLimitsON");
  cmdMiscReset_ = pushButton("Vandry Software Reset", "cmdMiscReset");
  cmdMiscDone_ = pushButton("Done", "cmdMiscDone");

  auto* special = new QGroupBox("Special Commands");
  auto* commands = new QHBoxLayout(special);
  commands->addWidget(cmdMiscIgnoreLimitsOFF_);
  commands->addWidget(cmdMiscIgnoreLimitsON_);
  commands->addWidget(cmdMiscReset_);
  auto* doneRow = new QHBoxLayout;
  doneRow->addStretch(1);
  doneRow->addWidget(cmdMiscDone_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(lblMiscHeader_);
  layout->addWidget(special);
  layout->addStretch(1);
  layout->addLayout(doneRow);
  return page;
}

// Has to come before the first show. load() runs once only, so a later call would change the motor
// that gets the commands but not the texts or the visible frame.
void CalibrationWizard::init(std::shared_ptr<korrin::SlideData> slide, int16_t motorIndex) {
  slide_ = std::move(slide);
  motorIndex_ = motorIndex;
  motor_ = linearSlides().motors()->itemAs<korrin::IMotor>(motorIndex);
}

void CalibrationWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt can send a show event again, for instance after the window was hidden. Loading then would
  // throw the user back to the first step.
  if (loaded_) return;
  // Set before the call, so that another show event arriving while load() is still at work does
  // not start it a second time.
  loaded_ = true;
  load();
}

void CalibrationWizard::load() {
  calibrateTab_->setCurrentIndex(0);
  // load() runs inside a Qt event handler, which exceptions must not leave, so a missing motor or
  // a failed read ends in a message box here.
  try {
    korrin::IMotor& motor = shell::required(motor_);
    const korrin::SlideData& slide = shell::required(slide_);
    lblHeader_->setText(
        qtText("Following are the steps involved in calibrating the " + motor.name()));
    lblLengthUnit_->setText(
        qtText(measurement().getPositionUnit(slide.motorType(), false, korrin::NO_VALUE)));
    // The slide's stroke is kept in millimetres and converted to the display unit. It is offered
    // as the default travel, which the user may overtype before pressing Enter.
    txtTravel_->setText(
        displayNumber(measurement().getPosition(korrin::Units::mm, configuration().unit(),
                                                slide.stroke(), slide.pitch(), slide.motorType())));
    lblMiscHeader_->setText(
        qtText("Following special commands can be sent to the " + motor.name()));
    // The motor type is a set of bits, so it is tested with a mask and not compared. A type
    // without the VD bit gets the rotary frame.
    const Frame frame = (motor.motorType() & MC::TYPE_VD) ? Cylinder : Rotary;
    frames_[frame]->show();
    // With the frames numbered 0 and 1, 1 - frame is always the other one.
    frames_[1 - frame]->hide();
    // Step 0 is set before the motor is asked, so the frame is in a defined state even if
    // isServoOff() throws. A servo that is already off then skips the first step.
    setStep(frame, 0);
    if (motor.isServoOff()) setStep(frame, 1);
  } catch (const std::exception& failure) {
    showFailure(kLoadFailure, failure);
  }
}

// Example: setStep(Cylinder, 2) enables the unit label and the travel box, disables the other five
// groups and shows (2/5). Start Over and Cancel are in no group, so they are not touched here. A
// count outside the table disables every group and moves no focus.
void CalibrationWizard::setStep(Frame frame, int stepsDone) {
  frame_ = frame;
  step_ = stepsDone;
  const auto& groups = steps_[frame];
  for (size_t group = 0; group < groups.size(); ++group)
    for (QWidget* control : groups[group])
      control->setEnabled(static_cast<int>(group) == stepsDone);
  if (stepsDone <= 1) chkPositionSet_[frame]->setChecked(false);
  // The focus comes after the loop because a disabled widget cannot take it.
  if (stepsDone >= 0 && stepsDone < static_cast<int>(groups.size()))
    groups[static_cast<size_t>(stepsDone)].back()->setFocus();
  frames_[frame]->setTitle(
      QString("Calibration Steps (%1/%2)").arg(stepsDone).arg(kStepCount[frame]));
}

void CalibrationWizard::setCalibrating(bool calibrating) {
  calibrating_ = calibrating;
  if (calibrating) {
    // Cleared before each wait. A flag left over from an earlier Start Over or Cancel would end
    // the new wait at once.
    calibrationWaitEnded_ = false;
    // The search is recursive, so it also reaches the buttons of the hidden frame and of the
    // Miscellaneous page, and no second command can be started from there during the wait.
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b != cmdStartOver_ && b != cmdCancel_) b->setEnabled(false);
    return;
  }
  // The step buttons are left out on purpose. Which of them may be enabled depends on the step, so
  // that is left to setStep.
  for (QPushButton* b : {cmdStartOver_, cmdCancel_, cmdMiscIgnoreLimitsOFF_, cmdMiscIgnoreLimitsON_,
                         cmdMiscReset_, cmdMiscDone_})
    b->setEnabled(true);
}

// Handlers move to the next step only when this gives true. After a failure the step stays where
// it was, and the user can press the same button again.
bool CalibrationWizard::command(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& failure) {
    showFailure(kCommandFailure, failure);
    return false;
  }
}

void CalibrationWizard::servoOff(Frame frame) {
  if (command([this] { shell::required(motor_).stopServo(); })) setStep(frame, 1);
}

// A checkable button changes its state before it emits clicked, so a first press is seen here as
// checked. Nothing is sent to the motor. Step 2 disables the button, so the confirmation cannot be
// taken back except through Start Over.
void CalibrationWizard::positionSet(Frame frame) {
  // The user confirms that the slide or rotor stands where its zero is to be.
  if (chkPositionSet_[frame]->isChecked()) setStep(frame, 2);
}

void CalibrationWizard::travelEntered() {
  // Reading, converting and sending share one command(), so a bad number, a failed conversion and
  // a motor error are all shown the same way and all keep the wizard at step 2.
  const bool sent = command([this] {
    const double travel = travelNumber(txtTravel_->text());
    // The pitch and type of the slide in the motor's record, which may differ from the one the
    // wizard was opened with.
    const auto slide = configuration().slideOfMotor(motorIndex_);
    // The typed travel is in the display unit, while the motor is given whole counts. Pitch and
    // motor type are needed for the conversion between them.
    const double counts = measurement().getPosition(configuration().unit(), korrin::Units::dvu,
                                                    travel, slide->pitch(), slide->motorType());
    shell::required(motor_).setTravel(tavlo::toInt32(counts));
  });
  if (sent) setStep(Cylinder, 3);
}

// The end of the wait says only that the time has passed, not that the calibration worked. The
// cylinder therefore goes on to step 4, where Verify reads the status, while the rotor has no such
// step and goes straight to step 3 with Done.
void CalibrationWizard::calibrate(Frame frame) {
  setCalibrating(true);
  shell::setMousePointer(shell::MousePointer::Hourglass);
  // Stays false when the wait is cut short, which keeps the last line from overwriting the step
  // that Start Over has set.
  bool waitedToTheEnd = false;
  try {
    shell::required(motor_).Calibrate();
    waitedToTheEnd = waitWhileCalibrating();
  } catch (const std::exception& failure) {
    // Pointer and buttons are restored before the message box opens, so the user does not meet it
    // with an hourglass and a locked window behind it.
    shell::setMousePointer(shell::MousePointer::Default);
    setCalibrating(false);
    // setCalibrating(true) disabled the step buttons, and setCalibrating(false) does not bring
    // them back. Setting the current step again rebuilds the frame's state.
    setStep(frame, step_);
    // The pressed button stays disabled: Start Over begins the sequence again.
    cmdCalibrate_[frame]->setEnabled(false);
    showFailure(kCommandFailure, failure);
    return;
  }
  shell::setMousePointer(shell::MousePointer::Default);
  setCalibrating(false);
  // Start Over or Cancel ended the wait and has set the window already.
  if (waitedToTheEnd) setStep(frame, frame == Cylinder ? 4 : 3);
}

bool CalibrationWizard::waitWhileCalibrating() {
  // A negative wait is raised to zero, which puts the deadline at the present moment. The explicit
  // cast is needed because fractional seconds do not convert implicitly to the clock's whole
  // ticks.
  const auto wait = std::chrono::duration_cast<tavlo::MonotonicClock::duration>(
      std::chrono::duration<double>(std::max(calibrationWait_, 0.0)));
  // A press of Start Over or Cancel is seen within the pump's short poll.
  return !tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + wait,
                                 [this] { return calibrationWaitEnded_; });
}

// Does nothing when no calibration is running, so Start Over and reject() can call it at any time.
// It only sets a flag, and the wait ends when the pump next tests it.
void CalibrationWizard::endCalibrationWait() {
  if (calibrating_) calibrationWaitEnded_ = true;
}

void CalibrationWizard::verify() {
  int16_t status = -1;
  if (!command([&] {
        // Homing is invalidated before the status is read, so it is dropped even if that read
        // fails.
        calibration().invalidateHoming(motorIndex_);
        status = shell::required(motor_).getCalibrateStatus();
      }))
    return;
  struct Outcome {
    std::string text;
    const char* title;
    MessageIcon icon;
  };
  const std::string name = motor_->name();
  // Stays empty for a status that is not listed below. No box is shown then, and the wizard stays
  // at Verify, which can be pressed again.
  std::optional<Outcome> outcome;
  switch (status) {
    case MC::TYPE_TB_CALIBRATION_VD_OK:
      outcome = Outcome{"Calibration succeeded without any errors.", "Calibration success",
                        MessageIcon::None};
      break;
    case MC::TYPE_TB_CALIBRATION_VD_NONE:
      outcome = Outcome{"Motor " + name + " is not calibrated yet", "No Calibration",
                        MessageIcon::Exclamation};
      break;
    case MC::TYPE_TB_CALIBRATION_VD_FAIL_SENSOR:
      outcome = Outcome{"Calibration failed due to sensor failure.", "Calibration failed!",
                        MessageIcon::Critical};
      break;
    case MC::TYPE_TB_CALIBRATION_VD_FAIL_MOTION:
      outcome = Outcome{"Calibration failed due to motion failure.", "Calibration failed!",
                        MessageIcon::Critical};
      break;
    case MC::TYPE_TB_CALIBRATION_VD_FAIL_NVWRITE:
      outcome = Outcome{"Calibration failed due to NonVolatile write failure.",
                        "Calibration failed!", MessageIcon::Critical};
      break;
    default:
      break;
  }
  if (outcome)
    uiServices()->messageBox(outcome->text, outcome->title, MessageButtons::Ok, outcome->icon);
  // Only a successful status opens the last group with Done. After the other results the user can
  // verify again or use Start Over.
  if (status == MC::TYPE_TB_CALIBRATION_VD_OK) setStep(Cylinder, 5);
}

void CalibrationWizard::finish() {
  // The rotary sequence has no Verify, so this is where its homing is invalidated. If that fails,
  // the window stays open and Done can be pressed again.
  if (command([this] { calibration().invalidateHoming(motorIndex_); })) close();
}

void CalibrationWizard::startOver() {
  // No command reaches the motor; its type picks the frame.
  command([this] {
    // The lambda runs in command() only for its message box on failure. Unlike load(), this does
    // not ask whether the servo is already off, so the sequence begins at step 0. A type with
    // neither bit changes nothing.
    const int16_t type = shell::required(motor_).motorType();
    if (type & MC::TYPE_VD)
      setStep(Cylinder, 0);
    else if (type & MC::TYPE_OZ)
      setStep(Rotary, 0);
  });
}

void CalibrationWizard::ignoreLimits(int16_t status) {
  command([this, status] { shell::required(motor_).ignoreLimits(status); });
}

void CalibrationWizard::softwareReset() {
  const MessageAnswer answer = uiServices()->messageBox(
      "Do you really want to reset all non-volatile variables to their default settings?\r\nThis "
      "will also reset all calibration and BCD data.",
      "Reset non-volatile data?", MessageButtons::YesNo, MessageIcon::Exclamation);
  if (answer != MessageAnswer::Yes) return;
  command([this] {
    // The order matters: if the reset throws, the lambda is left and the homing data is kept,
    // since the motor was not reset. The wizard's step does not change either way.
    shell::required(motor_).firmwareReset();
    calibration().invalidateHoming(motorIndex_);
  });
}

void CalibrationWizard::reject() {
  // When the window closes during a calibration, calibrate() is still on the stack and goes on to
  // use members after the pump returns. The wizard object must therefore outlive this call.
  endCalibrationWait();
  QDialog::reject();
}

bool CalibrationWizard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtTravel_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Return is the key of the main keyboard, Enter that of the number pad. Giving true consumes
      // the key, so the dialog does not also press its default button.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        travelEntered();
        return true;
      }
    } else if (event->type() == QEvent::FocusIn) {
      // The caret goes to the end once the box has taken the focus (and any selection).
      QMetaObject::invokeMethod(
          txtTravel_, [box = txtTravel_] { box->end(false); }, Qt::QueuedConnection);
    }
  }
  // Focus events are passed on, so the box still does its own focus handling. The queued caret
  // move runs after that.
  return QDialog::eventFilter(watched, event);
}

}  // namespace tavlo::devices
