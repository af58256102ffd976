// The generic serial port on a pseudo-terminal pair named "COM7" in the test's settings, and on
// the scripted port where a pseudo-terminal cannot show a setting (data bits, parity): the
// checks of OpenPort in their order with the logged texts, the line settings and handshakes as
// the other side reads them, reads and writes of every byte value, the closed-port texts, and a
// second port refused while one is open.
#include "library/script/serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/foundation/log.h"
#include "library/script/tests/log_recorder.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/serial_device_names.h"
#include "platform/settings_store.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::PseudoTerminal;
using tavlo::testing::ScriptedSerialLine;
using tavlo::testing::TempLibrary;

// The logged text is matched character by character, including the missing blank after the first
// sentence. Common rates such as 57600 and 115200 are not on the list, and the tests use them as
// refused values.
constexpr const char* kRates =
    "Invalid baudrate is specified.Valid values are 110, 300, 600, 1200, 2400, 9600 (default), "
    "14400, 19200, 28800, 38400, 56000, 128000 or 256000.";
constexpr const char* kParities =
    "Invalid parity value is specified.Valid values are E, M, N (default), O or S.";
constexpr const char* kDataBits =
    "Invalid data bits value is specified.Valid values are 4, 5, 6, 7 or 8 (default).";
constexpr const char* kStopBits =
    "Invalid stop bit value is specified.Valid values are 1 (default), 1.5 or 2.";
constexpr const char* kHandshakes =
    "Invalid handshake value is specified.Valid values are 0, 1 (default), 2 or 3.";

// The defaults open COM7 at 9600,N,8,1 with handshake 1, so a test names only what it changes.
// Designated initializers must follow the order of these fields, so moving a field breaks the
// cases below.
struct OpenArgs {
  int16_t port = 7;
  int32_t rate = 9600;
  std::string parity = "N";
  int16_t dataBits = 8;
  double stopBit = 1;
  int16_t handshake = 1;
};

void open(Serial& serial, const OpenArgs& a) {
  serial.OpenPort(a.port, a.rate, a.parity, a.dataBits, a.stopBit, a.handshake);
}

// Gives each test a fresh library, a log recorder and a pseudo-terminal. COM7 leads to the
// pseudo-terminal and COM9 to a path where no device exists.
class SerialTest : public ::testing::Test {
 protected:
  // The constructor body needs the pseudo-terminal's name, which works because members are built
  // before the body runs. The settings must be stored before a test opens a port, since the port
  // number is turned into a device through them.
  SerialTest() : log_(lib_.library()) {
    tavlo::SettingsKey ports =
        tavlo::SettingsStore::create(tavlo::kSerialPortsSettingsKey, tavlo::SettingsScope::User);
    ports.setText("COM7", pty_.slaveName());
    ports.setText("COM9", lib_.file("no-such-device"));
    ports.sync();
  }

  // The expected log line for a failed open. For rate 57600 it begins "Failed to open port 7 with
  // baurdrate 57600 ->", and the spelling is matched as logged.
  std::string openFailure(const OpenArgs& a, const std::string& description) const {
    return "Failed to open port " + std::to_string(a.port) + " with baurdrate " +
           std::to_string(a.rate) + " ->" + description;
  }
  // Everything the port delivers until `expected` bytes have come (the pseudo-terminal hands
  // bytes over asynchronously).
  static std::string readUntil(Serial& serial, size_t expected) {
    std::string text;
    // The limit of five seconds turns lost bytes into a failed comparison of a short text instead
    // of a test that hangs.
    const auto deadline = tavlo::MonotonicClock::now() + 5s;
    // Counts the bytes of the returned UTF-8 text, not those sent: a byte from 0x80 up counts
    // twice.
    while (text.size() < expected && tavlo::MonotonicClock::now() < deadline)
      text += serial.ReadPort();
    return text;
  }

  // The order matters: the recorder is built from the library, so the library must come first and
  // is destroyed last.
  TempLibrary lib_;
  testing::LogRecorder log_;
  PseudoTerminal pty_;
};

