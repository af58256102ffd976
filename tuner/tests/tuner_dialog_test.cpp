// The tuner's main dialog offscreen on an emulated chain: Initialize and the default motor,
// "unknown" and "all", the gain fields' ranges, Get and Set Tuning, runs with and without echo,
// a motor whose servo is on, a motor that falls silent, writing gains before a run, reading
// them on a selection, the chart, Copy, the menu states, the wait window, every error message
// with its hint, the hand-over around each command, and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/posix_serial_port.h"
#include "platform/window_messages.h"
#include "tuner/tests/tuner_chain_fixture.h"
#include "tuner/tuner_chart.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuner_windows.h"

namespace tuner {
namespace {

using tavlo::MessageAnswer;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using testing::TunerChainFixture;

// The hints begin with a line break because the dialog appends them to the failure's own text. Run
// Tuner uses the longer one and the other buttons the shorter.
constexpr const char* kConnectionHint = "\nCheck the connections to the motor(s).";
constexpr const char* kRunHint =
    "\nCheck the connections to the motor(s), or try a lower tuning baudrate in setup dialog "
    "box.";
// The status bit that is set while a motor's servo is off. A run asks for confirmation when it is
// clear.
constexpr int kMotorOffBit = 1 << 7;

void screenshot(const QPixmap& picture, const char* name) {
  // An unset or empty variable means no pictures, so an ordinary test run writes no files. The
  // result of the save is ignored: a folder that cannot be written to does not fail a test.
  if (const char* folder = std::getenv("TAVLO_SCREENSHOT_DIR"); folder && *folder)
    picture.save(QString(folder) + "/" + name);
}

// True when the wanted lines come in this order among the lines (others between them allowed).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t next = 0;
  // A greedy walk: each line can satisfy one wanted entry at most, so an entry wanted twice must
  // also occur twice. An empty list of wanted lines is met at once.
  for (const std::string& line : lines)
    if (next < wanted.size() && line == wanted[next]) ++next;
  return next == wanted.size();
}

// The address bytes among the bytes the chain heard.
std::vector<uint8_t> addressBytes(const std::string& heard) {
  std::vector<uint8_t> found;
  // The cast comes before the comparison because char may be signed. 0x82 would then be a negative
  // number and never reach 0x80.
  for (char c : heard)
    if (static_cast<uint8_t>(c) >= 0x80) found.push_back(static_cast<uint8_t>(c));
  return found;
}

// The dialog works through the device and profile that belong to the fixture, so it has to go
// first, both at the end of a test and whenever start() builds a new pair.
class TunerDialogTest : public ::testing::Test {
 protected:
  ~TunerDialogTest() override {
    dialog.reset();
    fixture.reset();
  }

