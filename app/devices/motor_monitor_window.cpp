// The motor monitor: its controls, the updates from the chosen motor, and the user's switches.
#include "app/devices/motor_monitor_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/devices/display_numbers.h"
#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/bgr_color.h"
#include "app/shell/qt_text.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/state_settings.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_simulation.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;

// Key under which the window state is stored and read back. load() and unload() must use the same
// one, or the window would not find its last state.
constexpr const char* kWindowName = "MotorMonitor";
constexpr const char* kCaption = "Motor Monitor";
// The error of a list index beyond the list.
constexpr int kInvalidPropertyValue = 380;

// Indicator colours: the condition present and absent.
constexpr uint32_t kConditionColor = 0x80;
constexpr uint32_t kClearColor = 0x80FF80;
// Inputs and outputs on and off.
constexpr uint32_t kOnColor = 0xFF00;
// The low byte is red and the next one green, so 0xFF is pure red and 0xFF00 pure green.
constexpr uint32_t kOffColor = 0xFF;

// The indicators of the status frame: status bit, name, caption, and whether a set bit shows
// the condition absent ("Trajectory On" lights while the motor stands).
struct Indicator {
  // Bit number in the status word, counted from 0. Bit 6 also marks the row whose caption carries
  // the temperature.
  int16_t bit;
  const char* name;
  const char* caption;
  bool inverted;
};
// The position in this table ties three arrays together: entry i is drawn by indicators_[i] and
// stands in kIndicatorCells[i]. A new or moved row needs the same change in the cells and in the
// array size of the class.
constexpr std::array<Indicator, 8> kIndicators{{
    {10, "shpNegativeLimit", "Negative Limit", false},
    {9, "shpPositiveLimit", "Positive Limit", false},
    {5, "shpPositionError", "Position Error", false},
    {6, "shpTemperatureError", "Temperature Error", false},
    {7, "shpMotorServo", "Motor Servo", false},
    {0, "shpTrajectoryOn", "Trajectory On", true},
    {13, "shpSyntaxError", "Syntax Error", false},
    {15, "shpExcessCurrent", "Excess Current", false},
}};
// Where each indicator stands in the three by three grid of the status frame.
constexpr std::array<std::pair<int, int>, 8> kIndicatorCells{
    {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}};

constexpr const char* kStopCaption = "Stop updates";
constexpr const char* kStopTip = "Click to stop automatic update of status display";
constexpr const char* kResumeCaption = "Resume updates";
constexpr const char* kResumeTip = "Click to resume automatic update of status display";

// Being checkable, the button flips its own state on a click, and the `clicked` handlers receive
// the new state as their argument.
QPushButton* toggleButton(const QString& caption, const QString& name) {
  QPushButton* button = pushButton(caption, name);
  button->setCheckable(true);
  return button;
}

// Two roles are set because the two kinds of box draw from different ones: a label fills its
// background role, a push button uses Button.
void paintBackground(QWidget& widget, uint32_t bgr) {
  QPalette palette = widget.palette();
  palette.setColor(widget.backgroundRole(), shell::bgrColor(bgr));
  palette.setColor(QPalette::Button, shell::bgrColor(bgr));
  widget.setPalette(palette);
}

// A box that shows a state: pressed and green for 1, released and red otherwise. Only a user's
// click raises `clicked`, so showing a state switches nothing.
void showState(QPushButton& box, int16_t state) {
  box.setChecked(state == 1);
  paintBackground(box, state == 1 ? kOnColor : kOffColor);
}

// Positions count from 1. A position past the end gives an empty text instead of an error, so a
// motor may have more outputs than its record has labels.
std::string labelText(const tavlo::Collection& labels, int32_t position) {
  return position <= labels.count() ? labels.item(position).toString() : std::string();
}

void logFailure(const std::string& text, const std::exception& failure) {
  shell::windowLog(korrin::LogLevel::Error, text + tavlo::descriptionOf(failure));
}

}  // namespace

