// The login dialog's Ethernet drive exchange against a fake drive on loopback: a UDP socket of
// the test bound to the drive port answers the dialog's requests; the dialog is driven
// offscreen and its boxes are answered by the headless UI services.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QUdpSocket>
#include <functional>

#include "app/shell/login_dialog.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// Bounds a wait that fails; one that succeeds ends as soon as its condition holds. It is longer
// than the 3000 ms reply timeout set in the fixture, so a wait can also outlast a search that gets
// no answer.
constexpr int kWaitMs = 5000;

// Lets events run until the condition holds or the bound passes.
bool waitUntil(const std::function<bool()>& condition, int boundMs = kWaitMs) {
  QDeadlineTimer deadline(boundMs);
  // The condition is tested before the deadline, so one that already holds returns true without
  // running any events.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    // The dialog and the fake drive share this thread, so the wait has to run the event loop; a
    // plain sleep would keep the dialog from reading its replies.
    QTest::qWait(5);
  }
  return true;
}

// A port that was free a moment ago.
uint16_t freePort() {
  // Port 0 lets the system choose the number. The probe socket closes on return, which leaves the
  // port for the dialog to bind.
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// Builds a reply of the text "MAC" followed by raw bytes, not hex digits: six address bytes give a
// datagram of 9 bytes. Zero bytes are kept, since QByteArray counts its length.
QByteArray macReply(std::initializer_list<uint8_t> bytes) {
  QByteArray reply("MAC");
  for (uint8_t b : bytes)
    reply.append(static_cast<char>(b));
  return reply;
}

class LoginDriveExchangeTest : public ::testing::Test {
 protected:
  LoginDriveExchangeTest() {
    fixture.setUpShellState();
    // The bind comes before the settings are saved because the system picks the port here and
    // localPort() is 0 until then.
    EXPECT_TRUE(drive.bind(QHostAddress::LocalHost, 0));
    hostPort = freePort();
    saveState("ethernetDriveAddress", "127.0.0.1");
    saveState("ethernetDrivePort", std::to_string(drive.localPort()));
    saveState("ethernetHostPort", std::to_string(hostPort));
    setReplyTimeout(3000);
    dialog.load();
    dialog.show();
    control<QRadioButton>("optEthernet")->setChecked(true);
    control<QTabWidget>("loginTab")->setCurrentIndex(1);
  }
  // Also works after the dialog has been loaded: tests shorten the timeout that way and expect the
  // next search to use it.
  void setReplyTimeout(int ms) { saveState("ethernetReplyTimeout", std::to_string(ms)); }
  template <class T>
  T* control(const char* name) {
    return ShellFixture::control<T>(&dialog, name);
  }
  QString status() { return statusPanel(*control<QStatusBar>("sbMessage"), "message")->text(); }
  // Reads the icon's name from a dynamic property of the label; the result is empty when no icon
  // is set.
  QString icon() { return control<QLabel>("messageIcon")->property("icon").toString(); }
  QStringList drives() {
    QStringList all;
    auto* list = control<QListWidget>("lstEthernetDrives");
    for (int i = 0; i < list->count(); ++i)
      all << list->item(i)->text();
    return all;
  }
  // The next request the drive receives (events run meanwhile); invalid when none comes.
  QNetworkDatagram nextRequest() {
    if (!waitUntil([this] { return drive.hasPendingDatagrams(); })) return {};
    return drive.receiveDatagram();
  }
  // Replies to the address and port the request came from, so it needs a valid request. The same
  // request can be answered several times, or after the dialog's timeout.
  void answer(const QNetworkDatagram& request, const QByteArray& reply) {
    drive.writeDatagram(reply, request.senderAddress(), request.senderPort());
  }
  // Clicks Search and returns the request the drive received.
  QNetworkDatagram search() {
    QTest::mouseClick(control<QPushButton>("cmdFind"), Qt::LeftButton);
    QNetworkDatagram request = nextRequest();
    // These are EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
    // With no request, the datagram is empty and the text check fails.
    EXPECT_EQ(request.data(), "HELLO F2812?");
    EXPECT_EQ(request.senderPort(), hostPort);
    return request;
  }
  std::vector<HeadlessUiServices::Call> boxes() { return fixture.ui().calls("messageBox"); }
  // Finds one drive with this MAC reply and selects it.
  void findAndSelectDrive(const QByteArray& reply) {
    // Works repeatedly in one test because a new search empties the list, so the wait for exactly
    // one drive cannot be met by an earlier result.
    answer(search(), reply);
    ASSERT_TRUE(waitUntil([this] { return drives().size() == 1; }));
    auto* list = control<QListWidget>("lstEthernetDrives");
    // The click goes to the viewport because item views take mouse events there, and
    // visualItemRect() gives its rectangle in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(control<QPushButton>("cmdConfigure")->isEnabled());
  }
  // Clicks Configure; the settings dialog, once shown, gets these texts and then the button.
  void configure(std::vector<std::pair<const char*, QString>> texts, const char* button) {
    // The handler is registered before the click because the settings dialog opens in the course
    // of it. Texts and button are captured by value. A null button stands for closing the window
    // without pressing anything.
    fixture.onWindow("frmEthernetConfiguration", [texts, button](QWidget* settings) {
      for (const auto& [box, text] : texts)
        ShellFixture::control<QLineEdit>(settings, box)->setText(text);
      if (button)
        QTest::mouseClick(ShellFixture::control<QPushButton>(settings, button), Qt::LeftButton);
      else
        settings->close();
    });
    QTest::mouseClick(control<QPushButton>("cmdConfigure"), Qt::LeftButton);
  }

  // Declared first, so the fixture is built before the dialog and destroyed after it.
  ShellFixture fixture;
  QUdpSocket drive;
  uint16_t hostPort = 0;
  LoginDialog dialog;
};

TEST_F(LoginDriveExchangeTest, DrivesThatAnswerASearchAreListed) {
  struct Case {
    std::vector<QByteArray> replies;
    QStringList listed;
    QString status;
  };
  // The first case has a seventh address byte, 0x77, which must not show in the listed name. The
  // second finds fewer drives than the first, which proves that a search replaces the old list,
  // and checks the singular wording.
  const Case cases[] = {
      {{macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
        macReply({0xFF, 0x01, 0x02, 0x03, 0x04, 0xA0, 0x77})},
       {"00-1A-2B-3C-4D-5E", "FF-01-02-03-04-A0"},
       "2 ethernet drives found"},
      {{macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})},
       {"00-1A-2B-3C-4D-5E"},
       "1 ethernet drive found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    const QNetworkDatagram request = search();
    EXPECT_EQ(status(), "Searching ethernet drives on the network...");
    // The search has to clear the green icon left by the case before.
    EXPECT_EQ(icon(), "");
    for (const QByteArray& reply : c.replies)
      answer(request, reply);
    ASSERT_TRUE(waitUntil([&] { return drives().size() == c.listed.size(); }));
    EXPECT_EQ(drives(), c.listed);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(icon(), "greenball");
    EXPECT_TRUE(boxes().empty());
  }
  testing::keepScreenshot(dialog, "frmLogin-ethernet");
  EXPECT_NE(fixture.logText().find("Reply from ethernet drive 127.0.0.1:" +
                                   std::to_string(drive.localPort())),
            std::string::npos);
}