  // The chain, the profile values, then the dialog on them.
  void start(MotorChainEmulator::Options options,
             const std::map<std::string, int32_t>& values = {}) {
    // The old dialog and chain go first: each fixture puts the settings folders back as it
    // found them.
    dialog.reset();
    // Assigning a new fixture would build it before the old one is destroyed. The old destructor
    // would then take away the UI services that the new constructor had just set, so the old
    // fixture is released beforehand.
    fixture.reset();
    fixture = std::make_unique<TunerChainFixture>(options);
    // The values have to be in the profile before the dialog is made, because it takes settings
    // such as its smallest size from there when it is built.
    for (const auto& [name, value] : values)
      fixture->profile().setNumber(name, value);
    dialog = std::make_unique<CTunerDlg>(fixture->link());
    dialog->show();
    dialog->activateWindow();
    // A failed assertion leaves start() but not the test that called it. The window must be active
    // for the tests that look at which field has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 5000));
  }
  // Motors ready for a run: servo off, a position-error limit of their own.
  void motorsOff() {
    // Motors are numbered from 1. Only the servo bit is added and the other status bits stay. The
    // limit of 1234 differs from the values a run sets, 30000 and 0, so a test can tell whether
    // the old one came back.
    for (int m = 1; m <= fixture->chain().motorCount(); ++m)
      fixture->chain().updateMotor(m, [](EmulatedMotor& motor) {
        motor.statusBits |= kMotorOffBit;
        motor.variables["E"] = "1234";
      });
  }
  template <class T>
  T* control(const char* name) {
    T* found = dialog->findChild<T*>(name);
    // An ASSERT cannot be used in a function that returns a value, so a control that is not found
    // is reported by name and the null pointer is still returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QComboBox* combo() { return control<QComboBox>("motorCombo"); }
  QLineEdit* field(const std::string& gain) { return control<QLineEdit>(("edit" + gain).c_str()); }
  void click(const char* button) {
    QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
  }
  void type(const std::string& gain, const QString& text) {
    QLineEdit* edit = field(gain);
    // The old content is removed before typing, so an empty text leaves the field empty. Keys are
    // sent instead of setting the text, as if the user had typed it.
    edit->setFocus();
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }
  void select(int entry) {
    combo()->setCurrentIndex(entry);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex. Without this
    // line the dialog would show the new entry but not act on the choice.
    Q_EMIT combo()->activated(entry);
  }
  QStringList entries() {
    QStringList texts;
    for (int i = 0; i < combo()->count(); ++i)
      texts << combo()->itemText(i);
    return texts;
  }
  std::vector<tavlo::HeadlessUiServices::Call> boxes() { return fixture->ui().calls("messageBox"); }
  std::string lastBox() {
    const auto shown = boxes();
    // With no box shown the result is empty, so a comparison with an expected text fails instead
    // of reading past the end of the list.
    return shown.empty() ? std::string() : shown.back().text;
  }
  // The states of a menu's entries as the menu works them out when it opens.
  bool enabledWhenShown(const char* menu, const char* action) {
    // The menu does not really open. The signal alone makes the dialog work out the states, and
    // without it the action would keep those of an earlier moment.
    Q_EMIT control<QMenu>(menu)->aboutToShow();
    return control<QAction>(action)->isEnabled();
  }

  std::unique_ptr<TunerChainFixture> fixture;
  std::unique_ptr<CTunerDlg> dialog;
};

TEST_F(TunerDialogTest, StartsWithTheMotorUnknownAndTheInitialGains) {
  start({.motors = 1});
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility");
  EXPECT_EQ(entries(), QStringList{"unknown"});
  const char* initial[] = {"0", "0", "0", "0", "1", "0", "0", "0"};
  for (size_t i = 0; i < kGainFields.size(); ++i)
    EXPECT_EQ(field(kGainFields[i].name)->text(), initial[i]) << kGainFields[i].name;
  EXPECT_TRUE(control<QTreeWidget>("historyList")->isHeaderHidden());
  EXPECT_NE(dialog->minimumSize(), QSize(700, 400));

  // The smallest size the profile allows, when it names both sides.
  start({.motors = 1}, {{profile::kWindowMinWidth, 700}, {profile::kWindowMinHeight, 400}});
  EXPECT_EQ(dialog->minimumSize(), QSize(700, 400));
  // A width without a height is ignored as a whole; the dialog then keeps its own smallest size.
  start({.motors = 1}, {{profile::kWindowMinWidth, 700}});
  EXPECT_NE(dialog->minimumSize(), QSize(700, 400));
}

TEST_F(TunerDialogTest, InitializeFillsTheSelectorAndSelectsTheDefaultMotor) {
  struct Case {
    int motors;
    std::optional<int32_t> defaultMotor;
    int entry;
  };
  // Entry 0 is "all" and entry m is motor m. A default that exists is taken, as 3 is on chains of
  // three or four. With two motors a default of 3 falls back to motor 1, with a single motor to
  // "all". A stored 0 means "all", while no stored value means motor 1.
  const Case cases[] = {{3, 3, 3}, {4, 3, 3}, {2, 3, 1},           {1, 3, 0},
                        {3, 0, 0}, {2, 0, 0}, {3, std::nullopt, 1}};
  for (const Case& c : cases) {
    std::map<std::string, int32_t> values;
    // The key is left out altogether for nullopt, because a stored 0 is a choice of its own and
    // gives another entry.
    if (c.defaultMotor) values[profile::kDefaultMotor] = *c.defaultMotor;
    start({.motors = c.motors}, values);
    click("initializeButton");
    QStringList expected{"all"};
    for (int m = 1; m <= c.motors; ++m)
      expected << QString("#%1  24576/416").arg(m);
    EXPECT_EQ(entries(), expected) << c.motors;
    EXPECT_EQ(combo()->currentIndex(), c.entry) << c.motors << " " << c.defaultMotor.value_or(-1);
    EXPECT_EQ(control<QPushButton>("getTuningButton")->isEnabled(), c.entry != 0);
    EXPECT_EQ(control<QPushButton>("runTunerButton")->isEnabled(), c.entry != 0);
    EXPECT_TRUE(boxes().empty()) << lastBox();
  }
}

TEST_F(TunerDialogTest, UnknownAddressesAllMotorsAndARunWithoutEchoSamplesEveryPoint) {
  // A motor as it powers up: address 0, echo off; the selector as at start.
  start({.motors = 1}, {{profile::kSamples, 20},
                        {profile::kPeakVelocity, 20000},
                        {profile::kPeakAcceleration, 2000}});
  motorsOff();
  fixture->chain().updateMotor(1, [](EmulatedMotor& m) {
    m.variables["KP"] = "55";
    m.variables["KS"] = "3";
  });
  click("getTuningButton");
  EXPECT_EQ(lastBox(), "Motor tuning values have been successfully read.");
  EXPECT_EQ(field("KP")->text(), "55");
  EXPECT_EQ(field("KS")->text(), "3");

  click("runTunerButton");
  // 0x80 is the address byte for address 0. The selector still says "unknown", as Initialize was
  // not clicked, so no command may carry a motor's own address.
  for (uint8_t address : addressBytes(fixture->chain().receivedBytes()))
    EXPECT_EQ(address, 0x80) << "every command went to all motors";
  const auto& positions = dialog->positionTexts();
  const auto& times = dialog->timeTexts();
  ASSERT_EQ(positions.size(), 20u);
  ASSERT_EQ(times.size(), 20u);
  EXPECT_EQ(times[0], "0");
  // Neighbouring times may be equal, since two samples can fall into the same unit of the clock.
  // They must not go backwards.
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_LE(std::stoll(times[i - 1]), std::stoll(times[i])) << i;
  for (const std::string& p : positions)
    EXPECT_FALSE(p.empty());
  EXPECT_EQ(dialog->chart()->series()->count(), 20);
  EXPECT_EQ(fixture->chain().portBaudRate(), 9600);
}

TEST_F(TunerDialogTest, ARunWithEchoSendsItsCommandsInOrderAndLeavesTheMotorAsItWas) {
  start({.motors = 2}, {{profile::kDefaultMotor, 2},
                        {profile::kSamples, 40},
                        {profile::kPeakVelocity, 160000},
                        {profile::kPeakAcceleration, 2700},
                        {profile::kPositionOffset, 500}});
  click("initializeButton");
  ASSERT_EQ(combo()->currentIndex(), 2);
  // Replies take their wire time, so that the samples spread over the move as on a real line.
  fixture->chain().setLineDelay(true);
  motorsOff();
  fixture->chain().clearReceived();
  click("runTunerButton");
  ASSERT_TRUE(boxes().empty()) << lastBox();

  const std::vector<std::string> commands = fixture->commands(2);
  // E is read before the run replaces it by 30000 and is put back as 1234 after the motor is off.
  // The rate is raised first and lowered last, so everything between travels at 38400. Other
  // commands may stand between these, as only the order is checked.
  EXPECT_TRUE(
      inOrder(commands, {"BAUD38400", "a=E", "a=Bo", "MP", "ZS", "P=500", "A=2700", "V=160000",
                         "O=0", "E=30000", "G", "RP", "E=0", "OFF", "E=1234", "BAUD9600"}));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RP"), 40);
  // The motors share one line with the port. A motor left at the old rate could not follow the
  // traffic, so the one that does not run must change its rate twice as well.
  EXPECT_TRUE(inOrder(fixture->commands(1), {"BAUD38400", "BAUD9600"})) << "to all motors";
  EXPECT_NE(fixture->chain().receivedBytes().find("\x82G\r"), std::string::npos)
      << "the motor is selected by its address byte before the start";
  const EmulatedMotor motor = fixture->chain().motor(2);
  EXPECT_EQ(motor.variables.at("E"), "1234");
  EXPECT_TRUE(motor.statusBits & kMotorOffBit);
  EXPECT_EQ(motor.baudRate, 9600);
  EXPECT_EQ(fixture->chain().portBaudRate(), 9600);

  const auto& times = dialog->timeTexts();
  ASSERT_EQ(times.size(), 40u);
  EXPECT_EQ(times[0], "0");
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_LE(std::stoll(times[i - 1]), std::stoll(times[i])) << i;
  // The move runs from 0 towards 500 and never back.
  const auto& positions = dialog->positionTexts();
  // The readings may repeat while the motor has not moved on, but they may neither fall nor pass
  // the offset of 500.
  for (size_t i = 1; i < positions.size(); ++i) {
    EXPECT_LE(std::stoi(positions[i - 1]), std::stoi(positions[i])) << i;
    EXPECT_LE(std::stoi(positions[i]), 500) << i;
  }
  EXPECT_EQ(dialog->chart()->series()->count(), 40);
  screenshot(dialog->grab(), "tuner_after_run.png");
}

TEST_F(TunerDialogTest, AMotorWithItsServoOnIsLeftAloneWhenTheUserCancels) {
  start({.motors = 1, .addressed = true}, {{profile::kSamples, 10}});
  // motorsOff() is not called here, so the servo bit is clear and the run must ask. The answer has
  // to be queued before the click, because the question comes up while the click is being handled.
  fixture->ui().queueMessageAnswer(MessageAnswer::Cancel);
  click("runTunerButton");
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "WARNING: Motor is NOT OFF!\nContinuing will disrupt motor functioning!");
  EXPECT_EQ(shown[0].title, "Tuner");
  EXPECT_EQ(shown[0].buttons, static_cast<int>(tavlo::MessageButtons::OkCancel));
  EXPECT_EQ(shown[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  const std::vector<std::string> commands = fixture->commands(1);
  const auto bo = std::find(commands.begin(), commands.end(), "a=Bo");
  ASSERT_NE(bo, commands.end());
  // The search starts at the status query. No MP after it means that the run stopped at the
  // question, before the motor's mode was touched. The rate had been raised by then, so it still
  // has to go back to 9600.
  EXPECT_EQ(std::find(bo, commands.end(), "MP"), commands.end());
  EXPECT_EQ(commands.back(), "BAUD9600");
  EXPECT_EQ(fixture->chain().portBaudRate(), 9600);
  EXPECT_TRUE(dialog->positionTexts().empty());
}

TEST_F(TunerDialogTest, AMotorFallingSilentIsReportedAndPutBackOffAt9600) {
  start({.motors = 1, .addressed = true}, {{profile::kSamples, 20}});
  motorsOff();
  int samples = 0;
  // The sixth RP silences the motor, so five positions are answered out of twenty. A muted motor
  // still takes in commands, which is how the clean-up can be seen in its list. The empty optional
  // means that the handler gives no reply of its own.
  fixture->chain().setCommandHandler([&samples](EmulatedMotor& motor, const std::string& command) {
    if (command == "RP" && ++samples > 5) motor.mute = true;
    return std::optional<std::string>();
  });
  click("runTunerButton");
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(lastBox(), "Motor lost power and was reset while running tuner.");
  const EmulatedMotor motor = fixture->chain().motor(1);
  EXPECT_EQ(motor.baudRate, 9600);
  EXPECT_EQ(fixture->chain().portBaudRate(), 9600);
  // The search runs backwards to the last BAUD9600, and base() of a reverse iterator points to the
  // element after the one found. The range compared is therefore exactly what came after the
  // return to 9600. In a normal run OFF and E=1234 come before the change of rate; here they come
  // after it.
  const auto back = std::find(motor.commands.rbegin(), motor.commands.rend(), "BAUD9600");
  ASSERT_NE(back, motor.commands.rend());
  EXPECT_EQ(std::vector<std::string>(back.base(), motor.commands.end()),
            (std::vector<std::string>{"OFF", "E=1234"}))
      << "servo off and the position-error limit back, once at 9600";
  EXPECT_EQ(motor.variables.at("E"), "1234");
  EXPECT_TRUE(motor.statusBits & kMotorOffBit);
  // The run is recorded as far as it went and shown from its record: the positions read, 0 for
  // the missing ones and for every time.
  ASSERT_EQ(control<QTreeWidget>("historyList")->topLevelItemCount(), 1);
  const auto& positions = dialog->positionTexts();
  ASSERT_EQ(positions.size(), 20u);
  for (size_t i = 0; i < positions.size(); ++i)
    EXPECT_TRUE(i < 5 ? !positions[i].empty() : positions[i] == "0") << i;
  for (const std::string& t : dialog->timeTexts())
    EXPECT_EQ(t, "0");
}

TEST_F(TunerDialogTest, GainsAreWrittenBeforeARunWhenSetSoOrWhenTheUserAgrees) {
  struct Case {
    int32_t autoSettuning;
    QString kp;
    std::optional<MessageAnswer> answer;  // the question asked, answered so
    bool written;
  };
  // With the setting on, the changed gain is written without a question. With it off, the user
  // decides. A KP of 0 equals the initial value, so nothing has changed and no question appears.
  const Case cases[] = {{1, "77", std::nullopt, true},
                        {0, "77", MessageAnswer::Yes, true},
                        {0, "77", MessageAnswer::No, false},
                        {0, "0", std::nullopt, false}};
  for (const Case& c : cases) {
    // Each case gets a new dialog and chain, so the gain typed in one case does not count as the
    // known value in the next.
    start({.motors = 1, .addressed = true},
          {{profile::kSamples, 5}, {profile::kAutoSettuning, c.autoSettuning}});
    motorsOff();
    type("KP", c.kp);
    if (c.answer) fixture->ui().queueMessageAnswer(*c.answer);
    click("runTunerButton");
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), c.answer ? 1u : 0u) << c.autoSettuning << " " << c.kp.toStdString();
    if (c.answer) {
      EXPECT_EQ(shown[0].text,
                "The tuning parameters have been changed.\nDo you want to update the motor "
                "before running tuner?");
      EXPECT_EQ(shown[0].buttons, static_cast<int>(tavlo::MessageButtons::YesNo));
      EXPECT_EQ(shown[0].icon, static_cast<int>(tavlo::MessageIcon::Question));
    }
    const std::vector<std::string> commands = fixture->commands(1);
    EXPECT_EQ(inOrder(commands, {"KP=77", "G"}), c.written) << c.autoSettuning;
    // Refusing the update does not cancel the run: all four cases end with their five samples.
    EXPECT_EQ(dialog->positionTexts().size(), 5u);
  }
}

TEST_F(TunerDialogTest, GainFieldsOutsideTheirRangesSendNothing) {
  struct Case {
    const char* gain;
    QString text;
    const char* message;  // null: taken
  };
  // Each range is tried just outside its ends: 32768 and -1 for 0 to 32767, 0 and 256 for KS, and
  // one beyond either end of the signed 24-bit range for KG. Trailing letters and an empty field
  // are refused, but spaces around the number are accepted. -8388608 and 255 are the ends
  // themselves and must pass.
  const Case cases[] = {
      {"KP", "32768", "Please enter an integer between 0 and 32767."},
      {"KP", "-1", "Please enter an integer between 0 and 32767."},
      {"KI", "12a", "Please enter an integer between 0 and 32767."},
      {"KL", "", "Please enter an integer between 0 and 32767."},
      {"KS", "0", "Please enter an integer between 1 and 255."},
      {"KS", "256", "Please enter an integer between 1 and 255."},
      {"KV", "65536", "Please enter an integer between 0 and 65535."},
      {"KA", "x", "Please enter an integer between 0 and 65535."},
      {"KG", "-8388609", "Please enter an integer between -8388608 and 8388607."},
      {"KG", "8388608", "Please enter an integer between -8388608 and 8388607."},
      {"KG", "-8388608", nullptr},
      {"KS", " 255 ", nullptr},
  };
  start({.motors = 1, .addressed = true});
  for (const Case& c : cases) {
    // Puts the known gains back into the fields. Otherwise the refused text of one case would
    // still stand in its field and be reported in the next case in place of the gain under test.
    dialog->showGains();
    fixture->ui().clearCalls();
    fixture->chain().clearReceived();
    type(c.gain, c.text);
    click("setTuningButton");
    if (c.message) {
      EXPECT_EQ(lastBox(), c.message) << c.gain << " " << c.text.toStdString();
      EXPECT_EQ(QApplication::focusWidget(), field(c.gain)) << "the field keeps the focus";
      EXPECT_EQ(fixture->chain().receivedBytes(), "") << "nothing is sent";
    } else {
      EXPECT_EQ(lastBox(), "Motor tuning values have been successfully set.");
      EXPECT_NE(fixture->chain().receivedBytes().find(c.gain), std::string::npos);
    }
  }
  // Run Tuner checks the fields before it touches the port.
  fixture->ui().clearCalls();
  fixture->chain().clearReceived();
  type("KD", "40000");
  click("runTunerButton");
  EXPECT_EQ(lastBox(), "Please enter an integer between 0 and 32767.");
  EXPECT_EQ(fixture->chain().receivedBytes(), "");
}

TEST_F(TunerDialogTest, AllAmongSeveralRefusesGetAndRunAndSetWritesEveryMotor) {
  start({.motors = 3}, {{profile::kDefaultMotor, 0}});
  click("initializeButton");
  ASSERT_EQ(combo()->currentText(), "all");
  EXPECT_FALSE(enabledWhenShown("motorMenu", "getTuningAction"));
  EXPECT_FALSE(enabledWhenShown("motorMenu", "runTunerAction"));
  EXPECT_TRUE(enabledWhenShown("motorMenu", "setTuningAction"));
  screenshot(dialog->grab(), "tuner_all_selected.png");

  fixture->chain().clearReceived();
  for (const char* command : {"getTuningAction", "runTunerAction"}) {
    fixture->ui().clearCalls();
    // Triggering a disabled action does nothing in Qt. It is enabled by hand so that the command's
    // own check for "all" is reached, and not just the greyed-out menu entry.
    control<QAction>(command)->setEnabled(true);
    control<QAction>(command)->trigger();
    EXPECT_EQ(lastBox(), "Command not possible to execute for all motors.") << command;
    EXPECT_EQ(boxes().back().icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  }
  EXPECT_EQ(fixture->chain().receivedBytes(), "");

  type("KP", "321");
  click("setTuningButton");
  EXPECT_EQ(lastBox(), "Motor tuning values have been successfully set.");
  EXPECT_EQ(boxes().back().icon, static_cast<int>(tavlo::MessageIcon::Information));
  // One click has to reach each motor of the chain, so the value is looked up in all three and not
  // only in the success message.
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(fixture->chain().motor(m).variables.at("KP"), "321") << m;
}

TEST_F(TunerDialogTest, GainsAreReadAfterInitializeAndOnASelectionWhenSetSo) {
  start({.motors = 3}, {{profile::kAutoGettuning, 1}, {profile::kDefaultMotor, 3}});
  for (int m = 1; m <= 3; ++m)
    fixture->chain().updateMotor(
        m, [m](EmulatedMotor& motor) { motor.variables["KP"] = std::to_string(100 * m); });
  click("initializeButton");
  EXPECT_EQ(field("KP")->text(), "300");
  select(1);
  EXPECT_EQ(fixture->profile().number(profile::kDefaultMotor), 1);
  EXPECT_EQ(field("KP")->text(), "100");
  select(0);
  // Choosing "all" is stored as default 0, like any other selection. The fields keep the last
  // gains read, since there is no single motor to read from.
  EXPECT_EQ(fixture->profile().number(profile::kDefaultMotor), 0);
  EXPECT_EQ(field("KP")->text(), "100") << "nothing is read for all motors";
  EXPECT_FALSE(control<QPushButton>("getTuningButton")->isEnabled());
  EXPECT_TRUE(boxes().empty()) << lastBox();

  // A motor that does not answer: its own text, without a hint.
  fixture->chain().updateMotor(2, [](EmulatedMotor& motor) { motor.mute = true; });
  select(2);
  EXPECT_EQ(lastBox(), "Communications timeout.");
}

TEST_F(TunerDialogTest, TheChartScalesItsPositionAxisAsTheOptionsSay) {
  start({.motors = 1, .addressed = true},
        {{profile::kPositionOffset, 500}, {profile::kSamples, 10}});
  TunerChart* chart = dialog->chart();
  EXPECT_EQ(chart->positionAxis()->min(), 0);
  // Without automatic scaling the axis runs from 0 to twice the offset, so 500 gives 1000.
  EXPECT_EQ(chart->positionAxis()->max(), 1000);
  EXPECT_EQ(chart->positionAxis()->tickCount(), 11) << "10 divisions";
  ASSERT_EQ(chart->series()->count(), 1) << "an empty run shows the single point 0";
  EXPECT_EQ(chart->series()->at(0), QPointF(0, 0));
  EXPECT_EQ(chart->timeAxis()->titleText(), "Time (milliseconds)");
  EXPECT_EQ(chart->positionAxis()->titleText(), "Position (counts)");

  // The settings are changed on the open dialog, and the next run has to take them up. An axis
  // still scaled by the offset would end at 2 * 2000 = 4000, which is the limit the check below
  // uses.
  dialog->settings().autoScale = true;
  dialog->settings().positionOffset = 2000;
  motorsOff();
  click("runTunerButton");
  ASSERT_EQ(chart->series()->count(), 10);
  EXPECT_EQ(chart->positionAxis()->tickCount(), 11);
  // The axis must cover the data but need not end exactly on it, so the extremes are worked out
  // here and compared as bounds.
  double lowest = chart->series()->at(0).y();
  double highest = lowest;
  for (const QPointF& p : chart->series()->points()) {
    lowest = std::min(lowest, p.y());
    highest = std::max(highest, p.y());
  }
  EXPECT_LE(chart->positionAxis()->min(), lowest);
  EXPECT_GE(chart->positionAxis()->max(), highest);
  EXPECT_LT(chart->positionAxis()->max(), 4000) << "scaled to the data, not to the offset";

  dialog->OnCopy();
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), chart->grab().size());
}