// The controls must exist before load() fills and shows them. Closing the window also deletes it,
// so an opener must not keep using its pointer after that.
MotorMonitor::MotorMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmMotorMonitor");
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
  load();
}

MotorMonitor::~MotorMonitor() {
  unload();
}

// The type is a set of bits, tested in order: a type with a VD or OZ bit gets the TB count even if
// the DV bit is set too. A type with none of the three has no outputs, and the monitor then hides
// all output buttons.
int MotorMonitor::outputCount(int16_t motorType) {
  namespace MC = korrin::MotorConstants;
  if (motorType & (MC::TYPE_VD | MC::TYPE_OZ)) return MC::TYPE_TB_OUTPUTS;
  if (motorType & MC::TYPE_DV) return MC::TYPE_DV_OUTPUTS;
  return 0;
}

// --- Building ---

void MotorMonitor::buildControls() {
  setWindowTitle(kCaption);
  auto* labelMotor = new QLabel("Motor");
  labelMotor->setObjectName("LabelMotor");
  cmbMotors_ = new QComboBox;
  cmbMotors_->setObjectName("cmbMotors");
  cmbMotors_->setMinimumWidth(160);
  chkUpdate_ = toggleButton("Stop Updates", "chkUpdate");
  tmrMonitor_ = new QTimer(this);
  tmrMonitor_->setObjectName("tmrMonitor");

  auto* top = new QHBoxLayout;
  top->addWidget(labelMotor);
  top->addWidget(cmbMotors_);
  top->addStretch(1);
  top->addWidget(chkUpdate_);

  auto* status = new QGroupBox("Motor Status");
  auto* statusGrid = new QGridLayout(status);
  statusGrid->setHorizontalSpacing(16);
  for (size_t i = 0; i < kIndicators.size(); ++i) {
    auto* shape = new shell::ShapeIndicator;
    shape->setObjectName(kIndicators[i].name);
    indicators_[i] = shape;
    auto* caption = new QLabel(kIndicators[i].caption);
    // This caption is kept because refresh() rewrites it with each reading. The minimum width
    // leaves room for the number, so that the window, which is fixed to its content, does not
    // change size as digits come and go.
    if (kIndicators[i].bit == 6) {
      caption->setObjectName("lblTemperatureError");
      caption->setMinimumWidth(150);
      lblTemperatureError_ = caption;
    }
    auto* cell = new QHBoxLayout;
    cell->addWidget(shape);
    cell->addWidget(caption);
    cell->addStretch(1);
    statusGrid->addLayout(cell, kIndicatorCells[i].first, kIndicatorCells[i].second);
  }

  auto* io = new QGroupBox("IO");
  auto* ioGrid = new QGridLayout(io);
  auto* labelInput = new QLabel("Input Status");
  labelInput->setObjectName("LabelInput");
  ioGrid->addWidget(labelInput, 0, 0, 2, 1);
  // Object names count from 0 and captions from 1: j = 0 is chkInput_0 with the caption In1, and
  // it stands for input 1 of the motor.
  for (int j = 0; j < kInputs; ++j) {
    const QString number = QString::number(j);
    auto* label = new QLabel(QStringLiteral("In%1").arg(j + 1));
    label->setObjectName("lblInput_" + number);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Without this the label would not paint its own background, and the on and off colours would
    // not be seen.
    label->setAutoFillBackground(true);
    label->setFixedSize(72, 26);
    lblInput_[static_cast<size_t>(j)] = label;
    QPushButton* button = toggleButton(QStringLiteral("In%1").arg(j + 1), "chkInput_" + number);
    button->setFixedSize(72, 26);
    chkInput_[static_cast<size_t>(j)] = button;
    // Both at one place: only one of the two is ever visible.
    ioGrid->addWidget(label, j / 6, 1 + j % 6);
    // Six to a row, with column 0 left to the heading: j = 7 (In8) goes to row 1, column 2.
    ioGrid->addWidget(button, j / 6, 1 + j % 6);
    // `clicked` is used rather than `toggled`, because `toggled` would also fire when refresh()
    // sets the check mark and would send the state back to the motor.
    connect(button, &QPushButton::clicked, this,
            [this, j](bool pressed) { inputClicked(j, pressed); });
  }
  chkAllOutputs_ = toggleButton("Output Status", "chkAllOutputs");
  chkAllOutputs_->setToolTip("Toggle all outputs");
  ioGrid->addWidget(chkAllOutputs_, 2, 0, 2, 1);
  for (int j = 0; j < kOutputs; ++j) {
    QPushButton* button =
        toggleButton(QStringLiteral("Out%1").arg(j + 1), "chkOutput_" + QString::number(j));
    button->setFixedSize(72, 26);
    chkOutput_[static_cast<size_t>(j)] = button;
    // Outputs continue below the two input rows: j = 5 goes to row 2, column 6, and j = 6 starts
    // row 3 at column 1.
    ioGrid->addWidget(button, j < 6 ? 2 : 3, 1 + (j < 6 ? j : j - 6));
    connect(button, &QPushButton::clicked, this,
            [this, j](bool pressed) { outputClicked(j, pressed); });
  }

  frmInnerMotorMonitor_ = new QGroupBox("Motor Information");
  frmInnerMotorMonitor_->setObjectName("frmInnerMotorMonitor");
  auto* inner = new QVBoxLayout(frmInnerMotorMonitor_);
  inner->addWidget(status);
  inner->addWidget(io);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(frmInnerMotorMonitor_);
  // The window fits its frame.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmbMotors_, &QComboBox::currentIndexChanged, this,
          [this](int position) { motorChosen(position); });
  connect(tmrMonitor_, &QTimer::timeout, this, [this] { tick(); });
  connect(chkUpdate_, &QPushButton::clicked, this,
          [this](bool pressed) { updateClicked(pressed); });
  connect(chkAllOutputs_, &QPushButton::clicked, this,
          [this](bool ticked) { allOutputsClicked(ticked); });
}

