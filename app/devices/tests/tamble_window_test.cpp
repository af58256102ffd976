// The direct motor test screen offscreen, on the configured port "COM3" that leads to the
// emulator's pseudo-terminal: opening from the company button with its line settings, the exact
// lines of a move, load tests that count two moves a cycle and end at once on STOP or a close,
// the checks of the boxes with the checked values sent, and ports that cannot be opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/devices/library_services.h"
#include "app/devices/tests/direct_test_fixture.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/script/serial.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"

namespace tavlo::devices {
namespace {

using testing::DirectTestFixture;
using testing::LoggedMessages;

// Gives the exact bytes one move puts on the line: power, speed, acceleration and position, then
// the go command, five commands that each end in a carriage return. The defaults equal the texts
// the boxes open with, so a test that leaves those boxes alone passes just the position.
std::string move(const std::string& position, const std::string& power = "50",
                 const std::string& speed = "30000", const std::string& acceleration = "100000") {
  return "*1T=" + power + "\r*1V=" + speed + "\r*1A=" + acceleration + "\r*1P=" + position +
         "\r*1G\r";
}

// Clicks START and stops the test from inside it once the counter reaches `stopAt`, checking the
// buttons while it runs. The click returns when the test has ended.
void runLoadTest(DirectTestFixture& f, const QString& wait, int stopAt,
                 const std::function<void()>& whileRunning = {}) {
  auto* start = f.control<QPushButton>("cmdStartLoadTest");
  f.control<QLineEdit>("txtWait")->setText(wait);
  // The condition has to be set up before START is clicked, because the click returns after the
  // test has ended. It answers false until the counter is far enough, and true once its checks are
  // done.
  DirectTestFixture::whenever(f.screen(), [&f, stopAt, whileRunning] {
    // Several moves can be counted between two looks at the counter, so the comparison is not for
    // equality, and callers may find a count above stopAt.
    if (f.iteration().toInt() < stopAt) return false;
    EXPECT_FALSE(f.control<QPushButton>("cmdStartLoadTest")->isEnabled());
    EXPECT_FALSE(f.control<QPushButton>("cmdMoveMin")->isEnabled());
    EXPECT_FALSE(f.control<QPushButton>("cmdMoveMax")->isEnabled());
    EXPECT_TRUE(f.control<QPushButton>("cmdStop")->isEnabled());
    // The callback has to end the run, by STOP or by closing the screen. Nothing else in this
    // helper does, and the click below would go on waiting.
    if (whileRunning) whileRunning();
    return true;
  });
  start->click();
}

TEST(TambleWindow, TheCompanyButtonOpensTheScreenOnTheConfiguredPort) {
  DirectTestFixture f;
  // Listening starts before the screen opens, as the message is logged during the opening.
  LoggedMessages logged(*shell::shellState().log);
  QWidget* screen = f.openScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->windowTitle(), "Tamble Testing");
  // The whole list is compared, so a second message naming Tamble or another log level fails as
  // well.
  EXPECT_EQ(logged.containing("Tamble"),
            (std::vector<LoggedMessages::Message>{
                {"Initializing connection to Tamble", korrin::LogLevel::info}}));

  // The first three texts are the defaults of move(), and 0 and 80000 are the positions the later
  // tests expect from MIN and MAX. A changed default here needs the same change there.
  const std::pair<const char*, const char*> boxes[] = {
      {"txtT", "50"},  {"txtV", "30000"},   {"txtA", "100000"},
      {"txtMin", "0"}, {"txtMax", "80000"}, {"txtWait", "1"},
  };
  for (const auto& [name, text] : boxes)
    EXPECT_EQ(f.control<QLineEdit>(name)->text(), text) << name;
  EXPECT_EQ(f.iteration(), "0");
  EXPECT_EQ(f.control<QLabel>("lblStatus")->text(), "");

