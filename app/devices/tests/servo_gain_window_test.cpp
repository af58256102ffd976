// The servo gain window on the motor-chain emulator (three motors, the library's real link and a
// real settings file): the stored gains per motor, Upload from the motor, Download to the
// database and the motor with the gains' ranges, and the Tuner launched through the outside
// tools launcher with a stand-in tool as utils/Tuner: every motor's gains read back, the homing
// invalidated, the window held open while the tool runs, a motor falling silent during the
// read-back, and a tool that is missing.
#include "app/devices/servo_gain_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/devices/library_services.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/tools.h"
#include "library/foundation/log.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/imotor.h"
#include "platform/headless_ui_services.h"
#include "platform/ui/qt_ui_services.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::devices {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;

// The order is shared by the window's boxes, the typed values and the columns storedGains()
// selects. Each name also serves as a database column, a motor variable and, after "txt", a box
// name, so a change here reaches all of these.
constexpr const char* kGainNames[] = {"KP", "KI", "KD", "KL", "KS", "KV", "KA", "KG"};

// Boxes recorded and answered headless; outside tools started for real.
class ToolStartingUi : public tavlo::HeadlessUiServices {
 public:
  // Only starting a process goes to the Qt services; all other calls keep the headless behaviour
  // of the base class. The returned handle belongs to the caller and outlives the temporary
  // services object that made it.
  std::unique_ptr<tavlo::ProcessHandle> startProcess(
      std::string_view program, const std::vector<std::string>& args) override {
    return tavlo::QtUiServices().startProcess(program, args);
  }
};

// Gains that tell motor and gain apart: base + gain number (KG negative).
std::vector<std::string> gainsOf(int base) {
  // gainsOf(100) gives 101, 102 and so on to 107, then -108. The last one is negative because KG
  // is the gain whose range reaches below zero.
  std::vector<std::string> gains;
  for (int k = 1; k <= 8; ++k)
    gains.push_back(std::to_string(k == 8 ? -(base + k) : base + k));
  return gains;
}

// Expects eight gains in the order of kGainNames and writes them as numbers without quotes, for
// example "UPDATE Motor SET KP = 101, KI = 102, ... WHERE motorKey = 1;".
std::string storedGainsSql(int motor, const std::vector<std::string>& gains) {
  std::string sql = "UPDATE Motor SET ";
  for (int k = 0; k < 8; ++k)
    sql += std::string(k ? ", " : "") + kGainNames[k] + " = " + gains[k];
  return sql + " WHERE motorKey = " + std::to_string(motor) + ";";
}

class ServoGainWindowTest : public ::testing::Test {
 protected:
  // The services in use are remembered before the test's own replace them, so that the destructor
  // can put them back.
  ServoGainWindowTest() : previousUi(tavlo::uiServices()) {
    tavlo::setUiServices(ui);
    // The records hold 101, 201 and 301 as their first gains, while the motors are given 1001,
    // 2001 and 3001 below. Any value a test sees therefore tells which motor it belongs to and
    // whether it came from the database or the motor.
    const ShellFixture::DirectStart start{.motors = 3,
                                          .emulated = true,
                                          .names = {"Lift", "Carriage", "Turntable"},
                                          .sql = storedGainsSql(1, gainsOf(100)) +
                                                 storedGainsSql(2, gainsOf(200)) +
                                                 storedGainsSql(3, gainsOf(300))};
    fixture.logInDirectly(start);
    fixture.connectDirectly(start);
    shell::shellState().tools = std::make_shared<shell::Tools>();
    // The names the configuration gives the connected motors.
    for (int i = 1; i <= 3; ++i)
      connectedMotor(i).setName(start.names[i - 1]);
    for (int i = 1; i <= 3; ++i)
      presetMotorGains(i, gainsOf(1000 * i));
    // Drops what connecting the motors sent, so the commands a test finds were sent after this
    // point.
    clearCommands();
    window = std::make_unique<ServoGainWindow>();
    window->show();
    // A started tool inherits this variable and finds the path of the hold file in it. A test that
    // runs the tool writes that file to let it end.
    qputenv("TAVLO_STUB_HOLD", QByteArray::fromStdString(hold));
  }
  // The window goes first, while the test's services and the motor chain are still in place; left
  // to the member destructors, it would be destroyed after the previous services had been
  // restored.
  ~ServoGainWindowTest() override {
    window.reset();
    qunsetenv("TAVLO_STUB_HOLD");
    fixture.chain().setCommandHandler({});
    tavlo::setUiServices(previousUi);
  }