TEST_F(TunerDialogTest, MenuStatesFollowTheHistoryListAndTheSelectedMotor) {
  start({.motors = 1});
  auto* history = control<QTreeWidget>("historyList");
  const char* needOne[][2] = {{"fileMenu", "saveAction"},         {"fileMenu", "saveAsAction"},
                              {"editMenu", "copyAction"},         {"historyMenu", "deleteAction"},
                              {"historyMenu", "deleteAllAction"}, {"historyMenu", "editAction"}};
  const char* needTwo[][2] = {{"historyMenu", "previousAction"},
                              {"historyMenu", "nextAction"},
                              {"historyMenu", "lastAction"}};
  for (int entries : {0, 1, 2}) {
    // Rows are put straight into the list without any run behind them, so the states must come
    // from the number of rows. The list owns its items, and clear() deletes those of the round
    // before.
    history->clear();
    for (int i = 0; i < entries; ++i)
      history->addTopLevelItem(new QTreeWidgetItem({"run"}));
    for (const auto& [menu, action] : needOne)
      EXPECT_EQ(enabledWhenShown(menu, action), entries >= 1) << action << " " << entries;
    for (const auto& [menu, action] : needTwo)
      EXPECT_EQ(enabledWhenShown(menu, action), entries >= 2) << action << " " << entries;
  }
  // Get and Run stay possible while the motor is "unknown", although the commands then go to
  // address 0 just as they do for "all".
  EXPECT_TRUE(enabledWhenShown("motorMenu", "getTuningAction")) << "unknown is not all";
  EXPECT_TRUE(enabledWhenShown("motorMenu", "runTunerAction"));
}