  // 9600 baud, no parity, 8 data bits, 1 stop bit, no handshake, on port 3.
  korrin::Serial& serial = serialPort();
  ASSERT_TRUE(serial.isOpen());
  EXPECT_EQ(serial.portNumber(), 3);
  const termios line = f.lineSettings();
  // The speed is compared with the constant B9600, as termios reports a speed code that need not
  // be the number of bauds.
  EXPECT_EQ(::cfgetospeed(&line), B9600);
  // The character size is a field of several bits, so it is masked out whole before the
  // comparison.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // One mask covers three settings: zero means no parity, no second stop bit and no hardware
  // handshake. The next check does the same for the software handshake in both directions.
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_TRUE(f.fixture.ui().calls("messageBox").empty());

  // Pressed again: the one screen comes forward.
  f.openScreen();
  EXPECT_EQ(f.screen(), screen);
}

TEST(TambleWindow, MovesWriteTheFiveLinesWithoutCounting) {
  DirectTestFixture f;
  f.openScreen();
  f.control<QPushButton>("cmdMoveMax")->click();
  // Reading the written bytes also uses them up: the next check expects the second move alone, not
  // both.
  EXPECT_EQ(f.written(), move("80000"));
  // The text is set without the focus ever leaving the box, so the move has to read the box at the
  // click.
  f.control<QLineEdit>("txtMin")->setText("1250");
  f.control<QPushButton>("cmdMoveMin")->click();
  EXPECT_EQ(f.written(), move("1250"));
  EXPECT_EQ(f.iteration(), "0");
  // STOP acts without a running load test too: it writes its line and sets the same status.
  f.control<QPushButton>("cmdStop")->click();
  EXPECT_EQ(f.written(), "*1S\r");
  EXPECT_EQ(f.control<QLabel>("lblStatus")->text(), "Stopped the load test");
}

TEST(TambleWindow, TheMoveWaitLetsOtherButtonsAct) {
  DirectTestFixture f;
  f.openScreen();
  // A wait of 300 ms after the move leaves time for another button to act before the click on MAX
  // returns.
  shell::shellState().directTestMoveWait = std::chrono::milliseconds(300);
  // STOP acts inside the wait after the move.
  DirectTestFixture::whenever(f.screen(), [&f] {
    f.control<QPushButton>("cmdStop")->click();
    return true;
  });
  QElapsedTimer waited;
  waited.start();
  f.control<QPushButton>("cmdMoveMax")->click();
  // The margin of 10 ms allows for a timer that fires slightly early. The lower bound also shows
  // that STOP does not shorten the wait after a single move.
  EXPECT_GE(waited.elapsed(), 290);
  EXPECT_EQ(f.written(), move("80000") + "*1S\r");
}

TEST(TambleWindow, ALoadTestCountsTwoMovesEachCycle) {
  struct Case {
    const char* wait;
    int stopAt;
    const char* started;
  };
  // Stopping at 6 takes three full cycles without a wait. Stopping at 2 takes one move to each
  // end, so the half second at the minimum must have passed before the second move is counted.
  const Case cases[] = {
      {"0", 6, "Starting the load test with 0 seconds wait at each ends"},
      {"0.5", 2, "Starting the load test with 0.5 seconds wait at each ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // Each case gets its own fixture, so the counter and the bytes of one case do not reach the
    // next.
    DirectTestFixture f;
    f.openScreen();
    f.control<QPushButton>("cmdReset")->click();
    QString statusWhileRunning;
    QElapsedTimer took;
    took.start();
    runLoadTest(f, c.wait, c.stopAt, [&f, &statusWhileRunning] {
      // The status is read before STOP is clicked, because STOP replaces it with its own text.
      statusWhileRunning = f.control<QLabel>("lblStatus")->text();
      testing::keepScreenshot(*f.screen(), "tamble-load-test-running");
      f.control<QPushButton>("cmdStop")->click();
    });
    EXPECT_EQ(f.control<QLabel>("lblStatus")->text(), "Stopped the load test");
    // Which end the test is heading for depends on the moment the counter was seen, so either text
    // is right.
    EXPECT_TRUE(statusWhileRunning == "Going to minimum..." ||
                statusWhileRunning == "Going to maximum...")
        << statusWhileRunning.toStdString();
    // Whole moves alternate between MIN and MAX, each counted once, and the stop's line is last.
    const std::string written = f.written();
    // The count is read after the end, not taken from stopAt, since the run may have gone further
    // before STOP came.
    const int counted = f.iteration().toInt();
    EXPECT_GE(counted, c.stopAt);
    std::string expected;
    // Even indexes are moves to the minimum and odd ones to the maximum. A count of 2 gives
    // move("0") and move("80000"), followed by the stop's line.
    for (int i = 0; i < counted; ++i)
      expected += move(i % 2 == 0 ? "0" : "80000");
    EXPECT_EQ(written, expected + "*1S\r");
    if (std::string(c.wait) == "0.5") {
      EXPECT_GE(took.elapsed(), 500) << "the test waited at the minimum";
    }
    EXPECT_TRUE(f.control<QPushButton>("cmdStartLoadTest")->isEnabled());
    EXPECT_TRUE(f.control<QPushButton>("cmdMoveMin")->isEnabled());

    // A new test goes on counting.
    runLoadTest(f, "0", counted + 2, [&f] { f.control<QPushButton>("cmdStop")->click(); });
    EXPECT_GE(f.iteration().toInt(), counted + 2);
    f.control<QPushButton>("cmdReset")->click();
    EXPECT_EQ(f.iteration(), "0");
  }
}

TEST(TambleWindow, StopDuringTheWaitAtTheMinimumEndsTheTestAtOnce) {
  DirectTestFixture f;
  f.openScreen();
  QElapsedTimer took;
  took.start();
  // With a wait of 30 seconds, a count of 1 is seen while the test is still waiting at the
  // minimum, after the first move and before the second.
  runLoadTest(f, "30", 1, [&f] {
    EXPECT_EQ(f.control<QLabel>("lblStatus")->text(), "Going to minimum...");
    f.control<QPushButton>("cmdStop")->click();
  });
  // Nothing follows the stop: not the move to the maximum, nor its wait.
  EXPECT_EQ(f.written(), move("0") + "*1S\r");
  EXPECT_EQ(f.iteration(), "1");
  // A wait that ran its full length would take at least 30000 ms, so staying under 20000 shows it
  // was cut short and still leaves room for a slow machine.
  EXPECT_LT(took.elapsed(), 20000) << "the wait at the minimum ended with the stop";
  EXPECT_EQ(f.control<QLabel>("lblStatus")->text(), "Stopped the load test");
  EXPECT_TRUE(f.control<QPushButton>("cmdStartLoadTest")->isEnabled());
}

TEST(TambleWindow, EachBoxIsCheckedWhenTheFocusLeavesItAndTheCheckedValueIsSent) {
  DirectTestFixture f;
  QWidget* screen = f.openScreen();
  screen->activateWindow();
  // Qt reports a focus widget just for the active window, so the focus checks below mean nothing
  // until the screen is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen, 5000));
  struct Case {
    const char* box;
    QString text;
    const char* message;  // null: passes
  };
  // The rows stand on both sides of the limits: 100 passes and 101 fails for the power. Spaces
  // count as no number, while an empty box has its own message. 1e3 is accepted, &H10 is not, and
  // 2147483647, the largest 32-bit whole number, passes where 3000000000 fails.
  const Case cases[] = {
      {"txtT", "101", "Power field is out of bounds (0, 100)"},
      {"txtT", "100", nullptr},
      {"txtT", "-1", "Power field is out of bounds (0, 100)"},
      {"txtT", "&H10", "Power field is not a number."},
      {"txtT", "", "Power field can't be empty"},
      {"txtV", "80001", "Speed field is out of bounds (0, 80000)"},
      {"txtV", "80000", nullptr},
      {"txtA", "-1", "Acceleration field is out of bounds (0, 400000)"},
      {"txtA", "400000", nullptr},
      {"txtA", "1e3", nullptr},
      {"txtWait", "0.5", nullptr},
      {"txtWait", "   ", "Wait field is not a number."},
      {"txtWait", "", "Wait field can't be empty"},
      {"txtWait", "-1", "Wait field must be positive number."},
      {"txtMin", "-1", "Min field must be positive number."},
      {"txtMin", "x", "Min field is not a number."},
      {"txtMax", "", "Max field can't be empty"},
      {"txtMax", "3000000000", "Max field is not a number."},
      {"txtMax", "2147483647", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " '" + c.text.toStdString() + "'");
    // Earlier boxes are forgotten, so the count below belongs to this row alone.
    f.fixture.ui().clearCalls();
    auto* box = f.control<QLineEdit>(c.box);
    box->setFocus();
    box->selectAll();
    box->del();
    QTest::keyClicks(box, c.text);
    // The user goes for "Move to MAX": a failing box keeps the focus and nothing moves.
    QTest::mouseClick(f.control<QPushButton>("cmdMoveMax"), Qt::LeftButton);
    const auto shown = f.fixture.ui().calls("messageBox");
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.message);
      EXPECT_EQ(shown[0].icon, static_cast<int>(MessageIcon::Exclamation));
      EXPECT_EQ(QApplication::focusWidget(), box);
      EXPECT_EQ(f.written(), "");
      // The bad text is replaced by one that passes. Otherwise the next row, which moves the focus
      // to its own box, would get this box's message too.
      box->setText(c.box == std::string("txtWait") ? "1" : "50");
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_NE(QApplication::focusWidget(), box);
      // A row that passes lets the move go out. Its bytes are read away here, so that a failing
      // row after it can expect nothing written.
      f.written();
    }
  }