  void presetMotorGains(int motor, const std::vector<std::string>& gains) {
    fixture.chain().updateMotor(motor, [&](EmulatedMotor& m) {
      for (int k = 0; k < 8; ++k)
        m.variables[kGainNames[k]] = gains[k];
    });
  }
  // Empties the record of received commands for all three motors, leaving their variables as they
  // are.
  void clearCommands() {
    for (int i = 1; i <= 3; ++i)
      fixture.chain().updateMotor(i, [](EmulatedMotor& m) { m.commands.clear(); });
  }
  std::vector<std::string> commands(int motor) { return fixture.chain().motor(motor).commands; }
  bool received(int motor, const std::string& command) {
    // One local copy is needed because commands() returns a new vector each time, and begin and
    // end must come from the same one. Whole commands are compared, so "KS=25" does not match
    // "KS=255".
    const auto all = commands(motor);
    return std::find(all.begin(), all.end(), command) != all.end();
  }
  // The gains of a Motor row, read with the sqlite3 shell.
  std::vector<std::string> storedGains(int motor) {
    // The shell prints one line with bars between the columns, such as "101|102|...|-108", in the
    // order of kGainNames.
    std::string text =
        fixture.sql("SELECT kp, ki, kd, kl, ks, kv, ka, kg FROM Motor WHERE motorKey = " +
                    std::to_string(motor) + ";");
    std::vector<std::string> gains;
    std::string field;
    for (char c : text) {
      // A bar or the line's end closes a field, so the last gain is stored when the newline comes.
      // Carriage returns are dropped, so they cannot become part of it.
      if (c == '|' || c == '\n') {
        gains.push_back(field);
        field.clear();
      } else if (c != '\r') {
        field += c;
      }
    }
    return gains;
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const char* name : kGainNames)
      texts.push_back(box(name)->text().toStdString());
    return texts;
  }
  QLineEdit* box(const char* gain) {
    return ShellFixture::control<QLineEdit>(window.get(), QString("txt") + gain);
  }
  QPushButton* button(const char* name) {
    return ShellFixture::control<QPushButton>(window.get(), name);
  }
  void selectMotor(int motor) {
    auto* list = ShellFixture::control<QComboBox>(window.get(), "cmbMotors");
    list->setCurrentIndex(motor - 1);
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so it is emitted by hand. Motor 2 is row 1.
    Q_EMIT list->activated(motor - 1);
  }
  void installTuner() {
    const std::string utils = fixture.file("utils");
    std::filesystem::create_directories(utils);
    std::filesystem::copy_file(
        QCoreApplication::applicationDirPath().toStdString() + "/tavlo_stub_tool",
        utils + "/Tuner");
  }
  korrin::Log& log() { return *shell::shellState().serviceLocator->log(); }
  korrin::Calibration& calibration() {
    return *std::dynamic_pointer_cast<korrin::Calibration>(
        shell::shellState().serviceLocator->calibration());
  }
  // The gains as the array the library takes (indices 1 to 8).
  static tavlo::Variant gainArrayOf(const std::vector<std::string>& gains) {
    // The array's bounds are 1 to 8 while the vector counts from 0, so element 5, KS, comes from
    // gains[4].
    auto array = std::make_shared<tavlo::VariantArray>(tavlo::VarType::Long,
                                                       std::vector<tavlo::ArrayBound>{{1, 8}});
    for (int32_t which = 1; which <= 8; ++which) {
      const int32_t at[] = {which};
      array->at(at) = tavlo::Variant(int32_t{std::stoi(gains[static_cast<size_t>(which - 1)])});
    }
    return tavlo::Variant(std::move(array));
  }
  std::vector<tavlo::HeadlessUiServices::Call> boxesShown() { return ui->calls("messageBox"); }

  std::shared_ptr<tavlo::UiServices> previousUi;
  std::shared_ptr<ToolStartingUi> ui = std::make_shared<ToolStartingUi>();
  ShellFixture fixture;
  // Members are built in the order they are declared, so the fixture has to come before this path,
  // which it supplies.
  std::string hold = fixture.file("stub-hold");
  std::unique_ptr<ServoGainWindow> window;
};

