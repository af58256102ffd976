/*
 * Runs a real PosixSerialPort on one end of a pseudo-terminal while the test plays the device at
 * the other end, so no hardware is needed. The test's end sends and receives bytes and reads back
 * the termios state that the port has set on the line they share. Most tests follow one order:
 * open the port, apply line settings, set time-outs, then read or write. Bytes cross
 * asynchronously, so a test that counts on received bytes first polls until they have arrived.
 * Time limits are compared on the monotonic clock with wide margins, which keeps a slow machine
 * from failing them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/event_pump.h"
#include "platform/posix_serial_port.h"
#include "platform/serial_device_names.h"
#include "platform/settings_store.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

using testing::PseudoTerminal;

// Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
// returning void. A failure prints the name and the error number that open handed back.
std::unique_ptr<PosixSerialPort> openOrFail(const std::string& name) {
  int error = 0;
  auto port = PosixSerialPort::open(name, error);
  EXPECT_NE(port, nullptr) << name << ": " << error;
  return port;
}

// Waits until the port holds n bytes: the pseudo-terminal hands bytes over asynchronously.
bool waitForBytes(SerialPort& port, size_t n) {
  // The five seconds only bound a failing run: the loop ends as soon as n bytes are there, and
  // more than n also count as success.
  const auto deadline = MonotonicClock::now() + 5s;
  while (port.bytesWaiting() < n) {
    if (MonotonicClock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SerialDeviceNamesTest, MapsComNamesThroughTheSettingAndTakesPathsAsTheyStand) {
  testing::ScopedSettingsFolders folders;
  // Only COM3 gets an entry, so the table below can tell a mapped name from the built-in rule:
  // COM3 would otherwise be /dev/ttyS2.
  SettingsKey key = SettingsStore::create(kSerialPortsSettingsKey, SettingsScope::User);
  key.setText("COM3", "/dev/ttyUSB0");
  key.sync();
  struct Case {
    const char* name;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"COM1", "/dev/ttyS0"},       {"com12", "/dev/ttyS11"},
      {"Com3", "/dev/ttyUSB0"},     {"\\\\.\\COM2", "/dev/ttyS1"},
      {"/dev/pts/7", "/dev/pts/7"}, {"COM0", std::nullopt},
      {"COM", std::nullopt},        {"COM1x", std::nullopt},
      {"ttyS0", std::nullopt},      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(serialDeviceFor(c.name), c.device) << c.name;
}

TEST(PosixSerialPortTest, OpensExclusivelyAndRefusesWhatIsNoTerminal) {
  PseudoTerminal pty;
  testing::TempFolder temp;
  int error = 0;
  {
    // The inner block sets the lifetime of this port: its destructor at the closing brace frees
    // the line, which the opening after the block relies on.
    auto first = openOrFail(pty.slaveName());
    EXPECT_EQ(PosixSerialPort::open(pty.slaveName(), error), nullptr);
    EXPECT_EQ(error, EBUSY) << "a second opening must be refused, also for root";
  }
  EXPECT_NE(PosixSerialPort::open(pty.slaveName(), error), nullptr) << "free again after closing";
  EXPECT_EQ(PosixSerialPort::open(temp.write("plain.txt", "x"), error), nullptr);
  EXPECT_EQ(error, ENOTTY);
  EXPECT_EQ(PosixSerialPort::open(temp.file("missing"), error), nullptr);
  EXPECT_EQ(error, ENOENT);
  // A name that maps to no device reports the same code as a missing device file, so a caller
  // handles both alike.
  EXPECT_EQ(PosixSerialPort::open("LPT1", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(PosixSerialPortTest, AppliesLineSettingsInBinaryModeAndRefusesWhatTheLineCannotDo) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  // The last number is a code, not a count: 0 means one stop bit, 1 one and a half, 2 two. Mark
  // parity is the pair CMSPAR and PARODD in termios.
  ASSERT_TRUE(port->applyLineSettings({19200, 7, SerialParity::Mark, 2}));
  termios t = pty.attributes();
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
  // A pseudo-terminal keeps 8 data bits and clears the parity enable; the rest stays as set.
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), tcflag_t(CMSPAR | PARODD));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_iflag & INPCK);
  // The line still carries mark parity and two stop bits here, so this call shows that old flags
  // are cleared and not just new ones added.
  ASSERT_TRUE(port->applyLineSettings({38400, 8, SerialParity::None, 0}));
  t = pty.attributes();
  EXPECT_EQ(::cfgetispeed(&t), speed_t(B38400));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
  // Any of these flags would alter binary data: ICRNL turns a carriage return into a line feed,
  // ISTRIP cuts the eighth bit, and IXON takes two byte values out of the stream.
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | INPCK | ISTRIP));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));

  struct Refusal {
    SerialLineSettings settings;
    std::string reason;
  };
  // One and a half stop bits are refused at 8 and at 6 data bits, which shows that the check looks
  // at the combination: the same code is accepted at 5.
  const Refusal refused[] = {
      {{12345, 8, SerialParity::None, 0}, "Linux cannot set the rate 12345 on " + pty.slaveName()},
      {{9600, 9, SerialParity::None, 0}, "Linux cannot set 9 data bits (only 5 to 8)"},
      {{9600, 4, SerialParity::None, 0}, "Linux cannot set 4 data bits (only 5 to 8)"},
      {{9600, 8, static_cast<SerialParity>(5), 0}, "Linux knows no such parity"},
      {{9600, 8, SerialParity::None, 3}, "Linux knows one or two stop bits only"},
      {{9600, 8, SerialParity::None, 1},
       "Linux cannot set one and a half stop bits with 8 data bits (only with 5)"},
      {{9600, 6, SerialParity::None, 1},
       "Linux cannot set one and a half stop bits with 6 data bits (only with 5)"},
  };
  for (const Refusal& r : refused) {
    EXPECT_FALSE(port->applyLineSettings(r.settings)) << r.reason;
    // The reason is read straight after the refused call, since a call that succeeds leaves this
    // text empty.
    EXPECT_EQ(port->lineSettingsFailure(), r.reason);
  }
  // A refusal leaves the line as it was.
  t = pty.attributes();
  // None of the refused settings asks for 38400, so finding that rate shows that no refused call
  // changed it before giving up.
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B38400));
  EXPECT_EQ(pty.lineRate(), 38400);
}

TEST(PosixSerialPortTest, SetsRatesOffTheStandardListAndOneAndAHalfStopBitsAtFiveDataBits) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  // The rates other than 19200 have no B constant in termios. Ending with 19200 and then 14400
  // makes the port change from a listed rate back to an unlisted one.
  for (int32_t rate : {14400, 28800, 56000, 128000, 256000, 19200, 14400}) {
    ASSERT_TRUE(port->applyLineSettings({rate, 8, SerialParity::None, 0}))
        << rate << ": " << port->lineSettingsFailure();
    EXPECT_EQ(pty.lineRate(), rate);
    EXPECT_TRUE(port->lineSettingsFailure().empty());
  }
  // One and a half stop bits are what the line's two-stop-bit setting gives at 5 data bits.
  ASSERT_TRUE(port->applyLineSettings({9600, 5, SerialParity::None, 1}));
  EXPECT_TRUE(pty.attributes().c_cflag & CSTOPB);
  // The loop left the line at 14400, so 9600 also shows a listed rate replacing an unlisted one.
  EXPECT_EQ(pty.lineRate(), 9600);
}

TEST(PosixSerialPortTest, SetsFlowControlBySoftwareHardwareOrBoth) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  struct Case {
    SerialFlowControl flow;
    bool xonXoff;
    bool rtsCts;
  };
  // All cases run on one port, so each must also undo the one before: RtsCts has to drop IXON and
  // IXOFF, and None comes last to clear everything that Both has set.
  const Case cases[] = {
      {SerialFlowControl::XonXoff, true, false},
      {SerialFlowControl::RtsCts, false, true},
      {SerialFlowControl::Both, true, true},
      {SerialFlowControl::None, false, false},
  };
  for (const Case& c : cases) {
    SerialLineSettings settings;
    settings.flowControl = c.flow;
    ASSERT_TRUE(port->applyLineSettings(settings));
    const termios t = pty.attributes();
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff) << int(c.flow);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff) << int(c.flow);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << int(c.flow);
    // The start and stop characters act only while software flow control is on, so they are
    // checked in those cases alone.
    if (c.xonXoff) {
      EXPECT_EQ(t.c_cc[VSTART], 0x11);
      EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
  }
}

TEST(PosixSerialPortTest, MovesEveryByteValueUnchangedBothWays) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  // These are bytes that a terminal in its usual mode would change or act on: 0x03 interrupts,
  // 0x04 ends the input, 0x7F erases, and 0x11 and 0x13 restart and stop the output.
  const Bytes all = {0x0D, 0x0A, 0x80, 0xFF, 0x11, 0x13, 0x03, 0x04, 0x7F, 0x00, 'E', 0x0D};
  ASSERT_TRUE(pty.send(all));
  ASSERT_TRUE(waitForBytes(*port, all.size()));
  EXPECT_EQ(port->bytesWaiting(), all.size());
  Bytes in(all.size());
  // With this setting a read takes what is there and never waits, so it depends on the wait above
  // having seen all twelve bytes.
  port->setTimeouts({SerialTimeouts::kReturnAtOnce, 0, 0, 0, 0});
  const SerialIoResult r = port->read(in);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, all.size());
  EXPECT_EQ(in, all);

  const SerialIoResult w = port->write(all);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.count, all.size());
  EXPECT_EQ(pty.receive(all.size()), all);
  EXPECT_EQ(port->takeLineErrors(), 0u) << "a pseudo-terminal reports no line errors";
}

TEST(PosixSerialPortTest, ReadsWithinTheirTimeOuts) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  Bytes buffer(4);

  // Returning at once with nothing there.
  port->setTimeouts({SerialTimeouts::kReturnAtOnce, 0, 0, 0, 0});
  auto start = MonotonicClock::now();
  EXPECT_EQ(port->read(buffer).count, 0u);
  EXPECT_LT(MonotonicClock::now() - start, 1s);

  // A constant and a per-byte part: 4 bytes asked, 10 ms each plus 30 ms.
  port->setTimeouts({0, 10, 30, 0, 0});
  start = MonotonicClock::now();
  SerialIoResult r = port->read(buffer);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 0u);
  // 4 bytes at 10 ms plus 30 ms make 70 ms. Only the lower bound is checked, as a busy machine may
  // return later.
  EXPECT_GE(MonotonicClock::now() - start, 70ms);

  // Bytes that come during the wait are taken; the read ends when all asked have come.
  port->setTimeouts({0, 0, 5000, 0, 0});
  std::thread feeder([&] {
    std::this_thread::sleep_for(20ms);
    pty.send("ab");
    std::this_thread::sleep_for(20ms);
    // Five bytes are sent in all but the buffer takes four, so 'e' stays queued for the purge
    // check at the end of the test.
    pty.send("cde");
  });
  start = MonotonicClock::now();
  r = port->read(buffer);
  feeder.join();
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{'a', 'b', 'c', 'd'}));
  // A read that sat out its whole 5000 ms would fail this limit, so passing means the fourth byte
  // ended the wait.
  EXPECT_LT(MonotonicClock::now() - start, 4s);

  ASSERT_TRUE(waitForBytes(*port, 1));
  port->purge();
  EXPECT_EQ(port->bytesWaiting(), 0u);
}

TEST(PosixSerialPortTest, ReadsWhatHasArrivedOrWaitsForTheFirstBytes) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  // This value in the first two time-out fields, with a constant in the third, selects the mode
  // tested here: return with whatever has come, else wait up to the constant for a first byte.
  constexpr uint32_t most = SerialTimeouts::kReturnAtOnce;
  Bytes buffer(8);

  // What has arrived comes at once, however long the constant and however many bytes were asked.
  port->setTimeouts({most, most, 60000, 0, 0});
  ASSERT_TRUE(pty.send("ab"));
  ASSERT_TRUE(waitForBytes(*port, 2));
  auto start = MonotonicClock::now();
  SerialIoResult r = port->read(buffer);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 2u);
  // Half of the 60000 ms constant: far above any normal delay, yet still below a read that waits
  // for the other six bytes.
  EXPECT_LT(MonotonicClock::now() - start, 30s);

  // Nothing there: the read waits for the constant and returns empty.
  port->setTimeouts({most, most, 60, 0, 0});
  start = MonotonicClock::now();
  r = port->read(buffer);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 0u);
  EXPECT_GE(MonotonicClock::now() - start, 60ms);

  // A first byte during the wait ends it with what has come, not with the whole buffer.
  port->setTimeouts({most, most, 60000, 0, 0});
  std::thread feeder([&] {
    std::this_thread::sleep_for(20ms);
    pty.send("c");
  });
  start = MonotonicClock::now();
  r = port->read(buffer);
  feeder.join();
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_LT(MonotonicClock::now() - start, 30s);
}

TEST(PosixSerialPortTest, PurgesOneQueueAndCountsWhatIsUnsent) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  ASSERT_TRUE(pty.send("in"));
  ASSERT_TRUE(waitForBytes(*port, 2));
  ASSERT_EQ(port->write(Bytes{'o', 'u', 't'}).count, 3u);
  // The other end has the written bytes before the purge, which could otherwise drop them while
  // the kernel still passes them on (a loaded machine defers that work).
  EXPECT_EQ(pty.receiveText(3), "out");
  EXPECT_EQ(port->bytesUnsent(), 0u);

  // The output purge has to come first, while the two received bytes are still waiting; after an
  // input purge there would be nothing left to show that it spares them.
  port->purgeOutput();
  EXPECT_EQ(port->bytesWaiting(), 2u) << "an output purge leaves what was received";
  port->purgeInput();
  EXPECT_EQ(port->bytesWaiting(), 0u);
}

TEST(PosixSerialPortTest, PutsTheKeptLineSettingsBack) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  // One rate with a B constant and one without, so that restoring is tried for both kinds.
  for (int32_t kept : {4800, 14400}) {
    ASSERT_TRUE(port->applyLineSettings({kept, 8, SerialParity::None, 0}));
    const termios before = pty.attributes();
    // The state must be kept before the next call, which changes the rate, parity, stop bits and
    // flow control together.
    ASSERT_TRUE(port->keepLineState());
    ASSERT_TRUE(
        port->applyLineSettings({38400, 8, SerialParity::Even, 2, SerialFlowControl::Both}));
    ASSERT_EQ(pty.lineRate(), 38400);
    ASSERT_TRUE(port->restoreLineState());
    const termios after = pty.attributes();
    EXPECT_EQ(pty.lineRate(), kept);
    // The mask leaves out the speed bits of c_cflag; the rate is compared through lineRate above
    // instead.
    EXPECT_EQ(after.c_cflag & (CSTOPB | CRTSCTS | PARENB),
              before.c_cflag & (CSTOPB | CRTSCTS | PARENB))
        << kept;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << kept;
  }
}

TEST(PosixSerialPortTest, AHungUpLineFailsReadsInsteadOfWaiting) {
  // Held by pointer so that the test can destroy the other end while the port stays open, which is
  // what hangs up the line.
  auto pty = std::make_unique<PseudoTerminal>();
  auto port = openOrFail(pty->slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  port->setTimeouts({0, 0, 10000, 0, 0});
  pty.reset();
  Bytes buffer(1);
  const auto start = MonotonicClock::now();
  const SerialIoResult r = port->read(buffer);
  EXPECT_FALSE(r.ok());
  // The time-out is 10 seconds, so ending within 5 shows that the hang-up ended the read and not
  // the clock.
  EXPECT_LT(MonotonicClock::now() - start, 5s);
  EXPECT_FALSE(port->write(Bytes{'x'}).ok());
}

}  // namespace
}  // namespace tavlo