  // The checked values go out as decimal whole numbers, halves to even.
  f.control<QLineEdit>("txtT")->setText(" 50 ");
  // 30000.5 lies halfway between two whole numbers and goes to the even one, 30000, where rounding
  // up would give 30001.
  f.control<QLineEdit>("txtV")->setText("30000.5");
  f.control<QLineEdit>("txtA")->setText("1e3");
  f.control<QLineEdit>("txtMin")->setText(" 7 ");
  f.control<QPushButton>("cmdMoveMin")->click();
  EXPECT_EQ(f.written(), move("7", "50", "30000", "1000"));

  // A box that was never left is checked before anything is written.
  f.fixture.ui().clearCalls();
  f.control<QLineEdit>("txtT")->setText("&H10");
  // click() leaves the focus where it is, so this error comes from the check made by the move
  // itself, which has its own title and puts a prefix before the field's message.
  f.control<QPushButton>("cmdMoveMin")->click();
  const auto shown = f.fixture.ui().calls("messageBox");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Received error -> Power field is not a number.");
  EXPECT_EQ(shown[0].title, "Error!");
  EXPECT_EQ(f.written(), "");
}

TEST(TambleWindow, ALoadTestWithoutAWaitIsRefused) {
  DirectTestFixture f;
  f.openScreen();
  // Spaces are treated like an empty box here, unlike the check on leaving the box, which calls
  // them no number.
  for (const char* wait : {"", "  "}) {
    SCOPED_TRACE(std::string("'") + wait + "'");
    f.fixture.ui().clearCalls();
    f.control<QLineEdit>("txtWait")->setText(wait);
    f.control<QPushButton>("cmdStartLoadTest")->click();
    const auto shown = f.fixture.ui().calls("messageBox");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please enter the seconds to wait.");
    EXPECT_EQ(shown[0].title, "Missing wait time");
    EXPECT_EQ(shown[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_EQ(f.written(), "");
    EXPECT_EQ(f.iteration(), "0");
  }
}

// The buttons that would move the actuator are off, Reset and the terminal stay on.
void expectMovingButtonsOff() {
  // The controls are looked up without a fixture object, so the screen must be open when this is
  // called.
  for (const char* button : {"cmdMoveMin", "cmdMoveMax", "cmdStop", "cmdStartLoadTest"})
    EXPECT_FALSE(DirectTestFixture::control<QPushButton>(button)->isEnabled()) << button;
  for (const char* button : {"cmdReset", "cmdSerialTerminal"})
    EXPECT_TRUE(DirectTestFixture::control<QPushButton>(button)->isEnabled()) << button;
}

TEST(TambleWindow, APortHeldByTheMotorLinkIsToldWithItsReason) {
  DirectTestFixture f({.linkHoldsPort = true});
  // The screen opens although its port cannot, and the reason is told in a message box.
  ASSERT_NE(f.openScreen(), nullptr);
  const auto shown = f.fixture.ui().calls("messageBox");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Can't open the connection to Tamble on port 3 (COM3) -> COM3 (" +
                               f.peer().portName() + ") is in use by another program");
  EXPECT_EQ(shown[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_FALSE(serialPort().isOpen());
  expectMovingButtonsOff();
  // Clicked anyway, nothing moves and nothing is counted.
  f.peer().clearReceived();
  QTest::mouseClick(f.control<QPushButton>("cmdStartLoadTest"), Qt::LeftButton);
  QTest::mouseClick(f.control<QPushButton>("cmdMoveMax"), Qt::LeftButton);
  EXPECT_EQ(f.iteration(), "0");
  EXPECT_EQ(f.peer().receivedBytes(), "");
}

TEST(TambleWindow, APortNameWithoutANumberOpensNoPort) {
  // The number is read from the fourth character on: COM3 leaves 3, COM leaves nothing, and
  // /dev/ttyUSB0 leaves v/ttyUSB0, which is no number although it ends in a digit.
  for (const std::string port : {"", "/dev/ttyUSB0", "COM"}) {
    SCOPED_TRACE(port);
    DirectTestFixture f({.port = port});
    LoggedMessages logged(*shell::shellState().log);
    f.openScreen();
    const auto shown = f.fixture.ui().calls("messageBox");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The motor port \"" + port +
                                 "\" gives no port number from its fourth character on (as COM3 "
                                 "gives 3): the connection to Tamble is not opened.");
    EXPECT_FALSE(serialPort().isOpen());
    // No failed opening is logged, as the name is refused before any port is tried.
    EXPECT_TRUE(logged.containing("Failed to open port").empty());
    expectMovingButtonsOff();
  }
}

TEST(TambleWindow, ClosingDuringALoadTestStopsTheActuatorBeforeThePortCloses) {
  DirectTestFixture f;
  f.openScreen();
  LoggedMessages logged(*shell::shellState().log);
  // The screen is closed from inside its own running test, so the code of the START click still
  // has to return through it afterwards.
  runLoadTest(f, "30", 1, [&f] { f.screen()->close(); });
  // The stop's line is the last thing written, and the port is closed.
  const std::string expected = move("0") + "*1S\r";
  // The bytes cross the pseudo-terminal in their own time, so the test waits for the full length
  // before it compares.
  EXPECT_TRUE(f.peer().waitForReceived(expected.size()));
  EXPECT_EQ(f.peer().receivedBytes(), expected);
  EXPECT_FALSE(serialPort().isOpen());
  EXPECT_EQ(logged.containing("Terminating").size(), 1u);
  // The screen's deletion is deferred, and posted deletions are delivered by hand here. After that
  // the lookup finds no screen.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.screen(), nullptr);
}

}  // namespace
}  // namespace tavlo::devices
