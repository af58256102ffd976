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
#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The master side of a pseudo-terminal, whose slave the port under test opens.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    slaveName_ = ::ptsname(master_);
    // Keeping a slave descriptor open keeps the line up between the port's openings.
    holder_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    closeMaster();
    if (holder_ >= 0) ::close(holder_);
  }
  const std::string& slaveName() const { return slaveName_; }
  void send(const Bytes& b) { ASSERT_EQ(::write(master_, b.data(), b.size()), ssize_t(b.size())); }
  Bytes receive(size_t n) {
    Bytes out;
    const auto deadline = MonotonicClock::now() + 5s;
    while (out.size() < n && MonotonicClock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      uint8_t buffer[256];
      const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, n - out.size()));
      if (got > 0) out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }
  termios attributes() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int holder_ = -1;
  std::string slaveName_;
};

std::unique_ptr<PosixSerialPort> openOrFail(const std::string& name) {
  int error = 0;
  auto port = PosixSerialPort::open(name, error);
  EXPECT_NE(port, nullptr) << name << ": " << error;
  return port;
}

// Waits until the port holds n bytes: the pseudo-terminal hands bytes over asynchronously.
bool waitForBytes(SerialPort& port, size_t n) {
  const auto deadline = MonotonicClock::now() + 5s;
  while (port.bytesWaiting() < n) {
    if (MonotonicClock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SerialDeviceNamesTest, MapsComNamesThroughTheSettingAndTakesPathsAsTheyStand) {
  testing::ScopedSettingsFolders folders;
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
    auto first = openOrFail(pty.slaveName());
    EXPECT_EQ(PosixSerialPort::open(pty.slaveName(), error), nullptr);
    EXPECT_EQ(error, EBUSY) << "a second opening must be refused, also for root";
  }
  EXPECT_NE(PosixSerialPort::open(pty.slaveName(), error), nullptr) << "free again after closing";
  EXPECT_EQ(PosixSerialPort::open(temp.write("plain.txt", "x"), error), nullptr);
  EXPECT_EQ(error, ENOTTY);
  EXPECT_EQ(PosixSerialPort::open(temp.file("missing"), error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(PosixSerialPort::open("LPT1", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(PosixSerialPortTest, AppliesLineSettingsInBinaryModeAndRefusesWhatTheLineCannotDo) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({19200, 7, SerialParity::Mark, 2}));
  termios t = pty.attributes();
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
  // A pseudo-terminal keeps 8 data bits and clears the parity enable; the rest stays as set.
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), tcflag_t(CMSPAR | PARODD));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_iflag & INPCK);
  ASSERT_TRUE(port->applyLineSettings({38400, 8, SerialParity::None, 0}));
  t = pty.attributes();
  EXPECT_EQ(::cfgetispeed(&t), speed_t(B38400));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | INPCK | ISTRIP));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));

  const SerialLineSettings refused[] = {
      {12345, 8, SerialParity::None, 0},
      {9600, 9, SerialParity::None, 0},
      {9600, 8, static_cast<SerialParity>(5), 0},
      {9600, 8, SerialParity::None, 3},
  };
  for (const auto& s : refused)
    EXPECT_FALSE(port->applyLineSettings(s)) << s.baudRate;
}

TEST(PosixSerialPortTest, MovesEveryByteValueUnchangedBothWays) {
  PseudoTerminal pty;
  auto port = openOrFail(pty.slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  const Bytes all = {0x0D, 0x0A, 0x80, 0xFF, 0x11, 0x13, 0x03, 0x04, 0x7F, 0x00, 'E', 0x0D};
  pty.send(all);
  ASSERT_TRUE(waitForBytes(*port, all.size()));
  EXPECT_EQ(port->bytesWaiting(), all.size());
  Bytes in(all.size());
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
  EXPECT_GE(MonotonicClock::now() - start, 70ms);

  // Bytes that come during the wait are taken; the read ends when all asked have come.
  port->setTimeouts({0, 0, 5000, 0, 0});
  std::thread feeder([&] {
    std::this_thread::sleep_for(20ms);
    pty.send({'a', 'b'});
    std::this_thread::sleep_for(20ms);
    pty.send({'c', 'd', 'e'});
  });
  start = MonotonicClock::now();
  r = port->read(buffer);
  feeder.join();
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{'a', 'b', 'c', 'd'}));
  EXPECT_LT(MonotonicClock::now() - start, 4s);

  ASSERT_TRUE(waitForBytes(*port, 1));
  port->purge();
  EXPECT_EQ(port->bytesWaiting(), 0u);
}

TEST(PosixSerialPortTest, AHungUpLineFailsReadsInsteadOfWaiting) {
  auto pty = std::make_unique<PseudoTerminal>();
  auto port = openOrFail(pty->slaveName());
  ASSERT_TRUE(port->applyLineSettings({9600, 8, SerialParity::None, 0}));
  port->setTimeouts({0, 0, 10000, 0, 0});
  pty.reset();
  Bytes buffer(1);
  const auto start = MonotonicClock::now();
  const SerialIoResult r = port->read(buffer);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(MonotonicClock::now() - start, 5s);
  EXPECT_FALSE(port->write(Bytes{'x'}).ok());
}

}  // namespace
}  // namespace tavlo
