// frmCalculator, "Unit Conversion Calculator": converts a position or angle, velocity,
// acceleration or time of one motor's slide between the motors' native units and physical units.
// The quantities and units follow the chosen motor's type (linear or rotary); the conversion is
// the library's Measurement with the fitted slide's pitch and motor type. Numbers are shown and
// typed in the user's locale. Modeless, one per process.
#pragma once

#include <QWidget>
#include <cstdint>

class QComboBox;
class QLineEdit;

namespace tavlo::devices {

class UnitCalculatorWindow : public QWidget {
 public:
  // Builds the window and loads it: the motor list, the first motor chosen and converted.
  explicit UnitCalculatorWindow(QWidget* parent = nullptr);

 private:
  void buildControls();
  void load();
  // The chosen motor: rebuilds the quantity list (resetting the values) and converts.
  void chooseMotor();
  // The chosen quantity: both unit lists rebuilt on their second entry, both values "1".
  void chooseQuantity();
  void fillUnits(QComboBox& units);
  // A unit changed: converts once the window has loaded.
  void chooseUnit();
  // The value typed: converts a number, else the result says "Invalid Value".
  void valueEdited();
  void convertValue();

  QComboBox* cmbUnit_;
  QComboBox* cmbMotors_;
  QLineEdit* txtFrom_;
  QComboBox* cmbFrom_;
  QLineEdit* txtTo_;
  QComboBox* cmbTo_;
  // False while the window loads: unit changes convert only afterwards.
  bool loaded_ = false;
  // The chosen motor's type bits, for the unit lists.
  int16_t motorType_ = 0;
};

}  // namespace tavlo::devices