// The checks run in the order rate, parity, data bits, stop bits, handshake, and stop at the first
// fault. One object serves all cases, as a refused open leaves nothing behind.
TEST_F(SerialTest, ChecksTheSettingsInTheirOrderAndLogsTheFirstFault) {
  struct Case {
    OpenArgs args;
    const char* description;
  };
  // Rows with two faults prove the order: rate 115200 with parity "x" and 9 data bits reports only
  // the rate. Parity must be exactly one capital letter, so "n", "NN" and an empty text are
  // refused.
  const Case cases[] = {
      {{.rate = 57600}, kRates},
      {{.rate = 0}, kRates},
      {{.rate = 115200, .parity = "x", .dataBits = 9}, kRates},
      {{.parity = "n"}, kParities},
      {{.parity = "X"}, kParities},
      {{.parity = ""}, kParities},
      {{.parity = "NN"}, kParities},
      {{.parity = "e", .dataBits = 3}, kParities},
      {{.dataBits = 3}, kDataBits},
      {{.dataBits = 9, .stopBit = 3}, kDataBits},
      {{.stopBit = 0}, kStopBits},
      {{.stopBit = 1.25}, kStopBits},
      {{.stopBit = 3, .handshake = 7}, kStopBits},
      {{.handshake = -1}, kHandshakes},
      {{.handshake = 4}, kHandshakes},
  };
  Serial serial;
  for (const Case& c : cases) {
    // Without clearing, the messages of earlier rows would still be there and the comparison with
    // a single entry would fail.
    log_.clear();
    open(serial, c.args);
    EXPECT_EQ(log_.at(LogLevel::Error),
              std::vector<std::string>{openFailure(c.args, c.description)})
        << c.description;
    EXPECT_FALSE(serial.isOpen());
  }

  // A refused setting leaves an open port as it was.
  open(serial, {.rate = 19200, .handshake = 0});
  ASSERT_TRUE(serial.isOpen());
  // Same port number, but the rate is refused before the open port is touched, so the line stays
  // at 19200.
  open(serial, {.rate = 57600});
  EXPECT_TRUE(serial.isOpen());
  EXPECT_EQ(pty_.lineRate(), 19200);
  EXPECT_EQ(serial.settings(), "19200,N,8,1");
}

// Each row after the first goes to the port that is already open, so this also checks that all
// settings, handshake included, are replaced and none carries over.
TEST_F(SerialTest, SetsRateStopBitsAndHandshakeAsTheOtherSideReadsThem) {
  struct Case {
    OpenArgs args;
    bool twoStopBits;
    bool xonXoff;
    bool rtsCts;
    const char* settings;
  };
  // One and a half stop bits appear as the two stop bit flag, because termios has only CSTOPB.
  // Handshake 0 sets neither flow control, 1 sets XON/XOFF, 2 sets RTS/CTS and 3 sets both.
  const Case cases[] = {
      {{.rate = 14400, .handshake = 0}, false, false, false, "14400,N,8,1"},
      {{.rate = 110, .stopBit = 2, .handshake = 1}, true, true, false, "110,N,8,2"},
      {{.rate = 28800, .handshake = 2}, false, false, true, "28800,N,8,1"},
      {{.rate = 256000, .handshake = 3}, false, true, true, "256000,N,8,1"},
      {{.rate = 56000, .dataBits = 5, .stopBit = 1.5}, true, true, false, "56000,N,5,1.5"},
      {{.rate = 128000, .parity = "E", .dataBits = 7}, false, true, false, "128000,E,7,1"},
  };
  Serial serial;
  for (const Case& c : cases) {
    open(serial, c.args);
    ASSERT_TRUE(serial.isOpen()) << c.settings;
    const termios t = pty_.attributes();
    EXPECT_EQ(pty_.lineRate(), c.args.rate) << c.settings;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.settings;
    // IXON and IXOFF stand for the two directions of software flow control, so handshake 1 or 3
    // must set both.
    EXPECT_EQ((t.c_iflag & IXON) != 0 && (t.c_iflag & IXOFF) != 0, c.xonXoff) << c.settings;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.settings;
    EXPECT_EQ(serial.settings(), c.settings);
    EXPECT_EQ(serial.handshaking(), c.args.handshake);
  }
  EXPECT_TRUE(log_.at(LogLevel::Error).empty());
}