TEST_F(TunerDialogTest, TheWaitWindowShowsForMoreThan25Samples) {
  for (int32_t samples : {25, 26}) {
    start({.motors = 1, .addressed = true}, {{profile::kSamples, samples}});
    motorsOff();
    auto* waitWindow = dialog->findChild<WaitWindow*>("waitWindow");
    ASSERT_NE(waitWindow, nullptr);
    int shows = 0;
    // A local class cannot have Qt signals, so it reports through a function object. Returning
    // false lets the event go on to the window, which would otherwise not be shown properly.
    struct ShowCounter : QObject {
      std::function<void()> shown;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) shown();
        return false;
      }
    } counter;
    counter.shown = [&] {
      ++shows;
      if (samples == 26 && shows == 1) {
        // The dialog with the wait window over it, as the user sees it.
        QPixmap picture = dialog->grab();
        QPainter painter(&picture);
        // Both geometries are measured from the same origin, so their difference is the place of
        // the wait window within the picture of the dialog.
        painter.drawPixmap(waitWindow->geometry().topLeft() - dialog->geometry().topLeft(),
                           waitWindow->grab());
        painter.end();
        screenshot(picture, "tuner_wait_window.png");
      }
    };
    waitWindow->installEventFilter(&counter);
    click("initializeButton");
    click("runTunerButton");
    // With 26 samples the window comes up twice, once for Initialize and once for the run. With 25
    // it stays away from both, so the number of samples also decides for Initialize, which takes
    // none.
    EXPECT_EQ(shows, samples > 25 ? 2 : 0) << samples;
    EXPECT_FALSE(waitWindow->isVisible());
    EXPECT_TRUE(boxes().empty()) << lastBox();
    waitWindow->removeEventFilter(&counter);
  }
}