TEST_F(ServoGainWindowTest, ShowsTheStoredGainsAndUploadReadsTheMotorWithoutStoringThem) {
  EXPECT_EQ(window->windowTitle(), "Tuning the motors");
  auto* list = ShellFixture::control<QComboBox>(window.get(), "cmbMotors");
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(1), "Carriage");
  EXPECT_EQ(button("cmdLaunchTuner")->toolTip(), "Launch Graphic Tuner");
  EXPECT_EQ(button("cmdUploadTuningValues")->toolTip(),
            "Transfer tuning values from Motor to Form");
  EXPECT_EQ(button("cmdDownloadTuningValues")->toolTip(),
            "Transfer tuning values from PC to Motor and Database");
  EXPECT_TRUE(ShellFixture::control<QLabel>(window.get(), "Label3")
                  ->text()
                  .startsWith("WARNING! The Tuning Utility performs a violent step motion"));
  // Nothing has been selected yet, so the window opens with the first motor's stored gains.
  EXPECT_EQ(boxes(), gainsOf(100));
  testing::keepScreenshot(*window, "servo-gain-window");

  selectMotor(2);
  EXPECT_EQ(boxes(), gainsOf(200));
  EXPECT_TRUE(commands(2).empty()) << "a selection reads the database only";

  button("cmdUploadTuningValues")->click();
  // The boxes now hold the motor's own 2001 to -2008 instead of the stored 201 to -208.
  EXPECT_EQ(boxes(), gainsOf(2000));
  for (const char* gain : kGainNames)
    EXPECT_TRUE(received(2, std::string("R") + gain)) << gain;
  ASSERT_EQ(boxesShown().size(), 1u);
  EXPECT_EQ(boxesShown()[0].text, "Successfully uploaded tuning values from Carriage");
  EXPECT_EQ(boxesShown()[0].title, "Upload successful");
  EXPECT_EQ(boxesShown()[0].icon, static_cast<int>(tavlo::MessageIcon::Information));
  // Upload fills only the form; the record keeps its old gains until a download.
  EXPECT_EQ(storedGains(2), gainsOf(200));

  // Going to another motor and back reads the record again, so the uploaded values that were never
  // downloaded are gone.
  selectMotor(1);
  selectMotor(2);
  EXPECT_EQ(boxes(), gainsOf(200));
}

// A motor whose record never had gains stored (all 0, as in a fresh settings file) keeps its own
// gains: the window shows those, read from the motor, until the user downloads others.
TEST_F(ServoGainWindowTest, AMotorWithoutStoredGainsShowsItsOwnUntilADownload) {
  // The zeros and the motor's gains must be in place before the motor is selected, because the
  // selection decides which of the two to show.
  calibration().downloadTuningValuesToDatabase(2, gainArrayOf(std::vector<std::string>(8, "0")));
  presetMotorGains(2, gainsOf(20));
  clearCommands();
  selectMotor(2);
  EXPECT_EQ(boxes(), gainsOf(20));
  testing::keepScreenshot(*window, "servo-gain-window-motors-own-gains");
  for (const char* gain : kGainNames)
    EXPECT_TRUE(received(2, std::string("R") + gain)) << gain;
  EXPECT_TRUE(boxesShown().empty()) << "no Upload box";
  // Showing the motor's own gains does not write them to its record; that takes the download
  // below.
  EXPECT_EQ(storedGains(2), (std::vector<std::string>(8, "0")));

  button("cmdDownloadTuningValues")->click();
  ASSERT_EQ(boxesShown().size(), 1u);
  EXPECT_EQ(boxesShown()[0].title, "Download successful");
  EXPECT_EQ(storedGains(2), gainsOf(20));
  // KS is the fifth gain, so gainsOf(20) gives it 20 + 5 = 25.
  EXPECT_TRUE(received(2, "KS=25"));
  // Without this the reads from the first selection would still be listed, and the check below
  // could not show that the second one asked the motor nothing.
  clearCommands();
  selectMotor(1);
  selectMotor(2);
  EXPECT_EQ(boxes(), gainsOf(20));
  EXPECT_TRUE(commands(2).empty()) << "stored gains are read from the database";
}

