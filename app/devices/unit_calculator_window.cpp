// The unit calculator: its controls, the quantity and unit lists of a motor type, and the
// conversion through the library's Measurement.
#include "app/devices/unit_calculator_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <span>
#include <stdexcept>

#include "app/devices/display_numbers.h"
#include "app/devices/library_services.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/ui_services.h"

namespace tavlo::devices {
namespace {

namespace Units = korrin::Units;
namespace MotorConstants = korrin::MotorConstants;

// Shown in the result box both for text that is no number and for a conversion that throws, so the
// two cases look alike to the user.
constexpr const char* kInvalidValue = "Invalid Value";

// One entry of a unit list and the unit code Measurement takes for it.
struct UnitEntry {
  const char* name;
  // Travels as the item data of the list entry; unitCode reads it back, so the display name can
  // change without touching the conversion.
  int16_t code;
};

// In this table and those below the native unit comes first and a physical unit second. fillUnits
// preselects index 1, so a new entry put in front would change the default unit.
constexpr UnitEntry kPositionUnits[] = {
    {"DVU POSITION UNIT", Units::dvu}, {"MM", Units::mm}, {"IN", Units::Inch}};
constexpr UnitEntry kLinearVelocityUnits[] = {
    {"DVU VELOCITY UNIT", Units::dvu}, {"MM/SEC", Units::mm}, {"IN/SEC", Units::Inch}};
constexpr UnitEntry kLinearAccelerationUnits[] = {
    {"DVU ACCELERATION UNIT", Units::dvu}, {"MM/SEC*SEC", Units::mm}, {"IN/SEC*SEC", Units::Inch}};
constexpr UnitEntry kTimeUnits[] = {{"DVU TIME UNIT", Units::dvu}, {"SEC", Units::SECONDS}};
constexpr UnitEntry kAngleUnits[] = {{"DVU ANGLE UNIT", Units::dvu}, {"DEGREE", Units::degrees}};
// For rotary motors unit 2 stands for revolutions per minute (squared).
constexpr UnitEntry kRotaryVelocityUnits[] = {{"DVU VELOCITY UNIT", Units::dvu},
                                              {"RPM", Units::mm}};
constexpr UnitEntry kRotaryAccelerationUnits[] = {{"DVU ACCELERATION UNIT", Units::dvu},
                                                  {"REV/MIN*MIN", Units::mm}};

// Either bit is enough. A type that also carries the rotary bit still counts as linear, because
// isRotary asks this first.
bool isLinear(int16_t motorType) {
  return (motorType & (MotorConstants::TYPE_DV | MotorConstants::TYPE_VD)) != 0;
}
bool isRotary(int16_t motorType) {
  return !isLinear(motorType) && (motorType & MotorConstants::TYPE_OZ) != 0;
}

// The units of a quantity for a motor type; none for a quantity the type does not have.
std::span<const UnitEntry> unitsOf(const QString& quantity, int16_t motorType) {
  // Answered before the type is looked at, since time has the same units for linear and rotary
  // motors.
  if (quantity == "Time") return kTimeUnits;
  if (isLinear(motorType)) {
    if (quantity == "Position") return kPositionUnits;
    if (quantity == "Velocity") return kLinearVelocityUnits;
    if (quantity == "Acceleration") return kLinearAccelerationUnits;
  } else if (isRotary(motorType)) {
    if (quantity == "Angle") return kAngleUnits;
    if (quantity == "Velocity") return kRotaryVelocityUnits;
    if (quantity == "Acceleration") return kRotaryAccelerationUnits;
  }
  return {};
}

QComboBox* list(const QString& name) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  return box;
}

// A list without a current entry has no data, which reads as code 0.
int16_t unitCode(const QComboBox& units) {
  return static_cast<int16_t>(units.currentData().toInt());
}

}  // namespace

UnitCalculatorWindow::UnitCalculatorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmCalculator");
  // Closing the window deletes it, so it must be created with new and a pointer kept elsewhere
  // goes stale.
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
  load();
}

