// The rule dialog of a simulated input: the rule's syntax check, loading the motor's rule and
// storing it in the motor's simulation record.
#include "app/teach/simulate_input_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string_view>

#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "app/teach/teach_services.h"
#include "library/foundation/log.h"
#include "library/settings/configuration.h"
#include "library/settings/simulation_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::teach {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Why a trimmed, non-empty rule cannot be read, or nothing. A character that must read as a
// whole number and does not fails with the conversion's own description.
std::optional<std::string> ruleFault(std::string_view rule) {
  const auto conversionFault = [] {
    return tavlo::descriptionOf(tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch));
  };
  if (!isDigit(rule.front())) return conversionFault();
  const char middle = rule.size() > 1 ? rule[1] : '\0';
  if (middle != 'Y' && middle != 'N') return "Wrong syntax (Middle letter must be Y or N)";
  if (!isDigit(rule.back())) return conversionFault();
  return std::nullopt;
}

}  // namespace

SimulateInputDialog::SimulateInputDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("frmSimulateInput");
  setWindowTitle("Define Input Simulation");
  setModal(true);

  lblInfo_ = new QLabel(kHelpText);
  lblInfo_->setObjectName("lblInfo");
  lblInfo_->setWordWrap(true);
  lblInput_ = new QLabel;
  lblInput_->setObjectName("lblInput");
  txtSimulateInput_ = new QLineEdit;
  txtSimulateInput_->setObjectName("txtSimulateInput");
  cmdOK_ = new QPushButton("Save Changes");
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdCancel_ = new QPushButton("Discard Changes");
  cmdCancel_->setObjectName("cmdCancel");

  auto* rule = new QHBoxLayout;
  rule->addWidget(lblInput_);
  rule->addWidget(txtSimulateInput_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInfo_);
  layout->addLayout(rule);
  layout->addLayout(buttons);
  setMinimumWidth(440);

  connect(cmdOK_, &QPushButton::clicked, this, [this] { saveChanges(); });
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void SimulateInputDialog::init(int16_t motorIndex, int16_t inputIndex,
                               const std::string& inputName) {
  motorIndex_ = motorIndex;
  inputIndex_ = inputIndex;
  inputName_ = inputName;
  load();
}

void SimulateInputDialog::load() {
  lblInput_->setText(QString::number(motorIndex_) + "I" + QString::number(inputIndex_) + " =");
  lblInput_->setToolTip(shell::qtText(inputName_));
  txtSimulateInput_->clear();
  if (const auto record = configuration().getSimulationData(motorIndex_))
    txtSimulateInput_->setText(shell::qtText(record->simulatedInputs(inputIndex_)));
}

bool SimulateInputDialog::checkRuleSyntax(const std::string& rule) {
  const std::string_view trimmed = tavlo::trimBlanks(rule);
  if (trimmed.empty()) return true;
  const std::optional<std::string> fault = ruleFault(trimmed);
  if (!fault) return true;
  shell::windowLog(korrin::LogLevel::WARNING, "Condition has invalid syntax -> " + *fault);
  return false;
}

void SimulateInputDialog::saveChanges() {
  const std::string typed = shell::utf8(txtSimulateInput_->text());
  if (!checkRuleSyntax(typed)) {
    uiServices()->messageBox("Invalid syntax for input simulation!", "Invalid syntax",
                             MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  std::string failure;
  if (!storeRule(std::string(tavlo::trimBlanks(typed)), failure)) {
    // The rule is not stored, so the simulated motors go on with the one they had; the typed
    // text stays for another try.
    uiServices()->messageBox("Can't save the input simulation -> " + failure, "Input simulation",
                             MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  accept();
}

bool SimulateInputDialog::storeRule(const std::string& rule, std::string& failure) {
  korrin::Configuration& config = configuration();
  const std::string key = std::to_string(motorIndex_);
  std::shared_ptr<korrin::SimulationData> record = config.getSimulationData(motorIndex_);
  const bool made = !record;
  std::string before;
  try {
    if (made) {
      record = std::make_shared<korrin::SimulationData>();
      record->setKey(motorIndex_);
      config.simulationDataCollection()->add(tavlo::Variant(record), key);
    }
    before = record->simulatedInputs(inputIndex_);
    // An empty rule is stored as one blank, as a new record holds it.
    record->setSimulatedInputs(inputIndex_, rule.empty() ? " " : rule);
    if (record->saveReporting(failure)) return true;
  } catch (const std::exception& error) {
    failure = tavlo::descriptionOf(error);
  }
  // Put the record back as it was: a rule that is not stored must not act.
  if (made) {
    if (config.simulationDataCollection()->contains(key))
      config.simulationDataCollection()->remove(std::string_view(key));
  } else {
    try {
      record->setSimulatedInputs(inputIndex_, before.empty() ? " " : before);
    } catch (const std::exception&) {
      // The index was refused before anything changed.
    }
  }
  return false;
}

}  // namespace tavlo::teach