// These values pass the list checks and fail only at the device: termios knows 5 to 8 data bits.
// The log therefore gives the port's reason and not a list of valid values.
TEST_F(SerialTest, SettingsLinuxCannotSetFailTheOpenWithTheirReason) {
  struct Case {
    OpenArgs args;
    std::string description;
  };
  const Case cases[] = {
      {{.dataBits = 4}, "Linux cannot set 4 data bits (only 5 to 8)"},
      {{.dataBits = 8, .stopBit = 1.5},
       "Linux cannot set one and a half stop bits with 8 data bits (only with 5)"},
      {{.dataBits = 7, .stopBit = 1.5},
       "Linux cannot set one and a half stop bits with 7 data bits (only with 5)"},
  };
  Serial serial;
  for (const Case& c : cases) {
    log_.clear();
    open(serial, c.args);
    EXPECT_EQ(log_.at(LogLevel::Error),
              std::vector<std::string>{openFailure(c.args, c.description)});
    EXPECT_FALSE(serial.isOpen()) << "a port that did not take its settings is not kept";
  }
  // Against the loop above, where no port was open before: a failure on a port already in use must
  // not close it, and the rate of 38400 must survive.
  open(serial, {.rate = 38400});
  ASSERT_TRUE(serial.isOpen());
  open(serial, {.rate = 9600, .dataBits = 4});
  EXPECT_TRUE(serial.isOpen()) << "the open port stays as it was";
  EXPECT_EQ(pty_.lineRate(), 38400);
}

TEST_F(SerialTest, PortsThatCannotBeOpenedAreLoggedWithTheReason) {
  Serial serial;
  open(serial, {.port = 9});
  open(serial, {.port = 0});
  const std::vector<std::string> errors = log_.at(LogLevel::Error);
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            openFailure({.port = 9}, "COM9 (" + lib_.file("no-such-device") +
                                         ") cannot be opened: No such file or directory"));
  EXPECT_EQ(errors[1], openFailure({.port = 0}, "COM0 names no serial port"));

  // The device is held by another holder.
  Serial other;
  // The holder is a second object in the same process, which is refused just as another program
  // would be.
  open(other, {});
  ASSERT_TRUE(other.isOpen());
  log_.clear();
  open(serial, {});
  EXPECT_EQ(log_.at(LogLevel::Error),
            std::vector<std::string>{
                openFailure({}, "COM7 (" + pty_.slaveName() + ") is in use by another program")});
}

// WritePort adds a carriage return, so "abc" arrives as four bytes and an empty text still sends
// one. In both directions script text is UTF-8 and the line carries Latin-1.
TEST_F(SerialTest, WritesTextWithOneCarriageReturnAndReadsEveryByteValue) {
  Serial serial;
  open(serial, {.handshake = 0});
  ASSERT_TRUE(serial.isOpen());
  serial.WritePort("abc");
  EXPECT_EQ(pty_.receiveText(4), "abc\r");
  serial.WritePort("");
  EXPECT_EQ(pty_.receiveText(1), "\r");
  // Characters of Latin-1 go out as one byte each.
  serial.WritePort("\xC3\xA9\xC3\xBF");  // "éÿ"
  // Four bytes of UTF-8 become two on the line: C3 A9 is sent as E9 and C3 BF as FF, then the
  // carriage return.
  EXPECT_EQ(pty_.receiveText(3), "\xE9\xFF\r");

  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b)
    all += static_cast<char>(b);
  // The leading "x\r\n" shows that the line is raw: a terminal with default input settings would
  // turn the carriage return into a line feed.
  ASSERT_TRUE(pty_.send("x\r\n" + all));
  // Three plain bytes and 128 high ones that take two bytes each in UTF-8, 259 in all.
  const std::string text = readUntil(serial, 3 + 2 * 128);
  std::string expected = "x\r\n";
  // Builds the two-byte UTF-8 form by hand: for 0xE9 the top two bits give 0xC3 and the low six,
  // 0x29, give 0xA9.
  for (int b = 0x80; b <= 0xFF; ++b) {
    expected += static_cast<char>(0xC0 | (b >> 6));
    expected += static_cast<char>(0x80 | (b & 0x3F));
  }
  EXPECT_EQ(text, expected);
  // A read with nothing pending returns an empty text at once and is no error.
  EXPECT_EQ(serial.ReadPort(), "");
  EXPECT_TRUE(log_.at(LogLevel::Error).empty());
}

// The text is converted as a whole before a byte is written, so the valid "a" in front of the euro
// sign is not sent either.
TEST_F(SerialTest, ACharacterBeyondLatin1FailsTheWriteAndSendsNothing) {
  Serial serial;
  open(serial, {.handshake = 0});
  serial.WritePort("a\xE2\x82\xAC");  // "a€"
  EXPECT_EQ(log_.at(LogLevel::Error),
            std::vector<std::string>{
                "Failed to write to port 7 ->the character U+20AC cannot be sent: each character "
                "must be one byte (Latin-1)"});
  // Silence can only be shown by waiting a while, so this line always takes its 50 ms when the
  // test passes.
  EXPECT_EQ(pty_.receiveAvailable(50ms), "");
}