// --- Loading and unloading ---

void MotorMonitor::load() {
  // A failure here is only logged, so the window still opens. The timer starts late in the block,
  // so an earlier failure leaves the updates off.
  try {
    const int32_t motors = connectedMotorCount();
    // Adding the first item makes it the current one, which would raise currentIndexChanged and
    // run motorChosen() in the middle of the filling. With the signal held back, the first motor
    // is current but its output buttons are not yet set up; init() takes care of that case.
    const QSignalBlocker blocker(cmbMotors_);
    // Motor i of the chain and record i of the motor data share one index, and both stand at list
    // position i - 1. The other methods rely on this when they turn a list position into a motor
    // or a record.
    for (int32_t i = 1; i <= motors; ++i)
      cmbMotors_->addItem(qtText(
          shell::required(configuration().motorsData()->itemAs<korrin::MotorData>(i)).name()));
    // Read once for the life of the window: it decides both which input boxes are visible and
    // which ones refresh() writes to.
    simulation_ = linearSlides().getIsSimulation();
    for (int j = 0; j < kInputs; ++j) {
      chkInput_[static_cast<size_t>(j)]->setVisible(simulation_);
      lblInput_[static_cast<size_t>(j)]->setVisible(!simulation_);
    }
    tmrMonitor_->start(kPeriodMs);
    shell::restoreWindowState(kWindowName, *this);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't load the motor monitor -> " + tavlo::descriptionOf(failure));
  }
}

void MotorMonitor::closeEvent(QCloseEvent* event) {
  unload();
  event->accept();
}

// Runs once, whether the window closes or is deleted by its opener.
void MotorMonitor::unload() {
  // An accepted close deletes the window, so the destructor comes here a second time. The flag
  // keeps the state from being stored twice.
  if (unloaded_) return;
  unloaded_ = true;
  tmrMonitor_->stop();
  shell::saveWindowState(kWindowName, *this);
}

