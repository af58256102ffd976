// termios, poll and flock behind the serial port interface.
#include "platform/posix_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/event_pump.h"
#include "platform/posix_serial_speed.h"
#include "platform/serial_device_names.h"

namespace tavlo {
namespace {

struct RateCode {
  int32_t rate;
  speed_t code;
};

constexpr RateCode kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> speedCodeOf(int32_t rate) {
  for (const RateCode& r : kRates)
    if (r.rate == rate) return r.code;
  return std::nullopt;
}

// Rates that serial devices of the plant use beside the standard list; they go through the
// arbitrary-rate interface, where the device's driver supports it.
constexpr int32_t kOtherRates[] = {14400, 28800, 56000, 128000, 256000};

bool isOtherRate(int32_t rate) {
  for (int32_t r : kOtherRates)
    if (r == rate) return true;
  return false;
}

// A UART derives its rate from a clock divisor; within 2 % the line still works.
bool closeEnough(int32_t actual, int32_t wanted) {
  const int64_t difference = int64_t{actual} - wanted;
  return (difference < 0 ? -difference : difference) * 50 <= wanted;
}

// Milliseconds left until the deadline for poll: -1 without a deadline, else at least 0.
int pollWait(const std::optional<MonotonicClock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - MonotonicClock::now()).count();
  if (left <= 0) return 0;
  return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

std::optional<MonotonicClock::time_point> deadlineAfter(uint64_t milliseconds) {
  if (milliseconds == 0) return std::nullopt;
  return MonotonicClock::now() + std::chrono::milliseconds(milliseconds);
}

// The line as keepLineState found it.
struct KeptLine {
  termios settings{};
  std::optional<int32_t> rate;
};

}  // namespace

std::unique_ptr<PosixSerialPort> PosixSerialPort::open(std::string_view portName, int& error) {
  error = 0;
  const std::optional<std::string> device = serialDeviceFor(portName);
  if (!device) {
    error = ENOENT;
    return nullptr;
  }
  const int fd = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    error = ENOTTY;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd, *device));
}

PosixSerialPort::PosixSerialPort(int fd, std::string device)
    : fd_(fd), device_(std::move(device)), counts_(readCounts()) {}

PosixSerialPort::~PosixSerialPort() {
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

bool PosixSerialPort::refuse(std::string why) {
  settingsFailure_ = std::move(why);
  return false;
}

bool PosixSerialPort::applyLineSettings(const SerialLineSettings& settings) {
  settingsFailure_.clear();
  termios t{};
  if (::tcgetattr(fd_, &t) != 0)
    return refuse("the line settings of " + device_ + " cannot be read");
  const std::optional<speed_t> speed = speedCodeOf(settings.baudRate);
  const bool otherRate = !speed && isOtherRate(settings.baudRate);
  if (!speed && !otherRate)
    return refuse("Linux cannot set the rate " + std::to_string(settings.baudRate) + " on " +
                  device_);

  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (settings.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    case 8:
      t.c_cflag |= CS8;
      break;
    default:
      return refuse("Linux cannot set " + std::to_string(settings.dataBits) +
                    " data bits (only 5 to 8)");
  }
  switch (settings.parity) {
    case SerialParity::None:
      break;
    case SerialParity::Odd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case SerialParity::Even:
      t.c_cflag |= PARENB;
      break;
    case SerialParity::Mark:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case SerialParity::Space:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      return refuse("Linux knows no such parity");
  }
  // Linux knows one or two stop bits; a UART sends one and a half for "two" at 5 data bits, and
  // only there.
  if (settings.stopBits > 2) return refuse("Linux knows one or two stop bits only");
  if (settings.stopBits == 1 && settings.dataBits != 5)
    return refuse("Linux cannot set one and a half stop bits with " +
                  std::to_string(settings.dataBits) + " data bits (only with 5)");
  if (settings.stopBits != 0) t.c_cflag |= CSTOPB;
  t.c_cflag |= CREAD | CLOCAL;
  const bool software = settings.flowControl == SerialFlowControl::XonXoff ||
                        settings.flowControl == SerialFlowControl::Both;
  const bool hardware = settings.flowControl == SerialFlowControl::RtsCts ||
                        settings.flowControl == SerialFlowControl::Both;
  if (static_cast<uint8_t>(settings.flowControl) > 3)
    return refuse("Linux knows no such handshake");
  if (hardware) t.c_cflag |= CRTSCTS;

  // Binary transfer: no line editing, no translation of CR or LF, no stripping; parity checked
  // when the line has parity, faulty bytes delivered as they come. XON and XOFF act only with
  // software handshaking, in both directions.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY | IMAXBEL | IUCLC | INPCK);
  if (settings.parity != SerialParity::None) t.c_iflag |= INPCK;
  if (software) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
  }
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // A rate off the standard list is set after the rest, which keeps the line's present rate
  // meanwhile.
  if (speed && (::cfsetispeed(&t, *speed) != 0 || ::cfsetospeed(&t, *speed) != 0))
    return refuse("Linux cannot set the rate " + std::to_string(settings.baudRate));
  if (::tcsetattr(fd_, TCSANOW, &t) != 0)
    return refuse("the device " + device_ + " refuses the line settings");

  if (speed) {
    termios check{};
    if (::tcgetattr(fd_, &check) != 0 || ::cfgetospeed(&check) != *speed)
      return refuse("the device " + device_ + " refuses the rate " +
                    std::to_string(settings.baudRate));
  } else {
    const std::optional<int32_t> actual =
        setArbitraryLineRate(fd_, settings.baudRate) ? lineOutputRate(fd_) : std::nullopt;
    if (!actual || !closeEnough(*actual, settings.baudRate))
      return refuse("the device " + device_ + " does not accept the rate " +
                    std::to_string(settings.baudRate));
  }
  // DTR and RTS on; devices without modem lines (pseudo-terminals) have nothing to set. With
  // hardware handshaking the driver takes RTS over.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIS, &lines);
  return true;
}

