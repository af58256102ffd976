// The motor terminal offscreen on the real main window (shell fixture's direct start) against
// the motor-chain emulator on a pseudo-terminal: requests and replies, the guard of the homed
// flag, clicks on the entries, the listen-only reader and its trimming; and what a program window
// clears when it begins on real motors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/terminal_list.h"
#include "app/shell/terminal_reading.h"
#include "app/shell/tests/pendant_test_helpers.h"
#include "app/shell/window_registry.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::shell {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;
using namespace pendant_tests;

size_t occurrences(const std::string& log, const std::string& text) {
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
    ++count;
  return count;
}

struct Entry {
  std::string text;
  TerminalEntry kind;
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.text << "/" << static_cast<int>(e.kind);
}

std::vector<Entry> entries(const QListWidget& list) {
  std::vector<Entry> found;
  for (int i = 0; i < list.count(); ++i)
    found.push_back({list.item(i)->text().toStdString(), TerminalList::kindOf(*list.item(i))});
  return found;
}

void type(QLineEdit* box, const QString& text) {
  box->setText(text);
  QTest::keyClick(box, Qt::Key_Return);
}

void clickEntry(QListWidget* list, int row, bool twice = false) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

TEST(MotorTerminal, OnlyAResetOfTheHomedFlagIsSent) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  MainWindowControls& c = main.controls();
  const std::string warning =
      "Manual setting of z flag is not permitted. Only reset (0z=0) is allowed.";
  // Exactly four characters: one, "z=", one. Every other line goes to the chain as typed.
  const struct {
    const char* line;
    bool sent;
    bool refreshed;
  } cases[] = {
      {"1z=5", false, false}, {"az=7", false, false},  {"1z= ", false, false},
      {"0z=0", true, true},   {"1z=0", true, true},    {"12z=5", true, false},
      {"1Z=5", true, false},  {"1z=55", true, false},  {" 1 z = 5", true, false},
      {"1z=-1", true, false}, {" 1z=0 ", true, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    fixture.chain().clearReceived();
    takeCommands(fixture, 1);
    const size_t warningsBefore = occurrences(fixture.logText(), warning);
    const int listed = c.lstResponse->count();
    type(c.txtRequest, test.line);
    const Texts motor1 = takeCommands(fixture, 1);
    if (test.sent) {
      EXPECT_NE(fixture.chain().receivedBytes(), "");
      EXPECT_TRUE(c.txtRequest->text().isEmpty());
      EXPECT_EQ(c.lstResponse->item(listed)->text().toStdString(), test.line);
    } else {
      EXPECT_EQ(fixture.chain().receivedBytes(), "");
      EXPECT_EQ(c.txtRequest->text().toStdString(), test.line);
      EXPECT_EQ(c.lstResponse->count(), listed);
    }
    EXPECT_EQ(occurrences(fixture.logText(), warning), warningsBefore + (test.sent ? 0 : 1));
    // The homing panels follow a reset: each motor is asked for its flag.
    EXPECT_EQ(std::count(motor1.begin(), motor1.end(), "Rz"), test.refreshed ? 1 : 0);
  }
}