TEST_F(TunerDialogTest, EveryFailureShowsItsTextWithItsHint) {
  struct Case {
    const char* what;
    std::function<void(TunerChainFixture&)> fault;
    const char* button;
    std::string message;
  };
  const auto muteMotor = [](TunerChainFixture& f) {
    f.chain().updateMotor(1, [](EmulatedMotor& m) { m.mute = true; });
  };
  // The hint depends on the button and not on the fault: the same silent motor gives the run hint
  // under Run Tuner and the connection hint elsewhere. An exception with an empty text is shown as
  // "Unknown Exception." so that the box is never without a reason.
  const Case cases[] = {
      {"no such port",
       [](TunerChainFixture& f) { f.profile().setText(profile::kPortName, "/nonexistent/tty"); },
       "initializeButton", std::string("Communications error.\nError code: -1") + kConnectionHint},
      {"silent motor", muteMotor, "getTuningButton",
       std::string("Communications timeout.") + kConnectionHint},
      {"silent motor", muteMotor, "setTuningButton",
       std::string("Communications timeout.") + kConnectionHint},
      {"silent motor", muteMotor, "runTunerButton",
       std::string("Communications timeout.") + kRunHint},
      {"a failure without text",
       [](TunerChainFixture& f) { f.beforeOpen([] { throw std::runtime_error(""); }); },
       "runTunerButton", std::string("Unknown Exception.") + kRunHint},
      {"a failure without text",
       [](TunerChainFixture& f) { f.beforeOpen([] { throw std::runtime_error(""); }); },
       "getTuningButton", std::string("Unknown Exception.") + kConnectionHint},
  };
  for (const Case& c : cases) {
    // The pair is built by hand instead of by start(), because the fault has to be in place before
    // the dialog exists. The dialog of the round before was released at the end of the loop, so no
    // dialog still uses this fixture.
    fixture.reset();
    fixture = std::make_unique<TunerChainFixture>(MotorChainEmulator::Options{.motors = 1});
    c.fault(*fixture);
    dialog = std::make_unique<CTunerDlg>(fixture->link());
    dialog->show();
    tavlo::WindowMessageRecorder recorder;
    click(c.button);
    ASSERT_EQ(boxes().size(), 1u) << c.what << " " << c.button;
    EXPECT_EQ(boxes()[0].text, c.message) << c.what << " " << c.button;
    EXPECT_EQ(boxes()[0].title, "Tuner");
    EXPECT_EQ(boxes()[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
    EXPECT_EQ(recorder.sentNames(), (std::vector<std::string>{"DRISuspendMsg", "DRIResumeMsg"}))
        << "the port is given back after a failure too";
    dialog.reset();
  }
}

TEST_F(TunerDialogTest, EachCommandUsesThePortBetweenSuspendAndResume) {
  start({.motors = 1, .addressed = true});
  tavlo::WindowMessageRecorder recorder;
  // The byte count is taken at the moment of each message. Zero at the suspend message and more
  // than zero at the resume message prove that the traffic lay between the two, which the order of
  // the messages alone would not.
  std::vector<std::pair<std::string, size_t>> seen;  // message, bytes the chain had heard
  recorder.onCall([&](const tavlo::WindowMessageCall& call) {
    if (call.kind == tavlo::WindowMessageCall::Kind::Broadcast)
      seen.emplace_back(call.name, fixture->chain().receivedBytes().size());
  });
  click("getTuningButton");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("DRISuspendMsg"), size_t{0}));
  EXPECT_EQ(seen[1].first, "DRIResumeMsg");
  EXPECT_GT(seen[1].second, 0u) << "the motors were used in between";

  // A port another program keeps: the hand-over gives up after its limit and the command fails.
  seen.clear();
  fixture->ui().clearCalls();
  int error = 0;
  // The port stays open in this variable to the end of the test, so each attempt of the dialog to
  // open it fails.
  const auto held = tavlo::PosixSerialPort::open(fixture->portName(), error);
  ASSERT_NE(held, nullptr);
  const int opensBefore = fixture->opens();
  click("initializeButton");
  // The fixture's limits try every 20 ms and give up after 200, which leaves room for about ten
  // attempts. Three are enough here, so that a slow machine does not fail the test.
  EXPECT_GE(fixture->opens() - opensBefore, 3) << "the hand-over tried again";
  EXPECT_EQ(lastBox(), std::string("Communications error.\nError code: -1") + kConnectionHint);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "DRISuspendMsg");
  EXPECT_EQ(seen[1].first, "DRIResumeMsg");
  EXPECT_EQ(entries(), QStringList{"unknown"}) << "the selector was never emptied";
}