bool PosixSerialPort::setQueueSizes(size_t, size_t) {
  // The driver's queues have fixed sizes, larger than any the system asks for.
  return true;
}

bool PosixSerialPort::setTimeouts(const SerialTimeouts& timeouts) {
  timeouts_ = timeouts;
  return true;
}

SerialIoResult PosixSerialPort::read(std::span<uint8_t> buffer) {
  SerialIoResult result;
  if (buffer.empty()) return result;
  const SerialTimeouts& t = timeouts_;
  const bool returnAtOnce = t.readInterval == SerialTimeouts::kReturnAtOnce &&
                            t.readMultiplier == 0 && t.readConstant == 0;
  // Both read parts at their largest with a constant between: what has arrived, else the first
  // bytes to come within the constant.
  const bool firstBytes = t.readInterval == SerialTimeouts::kReturnAtOnce &&
                          t.readMultiplier == SerialTimeouts::kReturnAtOnce &&
                          t.readConstant != 0 && t.readConstant != SerialTimeouts::kReturnAtOnce;
  const uint64_t total =
      firstBytes ? t.readConstant : uint64_t{t.readMultiplier} * buffer.size() + t.readConstant;
  const auto deadline = deadlineAfter(total);
  const bool intervalLimited =
      t.readInterval != 0 && t.readInterval != SerialTimeouts::kReturnAtOnce;

  bool hungUp = false;
  while (result.count < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + result.count, buffer.size() - result.count);
    if (n > 0) {
      result.count += static_cast<size_t>(n);
      continue;
    }
    // With VMIN and VTIME 0 an empty queue reads as 0 bytes; so does a hung-up line, which poll
    // reports as such.
    if (n == 0 && hungUp) {
      result.error = EIO;
      return result;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      result.error = errno;
      return result;
    }
    if (returnAtOnce || (firstBytes && result.count > 0)) return result;
    int wait = pollWait(deadline);
    if (intervalLimited && result.count > 0) {
      const int interval = static_cast<int>(std::min<uint32_t>(t.readInterval, 1'000'000'000));
      wait = wait < 0 ? interval : std::min(wait, interval);
    }
    if (wait == 0) return result;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) {
      result.error = errno;
      return result;
    }
    if (ready == 0) return result;
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
  }
  return result;
}

SerialIoResult PosixSerialPort::write(std::span<const uint8_t> data) {
  SerialIoResult result;
  const uint64_t total =
      uint64_t{timeouts_.writeMultiplier} * data.size() + timeouts_.writeConstant;
  const auto deadline = deadlineAfter(total);
  while (result.count < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + result.count, data.size() - result.count);
    if (n > 0) {
      result.count += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      result.error = errno;
      return result;
    }
    const int wait = pollWait(deadline);
    if (wait == 0) return result;  // the time-out ends the write short
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) {
      result.error = errno;
      return result;
    }
    if (ready == 0) return result;
    if (ready > 0 && !(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      result.error = EIO;
      return result;
    }
  }
  return result;
}

std::optional<PosixSerialPort::Counts> PosixSerialPort::readCounts() const {
  serial_icounter_struct c{};
  if (::ioctl(fd_, TIOCGICOUNT, &c) != 0) return std::nullopt;
  return Counts{c.frame, c.parity, c.overrun, c.brk, c.buf_overrun};
}

uint32_t PosixSerialPort::takeLineErrors() {
  const std::optional<Counts> now = readCounts();
  if (!now || !counts_) {
    counts_ = now;
    return 0;
  }
  uint32_t mask = 0;
  if (now->frame != counts_->frame) mask |= SerialLineError::Framing;
  if (now->parity != counts_->parity) mask |= SerialLineError::Parity;
  if (now->overrun != counts_->overrun) mask |= SerialLineError::Overrun;
  if (now->brk != counts_->brk) mask |= SerialLineError::Break;
  if (now->bufOverrun != counts_->bufOverrun) mask |= SerialLineError::InputOverflow;
  counts_ = now;
  return mask;
}

size_t PosixSerialPort::bytesWaiting() {
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<size_t>(waiting);
}

size_t PosixSerialPort::bytesUnsent() {
  int unsent = 0;
  if (::ioctl(fd_, TIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
  return static_cast<size_t>(unsent);
}

void PosixSerialPort::purge() {
  ::tcflush(fd_, TCIOFLUSH);
}

void PosixSerialPort::purgeInput() {
  ::tcflush(fd_, TCIFLUSH);
}

void PosixSerialPort::purgeOutput() {
  ::tcflush(fd_, TCOFLUSH);
}

bool PosixSerialPort::keepLineState() {
  auto kept = std::make_shared<KeptLine>();
  if (::tcgetattr(fd_, &kept->settings) != 0) return false;
  kept->rate = lineOutputRate(fd_);
  keptLine_ = std::move(kept);
  return true;
}

bool PosixSerialPort::restoreLineState() {
  if (!keptLine_) return true;
  const auto* kept = static_cast<const KeptLine*>(keptLine_.get());
  if (::tcsetattr(fd_, TCSANOW, &kept->settings) != 0) return false;
  // termios carries only the standard rate codes: a rate off the list goes back through the
  // arbitrary-rate interface.
  if (kept->rate && lineOutputRate(fd_) != kept->rate)
    return setArbitraryLineRate(fd_, *kept->rate);
  return true;
}

}  // namespace tavlo
