// SimulateInputDialog (frmSimulateInput, "Define Input Simulation"): the rule of one simulated
// input of one motor in virtual mode. A rule such as "2N1" makes the input follow output 1 of
// motor 2 with the opposite state ("Y": the same state); the empty rule leaves the input alone.
// "Save Changes" checks the rule and stores it in the motor's simulation record, which the
// simulated motors read at every input read. Shown modally by the settings window.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "app/shell/window_registry.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo::teach {

class SimulateInputDialog : public QDialog, public shell::SimulateInputWindow {
 public:
  static constexpr const char* kHelpText =
      "Define the input in terms of the outputs by setting the logical trigger condition.  "
      "Syntax is mIi = m[Y|N]o, where m = motorIndex, i = input number, o = output number, "
      "select Y for same, N for opposite status. \r\n"
      "e.g. 1I1 = 2N1 (will turn ON input1 on motor1 when output1 on motor2 is OFF.)";

  explicit SimulateInputDialog(QWidget* owner = nullptr);

  // Keeps the motor (its chain index and the key of its record), the input (1 to 12) and the
  // input's label, and shows the motor's rule for the input.
  void init(int16_t motorIndex, int16_t inputIndex, const std::string& inputName) override;

  // Whether the rule's text can be stored: empty (after removing blanks), or a digit, "Y" or
  // "N", anything, and a digit at the end. A refused rule logs why at WARNING.
  static bool checkRuleSyntax(const std::string& rule);

 private:
  void load();
  void saveChanges();
  // Stores the trimmed rule in the motor's record (made and registered when missing) and
  // writes it; false, with the record as it was before, when the row was not written.
  bool storeRule(const std::string& rule, std::string& failure);

  int16_t motorIndex_ = 0;
  int16_t inputIndex_ = 0;
  std::string inputName_;
  QLabel* lblInfo_ = nullptr;
  QLabel* lblInput_ = nullptr;
  QLineEdit* txtSimulateInput_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
};

}  // namespace tavlo::teach