TEST(MotorTerminal, RequestsAndTheirRepliesAreListed) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  MainWindowControls& c = main.controls();
  for (int m = 1; m <= 3; ++m)
    fixture.chain().updateMotor(m, [m](EmulatedMotor& motor) { motor.position = 100 * m; });
  c.tpTab->setCurrentIndex(kMotorTerminalTab);
  type(c.txtRequest, "0RP");
  // The replies come in the order the chain returns them.
  std::vector<Entry> listed = entries(*c.lstResponse);
  ASSERT_EQ(listed.size(), 4u);
  std::sort(listed.begin() + 1, listed.end(),
            [](const Entry& a, const Entry& b) { return a.text < b.text; });
  EXPECT_EQ(listed, (std::vector<Entry>{{"0RP", TerminalEntry::Request},
                                        {"100", TerminalEntry::Reply},
                                        {"200", TerminalEntry::Reply},
                                        {"300", TerminalEntry::Reply}}));
  EXPECT_EQ(c.lstResponse->item(0)->foreground().color(), QColor(0, 0, 255));
  // A blank request goes to the chain but is not listed.
  fixture.chain().clearReceived();
  type(c.txtRequest, "   ");
  EXPECT_NE(fixture.chain().receivedBytes(), "");
  EXPECT_EQ(c.lstResponse->count(), 4);
  // A letter outside printable ASCII is refused by the link; the text stays for mending.
  type(c.txtRequest, "1RP\u00e9");
  EXPECT_EQ(c.txtRequest->text(), "1RP\u00e9");
  EXPECT_NE(fixture.logText().find("Can't execute the command 1RP\u00e9-->"), std::string::npos)
      << fixture.logText();
  takeCommands(fixture, 1);
  EXPECT_EQ(fixture.chain().motor(1).commands, Texts{});
  EXPECT_TRUE(c.cmdMotorTerminalClear->isEnabled());
  QTest::mouseClick(c.cmdMotorTerminalClear, Qt::LeftButton);
  EXPECT_EQ(c.lstResponse->count(), 0);
}

TEST(MotorTerminal, ClicksByEntryKindAlsoInListenOnlyMode) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.position = 42; });
  c.tpTab->setCurrentIndex(kMotorTerminalTab);
  type(c.txtRequest, "1RP");
  ASSERT_EQ(c.lstResponse->count(), 2);
  for (bool listenOnly : {false, true}) {
    SCOPED_TRACE(listenOnly);
    c.chkDebug->setChecked(listenOnly);
    clickEntry(c.lstResponse, 0);
    EXPECT_EQ(c.txtRequest->text(), "1RP");
    clickEntry(c.lstResponse, 1);
    EXPECT_EQ(c.txtRequest->text(), "");
    // A double click on a reply does nothing; on a request it sends the request again.
    const int listed = c.lstResponse->count();
    clickEntry(c.lstResponse, 1, true);
    EXPECT_EQ(c.lstResponse->count(), listed);
    takeCommands(fixture, 1);
    const size_t logged = occurrences(fixture.logText(), "Re-executing the command 1RP");
    clickEntry(c.lstResponse, 0, true);
    EXPECT_EQ(takeCommands(fixture, 1), Texts{"RP"});
    EXPECT_EQ(occurrences(fixture.logText(), "Re-executing the command 1RP"), logged + 1);
    EXPECT_EQ(c.lstResponse->count(), listed + 2);
    EXPECT_EQ(c.txtRequest->text(), "");
  }
}

TEST(MotorTerminal, ListenOnlyListsWhatTheMotorsSendUnasked) {
  for (int16_t role : {korrin::UserRoles::OPERATOR, korrin::UserRoles::DEVELOPER}) {
    SCOPED_TRACE(role);
    ShellFixture fixture;
    MainWindow& main =
        fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}, .role = role});
    MainWindowControls& c = main.controls();
    c.tpTab->setCurrentIndex(kMotorTerminalTab);
    type(c.txtRequest, "1RP");
    ASSERT_EQ(c.lstResponse->count(), 2);

    c.chkDebug->setChecked(true);
    EXPECT_FALSE(c.txtRequest->isEnabled());
    EXPECT_EQ(c.txtRequest->text(), "SMP View Only Debug Mode");
    EXPECT_TRUE(c.tmrMotorTerminal->isActive());
    EXPECT_EQ(c.tmrMotorTerminal->interval(), 200);
    // What a motor program's PRINT lines look like on the wire.
    std::string printed;
    for (int i = 1; i <= 150; ++i)
      printed += "line " + std::to_string(i) + "\r";
    fixture.chain().sendToPort(printed);
    // A tick lists what comes within its period; the next goes on (bounded).
    for (int tick = 0; tick < 50; ++tick) {
      main.readMotorOutput();
      if (c.lstResponse->item(c.lstResponse->count() - 1)->text() == "line 150") break;
    }
    const std::vector<Entry> listed = entries(*c.lstResponse);
    const bool developer = role == korrin::UserRoles::DEVELOPER;
    ASSERT_EQ(listed.size(), developer ? 152u : 100u);
    // The request and its reply stay; the oldest received lines went.
    EXPECT_EQ(listed[0], (Entry{"1RP", TerminalEntry::Request}));
    EXPECT_EQ(listed[1].kind, TerminalEntry::Reply);
    EXPECT_EQ(listed[2], (Entry{developer ? "line 1" : "line 53", TerminalEntry::Received}));
    EXPECT_EQ(listed.back(), (Entry{"line 150", TerminalEntry::Received}));
    const QListWidgetItem* last = c.lstResponse->item(c.lstResponse->count() - 1);
    EXPECT_EQ(last->foreground().color(), QColor(128, 0, 128));
    EXPECT_TRUE(last->toolTip().startsWith("Message received at "))
        << last->toolTip().toStdString();
    if (!developer) {
      c.lstResponse->scrollToTop();
      type(c.txtRequest, "");
      testing::keepScreenshot(main, "motor-terminal-entries");
    }

    c.chkDebug->setChecked(false);
    EXPECT_TRUE(c.txtRequest->isEnabled());
    EXPECT_TRUE(c.txtRequest->text().isEmpty());
    EXPECT_FALSE(c.tmrMotorTerminal->isActive());
  }
}