void UnitCalculatorWindow::buildControls() {
  setWindowTitle("Unit Conversion Calculator");
  cmbUnit_ = list("cmbUnit");
  cmbMotors_ = list("cmbMotors");
  cmbFrom_ = list("cmbFrom");
  cmbTo_ = list("cmbTo");
  txtFrom_ = new QLineEdit;
  txtFrom_->setObjectName("txtFrom");
  // The result can be selected and copied, not edited.
  txtTo_ = new QLineEdit;
  txtTo_->setObjectName("txtTo");
  txtTo_->setReadOnly(true);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(14, 14, 14, 14);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->addWidget(new QLabel("Convert units for"), 0, 0);
  grid->addWidget(cmbUnit_, 0, 1);
  grid->addWidget(new QLabel("Motor"), 0, 2);
  grid->addWidget(cmbMotors_, 0, 3);
  grid->addWidget(new QLabel("From"), 1, 0);
  grid->addWidget(txtFrom_, 1, 1);
  grid->addWidget(cmbFrom_, 1, 2, 1, 2);
  grid->addWidget(new QLabel("To"), 2, 0);
  grid->addWidget(txtTo_, 2, 1);
  grid->addWidget(cmbTo_, 2, 2, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  setMinimumWidth(480);

  // The signal activated comes only from a choice by the user, so code that sets the index of
  // these two lists must call chooseMotor or chooseQuantity itself. The unit lists use
  // currentIndexChanged, which code triggers too; fillUnits therefore blocks it. Likewise
  // textEdited ignores setText, so resetting the value to "1" converts nothing.
  connect(cmbMotors_, &QComboBox::activated, this, [this] { chooseMotor(); });
  connect(cmbUnit_, &QComboBox::activated, this, [this] { chooseQuantity(); });
  connect(cmbFrom_, &QComboBox::currentIndexChanged, this, [this] { chooseUnit(); });
  connect(cmbTo_, &QComboBox::currentIndexChanged, this, [this] { chooseUnit(); });
  connect(txtFrom_, &QLineEdit::textEdited, this, [this] { valueEdited(); });
}

void UnitCalculatorWindow::load() {
  loaded_ = false;
  const int32_t count = connectedMotorCount();
  for (int32_t i = 1; i <= count; ++i)
    cmbMotors_->addItem(QString::fromStdString(linearSlides().getMotorDefaultName(i)));
  // Without motors the lists stay empty; a number typed then reaches convertValue with an empty
  // quantity and brings up its message box.
  if (count > 0) {
    cmbMotors_->setCurrentIndex(0);
    chooseMotor();
  }
  loaded_ = true;
}

void UnitCalculatorWindow::chooseMotor() {
  // List rows count from 0, motors from 1: row 0 is motor 1. This holds because load adds the
  // motors in order.
  motorType_ = connectedMotor(cmbMotors_->currentIndex() + 1).motorType();
  cmbUnit_->clear();
  if (isLinear(motorType_))
    cmbUnit_->addItems({"Position", "Velocity", "Acceleration", "Time"});
  else if (isRotary(motorType_))
    cmbUnit_->addItems({"Angle", "Velocity", "Acceleration", "Time"});
  // A type that is neither linear nor rotary leaves the quantity list empty, and convertValue then
  // reports a wrong unit.
  if (cmbUnit_->count() > 0) {
    cmbUnit_->setCurrentIndex(0);
    chooseQuantity();
  }
  convertValue();
}

void UnitCalculatorWindow::chooseQuantity() {
  // The values are reset below: the lists' own selections convert nothing meanwhile.
  fillUnits(*cmbFrom_);
  fillUnits(*cmbTo_);
  // Both unit lists now stand on the same unit, so 1 equals 1 without a conversion.
  txtFrom_->setText("1");
  txtTo_->setText("1");
}

void UnitCalculatorWindow::fillUnits(QComboBox& units) {
  // Clearing and refilling move the current index, which would otherwise convert with one list new
  // and the other still old. Signals resume when the function returns.
  const QSignalBlocker quiet(units);
  units.clear();
  for (const UnitEntry& entry : unitsOf(cmbUnit_->currentText(), motorType_))
    units.addItem(entry.name, entry.code);
  // On an empty list the index stays -1.
  units.setCurrentIndex(units.count() > 1 ? 1 : 0);
}

void UnitCalculatorWindow::chooseUnit() {
  if (loaded_) convertValue();
}

void UnitCalculatorWindow::valueEdited() {
  if (typedNumber(txtFrom_->text()))
    convertValue();
  else
    txtTo_->setText(kInvalidValue);
}

void UnitCalculatorWindow::convertValue() {
  const QString quantity = cmbUnit_->currentText();
  const bool known = quantity == "Position" || quantity == "Angle" || quantity == "Velocity" ||
                     quantity == "Acceleration" || quantity == "Time";
  if (!known) {
    tavlo::uiServices()->messageBox("Wrong unit selected!", "Wrong unit", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::Exclamation);
    return;
  }
  try {
    const std::optional<double> value = typedNumber(txtFrom_->text());
    // Needed although valueEdited checks the text first, because a change of motor or unit arrives
    // here without that check. A typed 0 is a value and passes.
    if (!value) throw std::invalid_argument("no number");
    const int16_t from = unitCode(*cmbFrom_);
    const int16_t to = unitCode(*cmbTo_);
    const korrin::Measurement& units = measurement();
    double result = 0;
    // Time needs neither pitch nor type, so it converts without the motor's settings.
    if (quantity == "Time") {
      result = units.getTime(from, to, *value);
    } else {
      const auto record =
          configuration().motorsData()->itemAs<korrin::MotorData>(cmbMotors_->currentIndex() + 1);
      const std::shared_ptr<korrin::SlideData> slide = shell::required(record).slideData();
      const double pitch = shell::required(slide).pitch();
      // This type comes from the slide's settings, while motorType_, read from the motor, only
      // selects the lists.
      const int16_t type = slide->motorType();
      // At pitch 10, for example, 96638 native velocity units give about 15 mm/s. Position and
      // Angle share the last branch.
      if (quantity == "Velocity")
        result = units.getVelocity(from, to, *value, pitch, type);
      else if (quantity == "Acceleration")
        result = units.getAcceleration(from, to, *value, pitch, type);
      else
        result = units.getPosition(from, to, *value, pitch, type);
    }
    txtTo_->setText(displayNumber(result));
  } catch (const std::exception&) {
    txtTo_->setText(kInvalidValue);
  }
}

}  // namespace tavlo::devices
