// The demo panel: its controls, the move to a stored point, the jog buttons and the status tick.
#include "app/devices/demo_panel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "app/devices/display_numbers.h"
#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/jog_controller.h"
#include "app/shell/qt_text.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/slide_rates.h"
#include "app/shell/state_settings.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"

namespace tavlo::devices {
namespace {

using shell::qtText;

// Builds the window in code, fills it from the stored datasets, then runs on timer ticks and
// button clicks. The constructor calls buildControls() and then load(), which lists the datasets
// and starts the status timer. Choosing a dataset fills the point list, and GO hands the chosen
// point to the linear slides. Unless a streaming run is on, a tick reads the motors and redraws
// positions and lamp. Combo box positions count from 0 but collections and motors from 1, so
// indices shift by one where they meet. Closing and deletion both end in unload().
constexpr const char* kWindowName = "ZEQ";
// Bounds the loops over the control arrays, which the class declares with two elements each; a
// larger value here needs larger arrays there.
constexpr int kSlides = 2;

// The status tests of one motor, in their order; the first hit ends the status step.
struct StatusTest {
  // A bit number as isBitOn() takes it, not a mask. The message starts with a blank because the
  // motor's name is put in front of it.
  int16_t bit;
  const char* message;
};
// The order decides which fault is shown when several bits are set: with bits 9 and 5 both on, the
// lamp names the positive limit and the position error stays unmentioned.
constexpr std::array<StatusTest, 4> kFaultBits{{
    {10, " is touching the negative limit."},
    {9, " is touching the positive limit."},
    {5, " has position error."},
    {7, " has servo turned off."},
}};
constexpr int16_t kTrajectoryBit = 0;
const char* const kMoving = "Motors are moving.";

// The range and the start value are set later, in load(), after the tooltip handlers are
// connected.
QSlider* percentageSlider(const QString& name) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(name);
  slider->setMinimumWidth(160);
  return slider;
}

QLabel* namedLabel(const QString& text, const QString& name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  return label;
}

// The stored dataset at a list position (from 0), with a missing one failing as a collection's
// index does.
std::shared_ptr<korrin::DataSet> datasetAt(int position) {
  // The list counts from 0 and the collection from 1, so position 0 fetches item 1.
  const auto& sets = shell::required(shell::required(locator().datasets()).dataSets());
  auto set = sets.itemAs<korrin::DataSet>(position + 1);
  shell::required(set);
  return set;
}

}  // namespace

// Qt::Window makes the panel a top-level window even when it has a parent. The controls must exist
// before load() fills them.
DemoPanel::DemoPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmZEQ");
  // Qt deletes the panel after an accepted close, so it has to be created with new, and a pointer
  // kept by an opener dangles from then on.
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
  load();
}

// Covers a panel deleted without being closed. The child widgets and timers still exist here,
// since the QWidget base destroys them afterwards.
DemoPanel::~DemoPanel() {
  unload();
}

// --- Building ---