// Follows one port through its life: never opened, open, asked for a second number, reset and
// closed. Closing a port that is not open logs nothing, which is why only two messages are
// expected.
TEST_F(SerialTest, ClosedPortTextsAndASecondPortRefusedWhileOneIsOpen) {
  Serial serial;
  EXPECT_EQ(serial.ReadPort(), "");
  serial.WritePort("abc");
  serial.ClosePort();
  EXPECT_EQ(log_.at(LogLevel::Error),
            (std::vector<std::string>{"Serial port for reading is closed.",
                                      "Serial port for writing is closed."}));

  open(serial, {.handshake = 0});
  log_.clear();
  // COM8 has no entry in the settings, yet the message speaks of the open COM7: that check comes
  // before the device is looked up.
  open(serial, {.port = 8, .rate = 19200});
  EXPECT_EQ(log_.at(LogLevel::Error),
            std::vector<std::string>{
                openFailure({.port = 8, .rate = 19200},
                            "Port already open: COM7 is open; close it before opening COM8")});
  // The refused open must not have taken over the new number or cut the line to COM7.
  EXPECT_EQ(serial.portNumber(), 7);
  serial.WritePort("still");
  EXPECT_EQ(pty_.receiveText(6), "still\r");

  // The same number takes the new settings on the open port.
  open(serial, {.rate = 2400, .handshake = 2});
  EXPECT_EQ(pty_.lineRate(), 2400);
  EXPECT_TRUE(pty_.attributes().c_cflag & CRTSCTS);

  serial.ClosePort();
  EXPECT_FALSE(serial.isOpen());
  log_.clear();
  serial.WritePort("x");
  EXPECT_EQ(log_.at(LogLevel::Error),
            std::vector<std::string>{"Serial port for writing is closed."});
  // Closed, the device is free for another holder.
  Serial other;
  open(other, {});
  EXPECT_TRUE(other.isOpen());
}

// lastFailure holds the reason alone, without the "Failed to ..." part and port number that the
// log adds. Each call replaces it, and a call that succeeds leaves it empty.
TEST_F(SerialTest, KeepsTheDescriptionOfTheLastCallsFailure) {
  Serial serial;
  Serial holder;
  open(holder, {});
  ASSERT_TRUE(holder.isOpen());
  open(serial, {});
  EXPECT_EQ(serial.lastFailure(), "COM7 (" + pty_.slaveName() + ") is in use by another program");
  serial.WritePort("x");
  EXPECT_EQ(serial.lastFailure(), "Serial port for writing is closed.");
  serial.ReadPort();
  EXPECT_EQ(serial.lastFailure(), "Serial port for reading is closed.");

  // The device has to be given up first, or the open below would fail like the one above.
  holder.ClosePort();
  open(serial, {.handshake = 0});
  EXPECT_EQ(serial.lastFailure(), "") << "a call that succeeds clears it";
  serial.WritePort("a\xE2\x82\xAC");
  EXPECT_EQ(serial.lastFailure(),
            "the character U+20AC cannot be sent: each character must be one byte (Latin-1)");
  serial.WritePort("b");
  EXPECT_EQ(serial.lastFailure(), "");
}