// --- The chosen motor ---

void MotorMonitor::init(int16_t motorIndex) {
  // From the chain index, which starts at 1, to the list position, which starts at 0: motor 1 is
  // position 0, and index 0 becomes -1 and is refused.
  const int position = motorIndex - 1;
  if (position < 0 || position >= cmbMotors_->count())
    throw tavlo::AutomationError(kInvalidPropertyValue);
  // Setting the index that is already current raises no signal, so motorChosen() is called
  // directly. This is the usual path for motor 1, which load() left current without a signal.
  if (position == cmbMotors_->currentIndex())
    motorChosen(position);
  else
    cmbMotors_->setCurrentIndex(position);
}

// Looked up again at each use, so it follows the list. With nothing chosen the position is -1 and
// the index 0, outside the valid range; the click handlers therefore call it inside their try
// blocks.
korrin::IMotor& MotorMonitor::chosenMotor() const {
  return connectedMotor(cmbMotors_->currentIndex() + 1);
}

void MotorMonitor::motorChosen(int position) {
  // The list reports -1 when it has no current item.
  if (position < 0) return;
  try {
    // Only the buttons of outputs the motor has stay visible: with a count of 6, Out1 to Out6 show
    // and Out7 to Out10 are hidden. refresh() takes the same count, so it fills just the visible
    // ones.
    const int count = outputCount(connectedMotor(position + 1).motorType());
    for (int j = 0; j < kOutputs; ++j)
      chkOutput_[static_cast<size_t>(j)]->setVisible(j < count);
  } catch (const std::exception& failure) {
    logFailure("Can't monitor motors! -> ", failure);
  }
}

// --- Updates ---

void MotorMonitor::tick() {
  // While a coordinated run streams, the link takes nothing but its samples and stops: the
  // display keeps its last state.
  try {
    // The timer keeps running, so the display picks up again by itself at the first tick after the
    // run.
    if (linearSlides().coordinatedMotionStreaming()) return;
    refresh();
  } catch (const std::exception& failure) {
    logFailure("Monitor motor status failed! -> ", failure);
    // The display is stale from now on: it says so, and one press resumes.
    tmrMonitor_->stop();
    showPaused(true);
  }
}

// Reads the motor and repaints the whole display, throwing on the first failure; tick() catches
// it. What was painted before the failure stays on the screen.
void MotorMonitor::refresh() {
  const int position = cmbMotors_->currentIndex();
  if (position < 0) return;
  korrin::IMotor& motor = connectedMotor(position + 1);
  const int count = outputCount(motor.motorType());
  const auto& record =
      shell::required(configuration().motorsData()->itemAs<korrin::MotorData>(position + 1));
  // One status word serves all the indicators, so they show the same moment. Temperature, inputs
  // and outputs are asked for separately.
  const int32_t status = statusWord(motor);
  for (size_t i = 0; i < kIndicators.size(); ++i) {
    const bool on = motor.isBitOn(status, kIndicators[i].bit);
    // The comparison flips the bit for inverted rows. Bit 10 set gives true != false, the
    // condition colour. Bit 0 set on the "Trajectory On" row gives true != true, the clear colour,
    // and bit 0 clear gives the condition colour.
    indicators_[i]->setFillColor(on != kIndicators[i].inverted ? kConditionColor : kClearColor);
    if (kIndicators[i].bit == 6)
      lblTemperatureError_->setText("Temperature Error (" + displayNumber(motor.temperature()) +
                                    "F)");
  }
  const tavlo::Collection& inputLabels = shell::required(record.inputLabels());
  // The labels decide how many inputs are polled, up to the 12 boxes there are. An input without a
  // label is not asked for, and its box keeps the caption it was built with.
  for (int32_t j = 0; j < inputLabels.count() && j < kInputs; ++j) {
    const QString label = qtText(inputLabels.item(j + 1).toString());
    const int16_t state = motor.getInputState(static_cast<int16_t>(j + 1));
    if (simulation_) {
      QPushButton& box = *chkInput_[static_cast<size_t>(j)];
      box.setText(label);
      box.setToolTip(label);
      showState(box, state);
    } else {
      QLabel& box = *lblInput_[static_cast<size_t>(j)];
      box.setText(label);
      box.setToolTip(label);
      paintBackground(box, state == 1 ? kOnColor : kOffColor);
    }
  }
  const tavlo::Collection& outputLabels = shell::required(record.outputLabels());
  // Here the motor type sets the number, not the labels: an output without a label is still polled
  // and shown, with an empty caption.
  for (int j = 0; j < count; ++j) {
    QPushButton& box = *chkOutput_[static_cast<size_t>(j)];
    const QString label = qtText(labelText(outputLabels, j + 1));
    box.setText(label);
    box.setToolTip(label);
    showState(box, motor.getOutputState(static_cast<int16_t>(j + 1)));
  }
}