void DemoPanel::buildControls() {
  setWindowTitle("ZEQ Demo Cell");
  cmbDatasets_ = new QComboBox;
  cmbDatasets_->setObjectName("cmbDatasets");
  cmbDatasets_->setMinimumWidth(160);
  cmbPoints_ = new QComboBox;
  cmbPoints_->setObjectName("cmbPoints");
  cmbPoints_->setMinimumWidth(120);
  cmdGo_ = pushButton("GO", "cmdGo");

  auto* control = new QGroupBox("Control Panel");
  auto* grid = new QGridLayout(control);
  grid->addWidget(new QLabel("Go to designated positions in the selected dataset"), 0, 0, 1, 5);
  auto* goRow = new QHBoxLayout;
  goRow->addWidget(cmbDatasets_);
  goRow->addWidget(cmbPoints_);
  goRow->addWidget(cmdGo_);
  goRow->addStretch(1);
  grid->addLayout(goRow, 1, 0, 1, 5);
  grid->addWidget(new QLabel("Jog each slides independently"), 2, 0, 1, 5);
  // Slide i takes grid row 3 + i: i = 0 gives X1 in row 3 and i = 1 gives X2 in row 4. Rows 5 and
  // 6 belong to the sliders, so a third slide would collide with them.
  for (int i = 0; i < kSlides; ++i) {
    const QString n = QString::number(i);
    const QString x = "X" + QString::number(i + 1);
    lblPosition_[static_cast<size_t>(i)] = namedLabel("0", "lblPosition_" + n);
    lblPosition_[static_cast<size_t>(i)]->setMinimumWidth(90);
    lblPosition_[static_cast<size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPosition_[static_cast<size_t>(i)]->setFrameShape(QFrame::Panel);
    lblPosition_[static_cast<size_t>(i)]->setFrameShadow(QFrame::Sunken);
    lblPositionUnit_[static_cast<size_t>(i)] =
        namedLabel({}, "lblPositionUnit" + QString::number(i + 1));
    cmdNegative_[static_cast<size_t>(i)] = pushButton("<<" + x, "cmdNegative_" + n);
    cmdPositive_[static_cast<size_t>(i)] = pushButton(x + ">>", "cmdPositive_" + n);
    const int row = 3 + i;
    grid->addWidget(new QLabel("Slide" + QString::number(i + 1)), row, 0);
    grid->addWidget(lblPosition_[static_cast<size_t>(i)], row, 1);
    grid->addWidget(lblPositionUnit_[static_cast<size_t>(i)], row, 2);
    grid->addWidget(cmdNegative_[static_cast<size_t>(i)], row, 3);
    grid->addWidget(cmdPositive_[static_cast<size_t>(i)], row, 4);
  }
  sldPercentageAcceleration_ = percentageSlider("sldPercentageAcceleration");
  sldPercentageSpeed_ = percentageSlider("sldPercentageSpeed");
  lblAccelerationUnit_ = namedLabel({}, "lblAccelerationUnit");
  lblVelocityUnit_ = namedLabel({}, "lblVelocityUnit");
  auto* velocity = new QLabel("Velocity");
  velocity->setToolTip("Speed");
  grid->addWidget(new QLabel("Acceleration"), 5, 0);
  grid->addWidget(sldPercentageAcceleration_, 5, 1, 1, 3);
  grid->addWidget(lblAccelerationUnit_, 5, 4);
  grid->addWidget(velocity, 6, 0);
  grid->addWidget(sldPercentageSpeed_, 6, 1, 1, 3);
  grid->addWidget(lblVelocityUnit_, 6, 4);

  auto* status = new QGroupBox("Status");
  auto* statusRow = new QHBoxLayout(status);
  shpStatus_ = new shell::ShapeIndicator;
  shpStatus_->setObjectName("shpStatus");
  shpStatus_->setFixedSize(24, 24);
  lblStatus_ = namedLabel({}, "lblStatus");
  lblStatus_->setMinimumWidth(320);
  statusRow->addWidget(shpStatus_);
  statusRow->addWidget(lblStatus_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(control);
  layout->addWidget(status);
  // Holds the window at the layout's size hint, so it follows its contents and the user can't
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  tmrStatus_ = new QTimer(this);
  tmrStatus_->setObjectName("tmrStatus");
  tmrJog_ = new QTimer(this);
  tmrJog_->setObjectName("tmrJog");
  // Both jog controllers share this one timer, and it fires once per start.
  tmrJog_->setSingleShot(true);
  tmrJog_->setInterval(shell::JogController::kHoldMilliseconds);
  // The controllers take the buttons, sliders and timer by reference, so this loop has to come
  // after all of them are created. Controller i serves motor i + 1.
  for (int i = 0; i < kSlides; ++i)
    jog_[static_cast<size_t>(i)] = new shell::JogController(
        i + 1, *cmdNegative_[static_cast<size_t>(i)], *cmdPositive_[static_cast<size_t>(i)],
        *tmrJog_, *sldPercentageSpeed_, *sldPercentageAcceleration_, this);

  for (const auto& [slider, prefix] :
       {std::pair{sldPercentageSpeed_, "V = "}, std::pair{sldPercentageAcceleration_, "A = "}}) {
    // The handler outlives the loop's temporary pairs, so it captures its own copies of the
    // pointer and the prefix.
    QSlider* const target = slider;
    const QString tip = prefix;
    connect(target, &QSlider::valueChanged, this,
            [target, tip](int value) { target->setToolTip(tip + QString::number(value) + "%"); });
  }
  connect(tmrStatus_, &QTimer::timeout, this, [this] { statusTick(); });
  connect(cmbDatasets_, &QComboBox::currentIndexChanged, this,
          [this](int position) { datasetChosen(position); });
  connect(cmdGo_, &QPushButton::clicked, this, [this] { go(); });
}

// --- Loading and unloading ---

void DemoPanel::load() {
  // Started ahead of the try block, so status updates run even when the rest of loading fails. Its
  // first tick can't arrive until the event loop runs.
  tmrStatus_->start(kStatusPeriodMs);
  for (QSlider* slider : {sldPercentageSpeed_, sldPercentageAcceleration_}) {
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    // Moving from 0 to 10 fires valueChanged, which gives the sliders their first tooltips, "V =
    // 10%" and "A = 10%".
    slider->setValue(10);
  }
  // A failure is logged and the window still opens, without the steps that come after the failing
  // one.
  try {
    korrin::Configuration& settings = configuration();
    const korrin::Measurement& units = measurement();
    // Acceleration and velocity have one unit label each, taken from the X motor type, while each
    // position label follows the motor type of its own slide.
    const int16_t xType = settings.MOTOR_X_TYPE();
    lblAccelerationUnit_->setText(qtText(units.getAccelerationUnit(xType, korrin::NO_VALUE)));
    lblVelocityUnit_->setText(qtText(units.getVelocityUnit(xType, korrin::NO_VALUE)));
    for (int i = 0; i < kSlides; ++i) {
      const int16_t type = shell::required(settings.slideOfMotor(i + 1)).motorType();
      lblPositionUnit_[static_cast<size_t>(i)]->setText(
          qtText(units.getPositionUnit(type, false, korrin::NO_VALUE)));
    }
    const auto& sets = shell::required(shell::required(locator().datasets()).dataSets());
    {
      // Adding the first item to an empty combo box moves its index from -1 to 0 and would signal
      // datasetChosen() halfway through the filling.
      const QSignalBlocker blocker(cmbDatasets_);
      for (const tavlo::Variant& set : sets)
        cmbDatasets_->addItem(qtText(shell::required(set.toObjectOf<korrin::DataSet>()).name()));
    }
    if (cmbDatasets_->count() > 0) {
      cmbDatasets_->setCurrentIndex(0);
      // The index is already 0 after the filling, so setCurrentIndex(0) sends no signal and the
      // points have to be listed by a direct call.
      datasetChosen(0);
    } else {
      cmdGo_->setEnabled(false);
    }
    shell::restoreWindowState(kWindowName, *this);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't load the demo panel -> " + tavlo::descriptionOf(failure));
  }
}

// Saves the window state while the window is still up; the destructor that follows then finds the
// work done.
void DemoPanel::closeEvent(QCloseEvent* event) {
  unload();
  event->accept();
}

// Runs once, whether the window closes or is deleted by its opener.
void DemoPanel::unload() {
  if (unloaded_) return;
  unloaded_ = true;
  tmrStatus_->stop();
  shell::saveWindowState(kWindowName, *this);
}

// --- Going to a point ---

void DemoPanel::datasetChosen(int position) {
  // Emptying the list and disabling GO come first, so a dataset that can't be read leaves no
  // points of the previous one to travel to.
  cmbPoints_->clear();
  cmdGo_->setEnabled(false);
  // Qt reports -1 when nothing is selected.
  if (position < 0) return;
  try {
    const auto& nodes = shell::required(datasetAt(position)->nodes());
    for (const tavlo::Variant& node : nodes)
      cmbPoints_->addItem(qtText(shell::required(node.toObjectOf<korrin::Node>()).name()));
    // A dataset without points leaves GO disabled.
    if (cmbPoints_->count() > 0) {
      cmbPoints_->setCurrentIndex(0);
      cmdGo_->setEnabled(true);
    }
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't list the points of the dataset -> " + tavlo::descriptionOf(failure));
  }
}

void DemoPanel::go() {
  try {
    // The point is looked up at the press by its place in the list, which relies on the combo box
    // having been filled in the order of the nodes.
    const auto& nodes = shell::required(datasetAt(cmbDatasets_->currentIndex())->nodes());
    const auto point = nodes.itemAs<korrin::Node>(cmbPoints_->currentIndex() + 1);
    shell::required(point);
    // Shares of motor 1's slide, from millimetres to the path unit.
    const shell::SlideRates rates =
        shell::slideRates(1, sldPercentageSpeed_->value(), sldPercentageAcceleration_->value(),
                          korrin::Units::KORRIN);
    linearSlides().drawLine(point, nullptr, rates.velocity, rates.acceleration, true);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Got error while going to point -> " + tavlo::descriptionOf(failure));
  }
}

// --- Status ---

void DemoPanel::statusTick() {
  try {
    // A streaming run moves the motors and its link takes no queries: say so without asking.
    if (linearSlides().coordinatedMotionStreaming()) {
      showLamp(kMovingColor, kMoving);
      return;
    }
    showPositions();
    showStatus();
  } catch (const std::exception& failure) {
    // A motor that stops answering would fail every 20 ms: the updates stop and say why.
    tmrStatus_->stop();
    const std::string text = "Status updates stopped -> " + tavlo::descriptionOf(failure);
    showLamp(kFaultColor, qtText(text));
    shell::windowLog(korrin::LogLevel::Error, text);
  }
}

// The positions of the first two motors in the display unit, in full precision.
void DemoPanel::showPositions() {
  korrin::Configuration& settings = configuration();
  const int16_t unit = settings.unit();
  // With one motor connected the second label keeps its text, and with more than two the others
  // get no position label.
  const int motors = std::min(connectedMotorCount(), kSlides);
  for (int i = 1; i <= motors; ++i) {
    const int32_t counts = connectedMotor(i).position();
    double shown = counts;
    // Raw counts are already in dvu, so that unit needs neither a conversion nor a slide lookup.
    if (unit != korrin::Units::dvu) {
      const auto slide = shell::required(settings.slideOfMotor(i));
      shown = measurement().getPosition(korrin::Units::dvu, unit, counts, slide.pitch(),
                                        slide.motorType());
    }
    lblPosition_[static_cast<size_t>(i - 1)]->setText(displayNumber(shown));
  }
}

// Goes through all connected motors, not just the two with labels. The first hit ends the search:
// if motor 1 is not homed and motor 2 is moving, the lamp reports motor 1.
void DemoPanel::showStatus() {
  const int motors = connectedMotorCount();
  for (int i = 1; i <= motors; ++i) {
    korrin::IMotor& motor = connectedMotor(i);
    // The word is read once per motor, so the motion test and the fault tests judge the same
    // moment.
    const int32_t status = statusWord(motor);
    // Tested before homing and faults, so a motor that is moving but not yet homed shows as
    // moving.
    if (motor.isBitOn(status, kTrajectoryBit)) {
      showLamp(kMovingColor, kMoving);
      return;
    }
    const QString name = qtText(motor.name());
    if (!motor.isHomed()) {
      showLamp(kFaultColor, name + " is not homed.");
      return;
    }
    for (const StatusTest& test : kFaultBits) {
      if (motor.isBitOn(status, test.bit)) {
        showLamp(kFaultColor, name + test.message);
        return;
      }
    }
  }
  // Reached when no motor gave a hit, which includes the case of no connected motors.
  showLamp(kReadyColor, "Ready");
}

// The low byte of the colour is red, so 0x0000FF is pure red and 0x80FFFF a light yellow.
void DemoPanel::showLamp(uint32_t color, const QString& message) {
  shpStatus_->setFillColor(color);
  lblStatus_->setText(message);
}

}  // namespace tavlo::devices