// The scripted port records the settings it is handed, which shows data bits and parity that a
// pseudo-terminal cannot.
TEST(SerialScriptedPortTest, HandsDataBitsParityAndHandshakeToThePort) {
  TempLibrary lib;
  ScriptedSerialLine line;
  Serial serial(line.opener());
  struct Case {
    OpenArgs args;
    tavlo::SerialLineSettings settings;
  };
  using P = tavlo::SerialParity;
  using F = tavlo::SerialFlowControl;
  // The fourth value is a code for the stop bits, not their number: 1 becomes 0, 1.5 becomes 1 and
  // 2 stays 2. The last row passes with 4 data bits, so the limit of 5 to 8 belongs to the Linux
  // port and not to Serial.
  const Case cases[] = {
      {{.port = 3, .parity = "E", .dataBits = 7}, {9600, 7, P::Even, 0, F::XonXoff}},
      {{.port = 3, .parity = "O", .dataBits = 6, .handshake = 0}, {9600, 6, P::Odd, 0, F::None}},
      {{.port = 3, .parity = "M", .dataBits = 5, .stopBit = 1.5, .handshake = 2},
       {9600, 5, P::Mark, 1, F::RtsCts}},
      {{.port = 3, .rate = 300, .parity = "S", .stopBit = 2, .handshake = 3},
       {300, 8, P::Space, 2, F::Both}},
      {{.port = 3, .rate = 1200, .parity = "N", .dataBits = 4}, {1200, 4, P::None, 0, F::XonXoff}},
  };
  for (const Case& c : cases) {
    // Counted before each open, so that a row can neither pass on the settings of the row before
    // nor apply its own twice.
    const size_t before = line.lineSettings().size();
    open(serial, c.args);
    ASSERT_EQ(line.lineSettings().size(), before + 1);
    EXPECT_EQ(line.lineSettings().back(), c.settings) << c.args.parity;
  }
  EXPECT_EQ(line.openedNames(), std::vector<std::string>{"COM3"}) << "opened once, then reset";
}

// The text is long, and its last byte differs, so that a read stopping at a buffer's end or losing
// the tail is noticed.
TEST(SerialScriptedPortTest, OneReadReturnsEverythingPending) {
  TempLibrary lib;
  ScriptedSerialLine line;
  Serial serial(line.opener());
  serial.OpenPort(2, 9600, "N", 8, 1, 0);
  std::string big(10000, 'a');
  big[9999] = 'z';
  line.feed(big);
  EXPECT_EQ(serial.ReadPort(), big);
  EXPECT_EQ(serial.ReadPort(), "");
}

TEST(SerialScriptedPortTest, AWriteHeldBackByTheHandshakeIsLoggedNotWaitedFor) {
  TempLibrary lib;
  testing::LogRecorder log(lib.library());
  ScriptedSerialLine line;
  Serial serial(line.opener());
  serial.OpenPort(2, 9600, "N", 8, 1, 2);
  // The line takes only 2 of the 4 bytes, "abc" and its carriage return, and reports no error
  // code, as when the other side holds the handshake.
  line.queueWriteFault({2, 0});
  serial.WritePort("abc");
  EXPECT_EQ(log.at(LogLevel::Error),
            std::vector<std::string>{"Failed to write to port 2 ->only 2 of 4 bytes went out "
                                     "within 1000 ms (the line's handshake holds them)"});
  ASSERT_FALSE(line.timeouts().empty());
  // The 1000 ms in the message is the write timeout set on the port, so the two numbers must
  // change together.
  EXPECT_EQ(line.timeouts().back().writeConstant, 1000u);
}

// Takes the way of a script call: the member is found by name whatever its case, and the arguments
// left out are filled in from the interface.
TEST(SerialMembersTest, ScriptsCallTheMembersByNameWithTheirDefaults) {
  TempLibrary lib;
  ScriptedSerialLine line;
  line.setEcho(nullptr);
  auto serial = std::make_shared<Serial>(line.opener());
  // Only the port number is given; rate 9600, "N", 8 data bits, 1 stop bit and handshake 1 must
  // come from the defaults.
  std::vector<tavlo::Variant> args{tavlo::Variant(int16_t{4})};
  tavlo::invokeMember(*serial, "openport", tavlo::MemberKind::Method, args);
  EXPECT_EQ(serial->settings(), "9600,N,8,1");
  ASSERT_EQ(line.lineSettings().size(), 1u);
  // The settings text does not include the handshake, so its default is checked on the port
  // itself.
  EXPECT_EQ(line.lineSettings()[0].flowControl, tavlo::SerialFlowControl::XonXoff);

  std::vector<tavlo::Variant> text{tavlo::Variant(std::string("hi"))};
  tavlo::invokeMember(*serial, "WritePort", tavlo::MemberKind::Method, text);
  EXPECT_EQ(line.written(), "hi\r");
  line.feed("ok");
  // A method without parameters can also be read like a property, and its result is the value.
  EXPECT_EQ(tavlo::getMember(*serial, "ReadPort").toString(), "ok");
  std::vector<tavlo::Variant> none;
  tavlo::invokeMember(*serial, "ClosePort", tavlo::MemberKind::Method, none);
  EXPECT_FALSE(serial->isOpen());
}

}  // namespace
}  // namespace korrin