// Changes the look of the button only. Setting the check mark raises no click, so updateClicked()
// does not run and each caller has to stop or start the timer itself.
void MotorMonitor::showPaused(bool paused) {
  chkUpdate_->setChecked(paused);
  chkUpdate_->setText(paused ? kResumeCaption : kStopCaption);
  chkUpdate_->setToolTip(paused ? kResumeTip : kStopTip);
}

// Pressed means paused. After a resume the first update comes one full period later, not at once.
void MotorMonitor::updateClicked(bool pressed) {
  showPaused(pressed);
  if (pressed)
    tmrMonitor_->stop();
  else
    tmrMonitor_->start(kPeriodMs);
}

// --- The user's switches ---

void MotorMonitor::outputClicked(int j, bool pressed) {
  try {
    // The button has already flipped when this runs. While updates are on, the next refresh sets
    // it to the state the motor reports, so a switch that did not take effect shows itself.
    chosenMotor().setOutputState(static_cast<int16_t>(j + 1), pressed ? 1 : 0);
  } catch (const std::exception& failure) {
    logFailure("Can't switch output! -> ", failure);
  }
}

void MotorMonitor::inputClicked(int j, bool pressed) {
  try {
    // Inputs can be set only on a simulated motor, hence the cast. The buttons are visible in
    // simulation alone, and a motor of another kind ends in the handler below, where the error is
    // logged.
    auto* simulated = dynamic_cast<korrin::MotorSimulation*>(&chosenMotor());
    if (!simulated) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    simulated->setInputState(static_cast<int16_t>(j + 1), pressed ? 1 : 0);
  } catch (const std::exception& failure) {
    logFailure("Can't switch input! -> ", failure);
  }
}

// refresh() never touches this button, so it shows the last choice made on it and not the actual
// state of the outputs.
void MotorMonitor::allOutputsClicked(bool ticked) {
  try {
    // Fetched once, so the motor named in the question is the one that is switched afterwards.
    korrin::IMotor& motor = chosenMotor();
    const std::string question = std::string("Do you really want to turn ") +
                                 (ticked ? "on" : "off") + " all the outputs for " + motor.name() +
                                 "?";
    const auto answer = uiServices()->messageBox(question, kCaption, tavlo::MessageButtons::YesNo,
                                                 tavlo::MessageIcon::Exclamation);
    if (answer != tavlo::MessageAnswer::Yes) {
      // Put back as it was; a change made here raises no click, so nothing is asked again.
      chkAllOutputs_->setChecked(!ticked);
      return;
    }
    // The motor counts its outputs from 1, unlike the button array. The single output buttons are
    // not set here; they follow with the next refresh.
    for (int16_t k = 1; k <= kOutputs; ++k)
      motor.setOutputState(k, ticked ? 1 : 0);
  } catch (const std::exception& failure) {
    logFailure("Can't switch outputs! -> ", failure);
  }
}

}  // namespace tavlo::devices
