// The rule dialog of a simulated input on the real library in virtual mode, with the settings
// file read back with the sqlite3 shell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/teach/simulate_input_dialog.h"
#include "app/teach/tests/virtual_slides.h"
#include "library/foundation/log.h"
#include "library/settings/simulation_data.h"
#include "platform/collection.h"
#include "platform/headless_ui_services.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"

namespace tavlo::teach {
namespace {

using testing::VirtualSlides;

// Motor 1 has a record with a rule for input 3; motor 2 has none.
constexpr const char* kRules = "INSERT INTO Simulation (motorKey, in3) VALUES (1, '2Y1');";

// Members are declared in the order they depend on each other: the recorder attaches to the log of
// the library inside slides_, and the dialog comes last, so it is destroyed first, while the
// library still exists.
class SimulateInputDialogTest : public ::testing::Test {
 protected:
  SimulateInputDialogTest() : slides_(2, kRules), logged_(*slides_.library().log()) {}

  // A dialog for the input, shown as the settings window shows it (not waiting for its end).
  SimulateInputDialog& open(int16_t motor, int16_t input, const std::string& label = "In") {
    // The new dialog is built before the assignment destroys the previous one, so a reference
    // returned by an earlier open() is dead after the next call.
    dialog_ = std::make_unique<SimulateInputDialog>();
    dialog_->init(motor, input, label);
    dialog_->show();
    return *dialog_;
  }
  // Looked up by object name in the current dialog on each call, so open() must have run first.
  QLineEdit& ruleBox() { return *dialog_->findChild<QLineEdit*>("txtSimulateInput"); }
  void type(const QString& rule) {
    // Key clicks insert at the cursor, so without this the typed text would join the loaded rule,
    // such as 2Y1.
    ruleBox().clear();
    QTest::keyClicks(&ruleBox(), rule);
  }
  void click(const char* button) {
    QTest::mouseClick(dialog_->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // In SQLite, joining with a NULL gives NULL, so one unset column would blank the whole line. An
  // answer such as [ ][ ][2N1] therefore also proves that in1 and in2 hold a blank and not NULL.
  std::string rulesOf(int motor) {
    return slides_.shell().sql(
        "SELECT '[' || in1 || '][' || in2 || '][' || in3 || ']' FROM Simulation WHERE motorKey "
        "= " +
        std::to_string(motor) + ";");
  }
  // Covers the schema and rows of the whole file, so comparing two dumps also catches a change
  // outside the Simulation table.
  std::string dump() { return slides_.shell().sql(".dump"); }
  std::vector<HeadlessUiServices::Call> boxes() { return slides_.shell().ui().calls("messageBox"); }
  korrin::Configuration& configuration() { return slides_.configuration(); }

  VirtualSlides slides_;
  testing::LoggedMessages logged_;
  std::unique_ptr<SimulateInputDialog> dialog_;
};

// The rows fix the order of the checks: N21 has a wrong middle letter too, yet reports the
// mismatch, so the motor number is converted before the letter is judged. 2X1 stops at the letter,
// and 2N passes it but has no output number to convert. A lower case n is refused; blanks around
// the rule are not.
TEST_F(SimulateInputDialogTest, CheckRuleSyntaxTable) {
  const std::string conversion = "Type mismatch";
  const std::string middle = "Wrong syntax (Middle letter must be Y or N)";
  const struct {
    const char* rule;
    std::string fault;  // empty: valid
  } rows[] = {{"", ""},
              {"   ", ""},
              {"2N1", ""},
              {"1Y3", ""},
              {"2Y12", ""},
              {" 2N1 ", ""},
              {"2X1", middle},
              {"21", middle},
              {"2n1", middle},
              {"N21", conversion},
              {"2N", conversion},
              {"5", middle},
              {"2Y1x", conversion}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("rule [") + row.rule + "]");
    logged_.clear();
    EXPECT_EQ(SimulateInputDialog::checkRuleSyntax(row.rule), row.fault.empty());
    if (row.fault.empty()) {
      EXPECT_TRUE(logged_.all().empty());
    } else {
      // Fatal, because the next lines index the first message.
      ASSERT_EQ(logged_.all().size(), 1u);
      EXPECT_EQ(logged_.all()[0].text, "Condition has invalid syntax -> " + row.fault);
      EXPECT_EQ(logged_.all()[0].level, korrin::LogLevel::WARNING);
    }
  }
}

TEST_F(SimulateInputDialogTest, LoadsTheLabelsAndTheMotorsRuleOrNothing) {
  SimulateInputDialog& dialog = open(1, 3, "Door closed");
  EXPECT_EQ(dialog.windowTitle(), "Define Input Simulation");
  EXPECT_EQ(dialog.findChild<QLabel*>("lblInfo")->text().toStdString(),
            "Define the input in terms of the outputs by setting the logical trigger condition.  "
            "Syntax is mIi = m[Y|N]o, where m = motorIndex, i = input number, o = output "
            "number, select Y for same, N for opposite status. \r\ne.g. 1I1 = 2N1 (will turn ON "
            "input1 on motor1 when output1 on motor2 is OFF.)");
  auto* input = dialog.findChild<QLabel*>("lblInput");
  EXPECT_EQ(input->text(), "1I3 =");
  EXPECT_EQ(input->toolTip(), "Door closed");
  EXPECT_EQ(ruleBox().text(), "2Y1");
  EXPECT_EQ(dialog.findChild<QPushButton*>("cmdOK")->text(), "Save Changes");
  EXPECT_EQ(dialog.findChild<QPushButton*>("cmdCancel")->text(), "Discard Changes");
  // From here the reference above is dead. Motor 1 has a record but no rule for input 4, which is
  // a different case from motor 2 below.
  open(1, 4);
  EXPECT_EQ(ruleBox().text(), "");
  open(2, 3);
  EXPECT_EQ(ruleBox().text(), "") << "a motor without a record";
}

TEST_F(SimulateInputDialogTest, TheFirstSaveOfAMotorMakesItsRecordAndRow) {
  // Without this the test could pass on a record that was already there.
  ASSERT_EQ(configuration().getSimulationData(2), nullptr);
  open(2, 3);
  type(" 2N1 ");
  testing::keepScreenshot(*dialog_, "simulate-input-rule-typed");
  click("cmdOK");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  // The blanks typed around the rule are gone, and the inputs without a rule are stored as one
  // blank each.
  EXPECT_EQ(rulesOf(2), "[ ][ ][2N1]\n");
  const auto record = configuration().getSimulationData(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->key(), 2);
  // The collection must return the same object under the text key, not merely an equal one.
  EXPECT_EQ(configuration().simulationDataCollection()->itemAs<korrin::SimulationData>("2"),
            record);
  EXPECT_EQ(record->simulatedInputs(3), "2N1");
}

TEST_F(SimulateInputDialogTest, AnEmptyRuleIsStoredAsOneBlankAndShowsEmptyAgain) {
  open(1, 3);
  type("   ");
  click("cmdOK");
  EXPECT_EQ(rulesOf(1), "[ ][ ][ ]\n");
  // A fresh dialog reads the stored blank back, and it must not turn up as a character in the box.
  open(1, 3);
  EXPECT_EQ(ruleBox().text(), "");
}

TEST_F(SimulateInputDialogTest, AnInvalidRuleIsRefusedAndTheDialogStays) {
  const std::string before = dump();
  open(1, 3);
  type("2X1");
  // Forgets earlier boxes, so the count below covers this click alone.
  slides_.shell().ui().clearCalls();
  click("cmdOK");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Invalid syntax for input simulation!");
  EXPECT_EQ(boxes()[0].title, "Invalid syntax");
  EXPECT_EQ(boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(ruleBox().text(), "2X1");
  EXPECT_EQ(dump(), before);
  // The record in memory is checked apart from the file, since a refused rule could reach one
  // without the other.
  EXPECT_EQ(configuration().getSimulationData(1)->simulatedInputs(3), "2Y1");
}

TEST_F(SimulateInputDialogTest, DiscardAndTheCloseBoxStoreNothing) {
  const std::string before = dump();
  open(1, 3);
  type("1N2");
  click("cmdCancel");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  // Motor 2 has no record, so this round also shows that opening and closing the dialog does not
  // create one.
  open(2, 1);
  type("1N2");
  dialog_->close();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(configuration().getSimulationData(1)->simulatedInputs(3), "2Y1");
  EXPECT_EQ(configuration().getSimulationData(2), nullptr);
}

TEST_F(SimulateInputDialogTest, ARowTheDatabaseRefusesLeavesTheRecordAsItWas) {
  slides_.shell().sql(
      "CREATE TRIGGER refuseInsert BEFORE INSERT ON Simulation BEGIN SELECT RAISE(ABORT, "
      "'rules are locked'); END;"
      "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Simulation BEGIN SELECT RAISE(ABORT, "
      "'rules are locked'); END;");
  // Taken after the triggers are made, since the dump contains their definitions too.
  const std::string before = dump();
  // Motor 1 already has a row and motor 2 has none, so the rounds cover a refused change and a
  // refused first save; that is why both kinds of statement are blocked.
  for (const int16_t motor : {1, 2}) {
    SCOPED_TRACE(motor);
    // Null for motor 2, so the comparison after the click also proves that the failed save left no
    // new record behind. For motor 1 it must be the same object, still with its old rule.
    const auto record = configuration().getSimulationData(motor);
    open(motor, 3);
    type("1N2");
    slides_.shell().ui().clearCalls();
    click("cmdOK");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("rules are locked"), std::string::npos) << boxes()[0].text;
    EXPECT_EQ(boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(ruleBox().text(), "1N2");
    EXPECT_EQ(configuration().getSimulationData(motor), record);
    if (record) {
      EXPECT_EQ(record->simulatedInputs(3), "2Y1");
    }
    EXPECT_EQ(logged_.containing("Can't save the Simulation data in the database.").size(), 1u);
    logged_.clear();
  }
  EXPECT_EQ(dump(), before);
}

TEST_F(SimulateInputDialogTest, ASavedRuleActsOnTheSimulatedInputAtOnce) {
  korrin::IMotor& one = slides_.motor(1);
  korrin::IMotor& two = slides_.motor(2);
  // Sets output 1 of motor 2 and returns input 1 of motor 1. With 2N1 an output of 1 reads as 0
  // and an output of 0 as 1; with 2Y1 the input equals the output.
  const auto inputFollowing = [&](int16_t output) {
    two.setOutputState(1, output);
    return one.getInputState(1);
  };
  open(1, 1);
  type("2N1");
  click("cmdOK");
  EXPECT_EQ(inputFollowing(1), 0);
  EXPECT_EQ(inputFollowing(0), 1);
  // The rule is replaced while the motors stay connected, so the reads below would fail if the
  // first rule were still in use.
  open(1, 1);
  type("2Y1");
  click("cmdOK");
  EXPECT_EQ(inputFollowing(1), 1);
  EXPECT_EQ(inputFollowing(0), 0);
}

}  // namespace
}  // namespace tavlo::teach