// A peer on the chain that starts sending when a motor is told "TALK" (or the test says so) and
// goes on until the test ends or its budget of time runs out: the same chunk again and again.
class Chatter {
 public:
  Chatter(testing::MotorChainEmulator& chain, std::string chunk,
          std::chrono::seconds budget = std::chrono::seconds(8))
      : chain_(chain), chunk_(std::move(chunk)), budget_(budget) {
    chain_.setCommandHandler(
        [this](EmulatedMotor&, const std::string& command) -> std::optional<std::string> {
          // The peer answers, first "talking", then without end.
          if (command == "TALK") start();
          return std::nullopt;
        });
    thread_ = std::thread([this] { run(); });
  }
  ~Chatter() { stop(); }
  void start() { talking_ = true; }
  // Stops sending; the chunk being written is flushed away by the link.
  void stop() {
    ended_ = true;
    if (!thread_.joinable()) return;
    while (!finished_) {
      if (const auto slides = shellState().linearSlides)
        if (const auto link = slides->getCommunication()) link->clearBuffer();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
  }

 private:
  void run() {
    const auto end = std::chrono::steady_clock::now() + budget_;
    bool answered = false;
    while (!ended_ && std::chrono::steady_clock::now() < end) {
      if (!talking_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (!answered) {
        chain_.sendToPort("talking\r");
        answered = true;
      } else {
        chain_.sendToPort(chunk_);
      }
    }
    finished_ = true;
  }

  testing::MotorChainEmulator& chain_;
  const std::string chunk_;
  const std::chrono::seconds budget_;
  std::atomic<bool> talking_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

double secondsOf(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A peer that never falls silent, with short lines or one line without end: the request fails
// with the error within its deadline (the long line at once), the replies read so far stay
// listed, the request stays in its box, and the terminal works again once the peer is quiet.
TEST(MotorTerminal, APeerThatNeverFallsSilentEndsTheRequestWithAnError) {
  const struct {
    const char* name;
    std::string chunk;
    const char* listed;
  } cases[] = {
      {"chatter", "12345\r", "12345"},
      {"a line without end", std::string(64, 'A'), nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
    MainWindowControls& c = main.controls();
    shellState().terminalReplyDeadline = std::chrono::milliseconds(300);
    Chatter chatter(fixture.chain(), test.chunk);
    c.tpTab->setCurrentIndex(kMotorTerminalTab);
    const double seconds = secondsOf([&] { type(c.txtRequest, "1TALK"); });
    EXPECT_LT(seconds, 3.0);
    EXPECT_NE(fixture.logText().find("Can't execute the command 1TALK-->The motor answers "
                                     "without end: check the port and the baud rate"),
              std::string::npos)
        << fixture.logText();
    EXPECT_EQ(c.txtRequest->text(), "1TALK");
    const std::vector<Entry> listed = entries(*c.lstResponse);
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], (Entry{"1TALK", TerminalEntry::Request}));
    EXPECT_EQ(listed[1], (Entry{"talking", TerminalEntry::Reply}));
    if (test.listed) {
      EXPECT_GT(listed.size(), 3u);
      EXPECT_EQ(listed.back(), (Entry{test.listed, TerminalEntry::Reply}));
    } else {
      // The line is listed once, as far as the link takes a line.
      ASSERT_EQ(listed.size(), 3u);
      EXPECT_EQ(listed[2].text, std::string(kLongestReplyLine, 'A'));
      testing::keepScreenshot(main, "motor-terminal-line-without-end");
    }

    chatter.stop();
    fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.position = 77; });
    type(c.txtRequest, "1RP");
    EXPECT_EQ(entries(*c.lstResponse).back(), (Entry{"77", TerminalEntry::Reply}));
    EXPECT_EQ(c.txtRequest->text(), "");
  }
}

// In listen-only mode a motor may print without pause: each tick of the reader lists what came
// within its period and lets the window's events run again.
TEST(MotorTerminal, TheListenOnlyReaderGivesTheWindowBackAfterEachTick) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly(
      {.motors = 1, .emulated = true, .types = {1}, .role = korrin::UserRoles::DEVELOPER});
  MainWindowControls& c = main.controls();
  Chatter chatter(fixture.chain(), "printed\r");
  c.chkDebug->setChecked(true);
  chatter.start();
  for (int tick = 0; tick < 2; ++tick) {
    const int before = c.lstResponse->count();
    EXPECT_LT(secondsOf([&] { main.readMotorOutput(); }), 2.0);
    EXPECT_GT(c.lstResponse->count(), before);
  }
  EXPECT_EQ(entries(*c.lstResponse).back(), (Entry{"printed", TerminalEntry::Received}));
}