TEST_F(LoginDriveExchangeTest, TheKindsOfReply) {
  struct Case {
    QByteArray reply;
    QString status;
    QString icon;
    const char* box;  // null: none
  };
  // The confirmation must match in full: without its "!" it counts as unknown. A MAC reply of five
  // bytes is one short, which gives an error in both the status and a box; the two texts differ by
  // a full stop before the arrow.
  const Case cases[] = {
      {"CONF OK!", "Selected ethernet drive is successfully configured.", "greenball", nullptr},
      {"CONF OK", "Unknown reply received from ethernet drive.", "redball", nullptr},
      {"HELLO", "Unknown reply received from ethernet drive.", "redball", nullptr},
      {macReply({1, 2, 3, 4, 5}),
       "Error receiving data from ethernet drive. Please try again -> Subscript out of range", "",
       "Error receiving data from ethernet drive. Please try again. -> Subscript out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.toStdString());
    fixture.ui().clearCalls();
    answer(search(), c.reply);
    // Two neighbouring cases expect the same status, but the wait cannot end on the old text: the
    // new search has already replaced it with its searching message.
    ASSERT_TRUE(waitUntil([&] { return status() == c.status; }));
    EXPECT_EQ(icon(), c.icon);
    EXPECT_TRUE(drives().isEmpty());
    const auto shown = boxes();
    if (c.box) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.box);
      EXPECT_EQ(shown[0].title, "Try again");
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

TEST_F(LoginDriveExchangeTest, SilenceEndsInTheTimeOutAndALateReplyStillAddsItsDrive) {
  setReplyTimeout(100);
  const QNetworkDatagram request = search();
  ASSERT_TRUE(waitUntil(
      [this] { return status() == "Failed to find any ethernet drives on the network."; }));
  EXPECT_EQ(icon(), "redball");
  // After the time-out: a drive that answers late is found all the same.
  answer(request, macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  ASSERT_TRUE(waitUntil([this] { return drives().size() == 1; }));
  EXPECT_EQ(drives(), QStringList{"00-1A-2B-3C-4D-5E"});
  EXPECT_EQ(status(), "1 ethernet drive found");
  EXPECT_EQ(icon(), "greenball");
  EXPECT_NE(fixture.logText().find("Reply from ethernet drive 127.0.0.1:" +
                                   std::to_string(drive.localPort())),
            std::string::npos);
}

TEST_F(LoginDriveExchangeTest, AFloodOfRepliesIsLoggedOncePerSender) {
  // The flood is sent after this short timeout has passed, so the replies arrive with no search
  // under way.
  setReplyTimeout(100);
  search();
  ASSERT_TRUE(waitUntil(
      [this] { return status() == "Failed to find any ethernet drives on the network."; }));
  // Few enough that the system keeps every one of them for the dialog's socket.
  for (int n = 0; n < 50; ++n)
    drive.writeDatagram(macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<uint8_t>(n)}),
                        QHostAddress::LocalHost, hostPort);
  // A second sender after them: once its line is there, the flood has been read.
  QUdpSocket other;
  // The different loopback address makes this a separate sender, which gets a log line of its own.
  ASSERT_TRUE(other.bind(QHostAddress("127.0.0.2"), 0));
  other.writeDatagram(QByteArray("CONF OK!"), QHostAddress::LocalHost, hostPort);
  const std::string otherLine =
      "Reply from ethernet drive 127.0.0.2:" + std::to_string(other.localPort());
  ASSERT_TRUE(waitUntil([&] { return fixture.logText().find(otherLine) != std::string::npos; }));
  const std::string log = fixture.logText();
  size_t lines = 0;
  // Counts the occurrences; searching on from at + 1 keeps one match from being counted twice.
  for (size_t at = log.find("Reply from ethernet drive 127.0.0.1:"); at != std::string::npos;
       at = log.find("Reply from ethernet drive 127.0.0.1:", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << "the other 49 are counted for one summary line";
  // Every reply was handled: the fifty drives are listed, the last reply sets the status.
  EXPECT_EQ(drives().size(), 50);
  // The last byte runs from 0 to 49, and 49 is 0x31.
  EXPECT_EQ(drives().back(), "00-1A-2B-3C-4D-31");
  EXPECT_EQ(status(), "Selected ethernet drive is successfully configured.");
}

TEST_F(LoginDriveExchangeTest, ConfigurationSendsTheAddressesOfTheSettingsDialog) {
  findAndSelectDrive(macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  configure({{"txtMotorAddress", "4"},
             {"txtIPAddress", "192.168.70.3"},
             {"txtNetmaskAddress", "255.255.255.0"},
             {"txtGatewayAddress", "192.168.70.1"}},
            "cmdSave");
  const QNetworkDatagram request = nextRequest();
  EXPECT_EQ(request.data(), "CONF001A2B3C4D5E192168070003255255255000192168070001");
  EXPECT_EQ(request.data().size(), 52);
  EXPECT_EQ(status(), "Configuring the selected ethernet drive...");
  // Sending drops the selection and disables the button, so another configuration needs a drive
  // selected again.
  EXPECT_FALSE(control<QPushButton>("cmdConfigure")->isEnabled());
  EXPECT_TRUE(control<QListWidget>("lstEthernetDrives")->selectedItems().isEmpty());
  // The motor address stays for the next use of the dialog.
  EXPECT_EQ(dialog.motorAddress, "4");
  answer(request, "CONF OK!");
  ASSERT_TRUE(waitUntil(
      [this] { return status() == "Selected ethernet drive is successfully configured."; }));
  EXPECT_EQ(icon(), "greenball");
}

TEST_F(LoginDriveExchangeTest, NothingIsSentWithoutValidAddressesOrAfterCancel) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, QString>> texts;
    const char* button;
    bool warned;
  };
  // The invalid entries are a part above 255 and an address of three parts. The last two cases
  // type a valid address, so only the way the dialog is left can stop the sending.
  const Case cases[] = {
      {"invalid IP", {{"txtIPAddress", "192.168.70.300"}}, "cmdSave", true},
      {"invalid gateway", {{"txtGatewayAddress", "192.168.70"}}, "cmdSave", true},
      {"cancel", {{"txtIPAddress", "10.0.0.9"}}, "Cancel", false},
      {"close box", {{"txtIPAddress", "10.0.0.9"}}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case the same starting addresses, whatever the one before left in them.
    dialog.ipAddress = "192.168.70.156";
    dialog.gatewayAddress = "192.168.70.1";
    findAndSelectDrive(macReply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    fixture.ui().clearCalls();
    configure(c.texts, c.button);
    const auto shown = boxes();
    if (c.warned) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, "Please enter valid ethernet addresses.");
      EXPECT_EQ(shown[0].title, "Invalid ethernet address");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // The next datagram the drive sees is the next search: nothing was sent in between.
    search();
  }
  // The close box left the addresses as they were.
  EXPECT_EQ(dialog.ipAddress, "192.168.70.156");
}

TEST_F(LoginDriveExchangeTest, AFailedSearchShowsItsErrorAndLogsIt) {
  saveState("ethernetDriveAddress", "no.such address");
  // Clicks directly instead of calling search(), which would wait for a request that never comes.
  // The box is read without a wait because the error is raised during the click.
  QTest::mouseClick(control<QPushButton>("cmdFind"), Qt::LeftButton);
  const std::string message =
      "Error in finding ethernet drives -> Invalid ethernet drive address no.such address";
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, message);
  EXPECT_EQ(shown[0].title, "");
  EXPECT_NE(fixture.logText().find(message), std::string::npos);
}

}  // namespace
}  // namespace tavlo::shell