TEST_F(ServoGainWindowTest, DownloadStoresTheGainsAndSendsThemToTheMotor) {
  selectMotor(3);
  // In the order of kGainNames, with values at the ends of their ranges: 32767 for KP, 255 for KS,
  // 65535 for KV and -8388608 for KG, with 0 for KI and KA. The limits themselves must be
  // accepted.
  const std::vector<std::string> typed = {"32767", "0",     "12", "400",
                                          "255",   "65535", "0",  "-8388608"};
  for (int k = 0; k < 8; ++k)
    box(kGainNames[k])->setText(QString::fromStdString(typed[k]));
  button("cmdDownloadTuningValues")->click();

  EXPECT_EQ(storedGains(3), typed);
  EXPECT_EQ(storedGains(1), gainsOf(100));
  std::vector<std::string> sent;
  // Queries begin with R, so this keeps just the assignments, in the order the motor received
  // them.
  for (const std::string& line : commands(3))
    if (line.size() > 1 && line[0] == 'K') sent.push_back(line);
  EXPECT_EQ(sent, (std::vector<std::string>{"KP=32767", "KI=0", "KD=12", "KL=400", "KS=255",
                                            "KV=65535", "KA=0", "KG=-8388608"}));
  EXPECT_TRUE(received(3, "F"));
  ASSERT_EQ(boxesShown().size(), 1u);
  EXPECT_EQ(boxesShown()[0].text, "Successfully downloaded tuning values to Turntable");
  EXPECT_EQ(boxesShown()[0].title, "Download successful");
}

TEST_F(ServoGainWindowTest, GainsThatAreNoWholeNumberWithinTheirRangeAreNeitherStoredNorSent) {
  struct Case {
    const char* gain;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"KI", "abc", "KI must be a whole number from 0 to 32767."},
      {"KS", "0", "KS must be a whole number from 1 to 255."},
      {"KS", "256", "KS must be a whole number from 1 to 255."},
      {"KP", "-1", "KP must be a whole number from 0 to 32767."},
      {"KV", "65536", "KV must be a whole number from 0 to 65535."},
      {"KG", "8388608", "KG must be a whole number from -8388608 to 8388607."},
      {"KD", "1.5", "KD must be a whole number from 0 to 32767."},
      {"KA", "", "KA must be a whole number from 0 to 65535."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gain) + " = '" + c.text + "'");
    // Selecting the motor again starts each case from its record. That record has gains, so the
    // selection sends nothing to the motor and the check for no commands below stays valid.
    selectMotor(1);
    ui->clearCalls();
    // Every other box holds a valid gain; the one checked comes after valid ones too.
    for (int k = 0; k < 8; ++k)
      box(kGainNames[k])->setText("7");
    box(c.gain)->setText(c.text);
    button("cmdDownloadTuningValues")->click();
    ASSERT_EQ(boxesShown().size(), 1u);
    EXPECT_EQ(boxesShown()[0].text, c.message);
    EXPECT_EQ(boxesShown()[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
    EXPECT_EQ(window->focusWidget(), box(c.gain));
    // One bad gain stops the whole download: the seven valid ones are not stored either.
    EXPECT_EQ(storedGains(1), gainsOf(100));
    // The commands are not cleared between cases, so this covers all the cases run so far.
    EXPECT_TRUE(commands(1).empty());
  }
}

TEST_F(ServoGainWindowTest, AfterTheTunerRanEveryMotorsGainsAreStoredAndItsHomingInvalidated) {
  installTuner();
  // Written before the launch, so the tool can end without waiting. The temporary stream closes
  // the file at the end of the statement.
  std::ofstream(hold) << "end";
  selectMotor(2);
  int statusChanges = 0;
  auto& calibration = *std::dynamic_pointer_cast<korrin::Calibration>(
      shell::shellState().serviceLocator->calibration());
  const auto listening = calibration.statusChanged.connect([&] { ++statusChanges; });
  testing::LoggedMessages logged(log());
  button("cmdLaunchTuner")->click();

  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    // The record held 101 and so on for motor 1 and now holds the 1001 and so on read from the
    // motor; the same goes for the other two.
    EXPECT_EQ(storedGains(i), gainsOf(1000 * i));
    EXPECT_TRUE(received(i, "z=0"));
  }
  // Motor 2 was selected before the launch and still is, so its boxes show the gains just read
  // back.
  EXPECT_EQ(boxes(), gainsOf(2000));
  // One change of status for each of the three motors, while the warning below is logged once for
  // all of them.
  EXPECT_EQ(statusChanges, 3);
  const auto warnings = logged.containing("The Tuner ran:");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text,
            "The Tuner ran: it may have moved the motors and reset their positions, so every "
            "motor must be homed again.");
  EXPECT_EQ(warnings[0].level, korrin::LogLevel::WARNING);
  EXPECT_TRUE(boxesShown().empty());
  EXPECT_TRUE(button("cmdLaunchTuner")->isEnabled());
}