TEST_F(TunerDialogTest, AFailedInitializationLeavesTheMotorUnknown) {
  start({.motors = 3}, {{profile::kMaxMotors, 2}});
  click("initializeButton");
  // Three motors with a limit of two: the third never passes the first report on.
  EXPECT_EQ(lastBox(), std::string("Communications timeout.") + kConnectionHint);
  EXPECT_EQ(entries(), QStringList{"unknown"});
  // Commands go on to all motors, never to an address the selector does not hold.
  fixture->chain().clearReceived();
  fixture->ui().clearCalls();
  click("setTuningButton");
  const std::vector<uint8_t> addresses = addressBytes(fixture->chain().receivedBytes());
  // An empty list would pass the loop below without checking anything, so there must be some
  // traffic first.
  ASSERT_FALSE(addresses.empty());
  for (uint8_t address : addresses)
    EXPECT_EQ(address, 0x80);
}

TEST_F(TunerDialogTest, HelpAndAbout) {
  start({.motors = 1});
  control<QAction>("contentsAction")->trigger();
  EXPECT_EQ(lastBox(), "The help file " + QCoreApplication::applicationDirPath().toStdString() +
                           "/Tuner.html is not installed.");

  bool seen = false;
  // The About box is modal, and trigger() does not return until it closes. The timer is therefore
  // set beforehand and fires inside the box's own event loop, where it checks the box and clicks
  // ok to let the test go on.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    seen = true;
    EXPECT_EQ(about->windowTitle(), "About Tuner");
    // Labels without text are passed over, so only the words of the box are compared.
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Drivon Tuning Utility", "Version 1.015"}));
    screenshot(about->grab(), "tuner_about.png");
    QTest::mouseClick(about->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  control<QAction>("aboutAction")->trigger();
  // Without this check the test would also pass if the timer had not run and none of the checks
  // inside it had been made.
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tuner