TEST(MotorTerminal, SelectingTheTabFocusesTheRequestBoxWhenItIsEnabled) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  QApplication::setActiveWindow(&main);
  c.sldPercentageSpeed->setFocus();
  c.tpTab->setCurrentIndex(kMotorTerminalTab);
  EXPECT_TRUE(c.txtRequest->hasFocus());
  c.tpTab->setCurrentIndex(kTeachPendantTab);
  c.chkDebug->setChecked(true);
  c.sldPercentageSpeed->setFocus();
  c.tpTab->setCurrentIndex(kMotorTerminalTab);
  EXPECT_FALSE(c.txtRequest->hasFocus());
}

TEST(ProgramBegins, ItClearsTheMonitorTheReaderAndTheMotorMonitor) {
  std::vector<int16_t> inits;
  ScopedWindowRegistration monitor(
      "frmMotorMonitor", [&](QWidget*) { return new testing::RecordingMotorMonitor(inits); });
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  MainWindowControls& c = main.controls();
  c.chkMonitor->setChecked(true);
  c.chkDebug->setChecked(true);
  showWindow(kMotorMonitorWindow, false);
  ASSERT_NE(loadedWindow(kMotorMonitorWindow), nullptr);
  // What a multi-motor program window calls when its program begins on real motors.
  MainWindowOperations* operations = loadedMainWindow();
  ASSERT_EQ(operations, &main);
  operations->clearMonitorAll();
  operations->clearDebugOutput();
  operations->unloadMotorMonitor();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(c.chkMonitor->isChecked());
  EXPECT_FALSE(c.tmrMonitor->isActive());
  EXPECT_FALSE(c.chkDebug->isChecked());
  EXPECT_FALSE(c.tmrMotorTerminal->isActive());
  EXPECT_TRUE(c.txtRequest->isEnabled());
  EXPECT_EQ(loadedWindow(kMotorMonitorWindow), nullptr);
  // Nothing loaded: nothing to unload.
  operations->unloadMotorMonitor();
}

}  // namespace
}  // namespace tavlo::shell