TEST_F(ServoGainWindowTest, WhileTheTunerRunsTheWindowStaysOpenAndTakesNoCommands) {
  installTuner();
  bool checked = false;
  QTimer during;
  during.setInterval(20);
  // The click on the launch button returns only when the tool has ended, so the checks must run
  // from a timer that fires while the click is still waiting.
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (checked || !window->toolRunning()) return;
    // Set before the checks, so that a further timeout returns at once and the close and the
    // Escape are each tried a single time.
    checked = true;
    for (const char* name : {"cmdUploadTuningValues", "cmdDownloadTuningValues", "cmdLaunchTuner"})
      EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(window->close());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // Lets the tool end; until this is written the click that launched it keeps waiting.
    std::ofstream(hold) << "end";
  });
  during.start();
  button("cmdLaunchTuner")->click();
  // Proves that the checks in the timer ran at all, since without them the rest could pass
  // unnoticed.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->toolRunning());
  for (const char* name : {"cmdUploadTuningValues", "cmdDownloadTuningValues", "cmdLaunchTuner"})
    EXPECT_TRUE(button(name)->isEnabled()) << name;
  const auto notices = ui->calls("messageBox");
  ASSERT_EQ(notices.size(), 2u) << "the close and the Escape";
  EXPECT_EQ(notices[0].text,
            "The Tuner is still running. This window can be closed once the Tuner has been "
            "closed.");
  EXPECT_TRUE(window->close());
}

TEST_F(ServoGainWindowTest, AMotorFallingSilentDuringTheReadBackLeavesTheLaterMotorsAlone) {
  installTuner();
  std::ofstream(hold) << "end";
  fixture.chain().setCommandHandler(
      [](EmulatedMotor& motor, const std::string& command) -> std::optional<std::string> {
        // Motor 2 stops answering at the query for KD, the third gain, so its read-back breaks off
        // partway through the eight.
        if (motor.address == 2 && command == "RKD") motor.mute = true;
        return std::nullopt;
      });
  button("cmdLaunchTuner")->click();
  fixture.chain().updateMotor(2, [](EmulatedMotor& m) { m.mute = false; });

  EXPECT_EQ(storedGains(1), gainsOf(1000));
  // Gains read before the silence are not stored in part: motor 2 keeps all its old ones, and
  // motor 3, which comes later, is not changed either.
  EXPECT_EQ(storedGains(2), gainsOf(200));
  EXPECT_EQ(storedGains(3), gainsOf(300));
  EXPECT_EQ(boxes(), gainsOf(1000));
  ASSERT_EQ(boxesShown().size(), 1u);
  // rfind with position 0 tests whether the text starts with these words; what follows the arrow
  // is left open.
  EXPECT_EQ(boxesShown()[0].text.rfind("Got error while receiving tuning values -> ", 0), 0u)
      << boxesShown()[0].text;
}

TEST_F(ServoGainWindowTest, AMissingTunerReadsNothingBack) {
  testing::LoggedMessages logged(log());
  // installTuner() was not called, so there is no tool to start and the click must change neither
  // the records nor the homing.
  button("cmdLaunchTuner")->click();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(storedGains(i), gainsOf(100 * i));
    EXPECT_FALSE(received(i, "z=0"));
  }
  EXPECT_TRUE(logged.containing("The Tuner ran:").empty());
  EXPECT_TRUE(boxesShown().empty());
  // A launch that fails must leave the button usable for another try.
  EXPECT_TRUE(button("cmdLaunchTuner")->isEnabled());
}

}  // namespace
}  // namespace tavlo::devices
