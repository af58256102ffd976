// The motor-chain emulator: a thread that reads the pseudo-terminal's master side and runs every
// byte through the chain of motors.
#include "testsupport/motor_chain_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/number_text.h"

namespace tavlo::testing {
namespace {

// The thread in run() reads what the host sends, and process() passes it byte by byte to the first
// motor through deliver(). An echoing motor hands the byte on before receive() collects it into a
// command, program text or binary frame. act() offers a finished command to the test's handler,
// then to faultCommand() and builtIn(), and sends the reply through the motors behind. What leaves
// the last motor is written back to the port. mutex_ guards the motors and counters shared with
// tests; writeMutex_ keeps writes to the port whole.
struct RateCode {
  speed_t code;
  int32_t rate;
};

constexpr RateCode kRates[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// The number after a command's name, e.g. 9600 of "BAUD9600".
std::optional<int32_t> numberAfter(const std::string& command, std::string_view name) {
  // At least one character must follow the name, and all that follows must be part of the number:
  // "BAUD" alone and "BAUD96x" both give nullopt.
  if (command.size() <= name.size() || command.compare(0, name.size(), name) != 0)
    return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(command.c_str() + name.size(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<int32_t>(value);
}

// The rate of "OCHN(RS4,1,N,9600,0,8,C)".
std::optional<int32_t> channelRate(const std::string& command) {
  if (command.rfind("OCHN(", 0) != 0) return std::nullopt;
  size_t field = 0;
  size_t start = 5;
  while (start < command.size()) {
    const size_t comma = command.find_first_of(",)", start);
    if (comma == std::string::npos) break;
    // In the example above, RS4, 1 and N are fields 0 to 2, and field 3 starts at 9600, where
    // strtol stops at the comma. A rate with no comma or bracket after it is not accepted.
    if (field == 3) return static_cast<int32_t>(std::strtol(command.c_str() + start, nullptr, 10));
    ++field;
    start = comma + 1;
  }
  return std::nullopt;
}

// The letters of the status word's bits, bit 0 first.
constexpr std::string_view kBitLetters = "trliwehoxpmdusak";
// The bits that "ZS" clears: the latched limits, wraparound and the fault bits.
constexpr int32_t kResetBits = (1 << 1) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 6) | (1 << 11) |
                               (1 << 12) | (1 << 13) | (1 << 14) | (1 << 15);

}  // namespace

MotorChainEmulator::MotorChainEmulator(Options options) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("cannot create a pseudo-terminal");
  const std::string device = ::ptsname(master_);
  // A slave descriptor of our own keeps the line up while the port is closed between openings.
  holder_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (holder_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
  // Raw mode stops the terminal layer from echoing bytes or turning the CR that ends a reply into
  // a newline. The master is made non-blocking, so a full buffer shows up as EAGAIN in writeAll()
  // instead of blocking there.
  termios t{};
  ::tcgetattr(holder_, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(holder_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // run() waits in poll() without a time-out; a byte in this pipe is how the destructor wakes it.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  port_.emplace(device);

  // A negative count gives an empty chain, which hands the host's bytes straight back to the port.
  motors_.resize(static_cast<size_t>(std::max(options.motors, 0)));
  for (size_t i = 0; i < motors_.size(); ++i) {
    motors_[i].baudRate = options.baudRate;
    // Addresses count from 1 along the chain. Echo has to be on for the motors behind to hear
    // anything, since bytes reach them only through the motor in front.
    if (options.addressed) {
      motors_[i].address = static_cast<int32_t>(i + 1);
      motors_[i].echo = true;
    }
  }
  // Started last, when the descriptors and motors that the thread uses are in place.
  thread_ = std::thread([this] { run(); });
}

MotorChainEmulator::~MotorChainEmulator() {
  if (thread_.joinable()) {
    const char stop = 'x';
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &stop, 1);
    // The thread must be gone before the descriptors are closed, as it polls and reads them.
    thread_.join();
  }
  // The name goes first: once the master closes, the kernel may give the device to another.
  if (port_) port_->remove();
  for (int fd : {master_, holder_, wakeRead_, wakeWrite_})
    if (fd >= 0) ::close(fd);
}

int32_t MotorChainEmulator::readPortRate() const {
  termios t{};
  // Both sides of a pseudo-terminal share their settings, so the master shows the rate that the
  // port's user set on the slave.
  if (::tcgetattr(master_, &t) != 0) return 0;
  const speed_t code = ::cfgetospeed(&t);
  for (const RateCode& r : kRates)
    if (r.code == code) return r.rate;
  // 0 stands for a rate that is not in the table or could not be read; writeToPort() then leaves
  // out the delay, which divides by the rate.
  return 0;
}

int32_t MotorChainEmulator::portBaudRate() const {
  return readPortRate();
}

void MotorChainEmulator::run() {
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop signal is looked at before the data, so bytes still waiting do not put off the end.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) {
      // No slave open yet or a hang-up: wait a moment rather than spin.
      ::poll(fds + 1, 1, 5);
      continue;
    }
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    // The rate the bytes were sent at is the port's rate when they are read: the link changes
    // rates only after its bytes are out and answered or waited for.
    const int32_t rate = readPortRate();
    std::string out;
    {
      std::lock_guard lock(mutex_);
      process(std::string_view(buffer, static_cast<size_t>(n)), rate, out);
    }
    // Written without mutex_, so that tests can look at the motors while the line delay sleeps or
    // the port's buffer is full.
    writeToPort(out, rate);
    {
      // Counted after the write, so a test that waits with waitForAnswered() finds the replies
      // already written out.
      std::lock_guard lock(mutex_);
      answeredTotal_ += static_cast<size_t>(n);
    }
    changed_.notify_all();
  }
}

void MotorChainEmulator::process(std::string_view bytes, int32_t portRate, std::string& out) {
  // A new entry begins at each change of rate: bytes sent at 9600, then 19200, then 9600 again
  // make three entries.
  if (received_.empty() || received_.back().baudRate != portRate)
    received_.push_back({portRate, {}});
  received_.back().bytes.append(bytes);
  receivedCount_ += bytes.size();
  // Motion is brought up to the present before the bytes take effect, so that a command acts on
  // the position the motor has reached by now.
  const auto now = EmulatedTrajectory::Clock::now();
  advanceMotion(now);
  for (EmulatedMotor& motor : motors_)
    motor.trajectory.advance(now, timeScale_);
  for (char c : bytes)
    deliver(0, {static_cast<uint8_t>(c), true}, portRate, portRate, out);
}

void MotorChainEmulator::deliver(size_t index, Byte byte, int32_t senderRate, int32_t portRate,
                                 std::string& out) {
  if (index == motors_.size()) {
    // Back at the port.
    if (senderRate != portRate) return;
    // Echoes and replies both count here. Dropping comes first, so with two bytes to drop and one
    // to corrupt, the third byte is the one that is altered.
    if (dropCount_ > 0) {
      --dropCount_;
      return;
    }
    if (corruptNext_) {
      // Flipping the lowest bit turns '0' (0x30) into '1' (0x31).
      byte.value ^= 0x01;
      corruptNext_ = false;
    }
    out += static_cast<char>(byte.value);
    return;
  }
  EmulatedMotor& motor = motors_[index];
  // A dead motor passes nothing on, so the motors behind it fall silent too.
  if (motor.dead) return;
  if (senderRate != motor.baudRate) {
    // Garbage at this motor's rate: the frame in progress is spoiled.
    motor.frame.clear();
    return;
  }
  // Passing on comes before acting, so the CR of "ECHO_OFF" or "BAUD9600" still travels on under
  // the old settings. The call runs the byte through the rest of the chain first, so when two
  // motors answer the same command, the reply of the second reaches the port before that of the
  // first.
  if (motor.echo) deliver(index + 1, byte, motor.baudRate, portRate, out);
  // Replies from motors in front are passed on but not acted on; otherwise their text would be
  // taken for commands.
  if (byte.fromHost) receive(index, byte.value, portRate, out);
}

void MotorChainEmulator::receive(size_t index, uint8_t value, int32_t portRate, std::string& out) {
  EmulatedMotor& motor = motors_[index];
  // Checked before the address bytes, because a program may hold values of 0x80 and above.
  if (motor.loading) {
    // Program bytes, whatever their value, until the end bytes FF FF 20.
    motor.loadBuffer += static_cast<char>(value);
    if (motor.loadBuffer.ends_with("\xFF\xFF\x20")) {
      motor.loadBuffer.resize(motor.loadBuffer.size() - 3);
      // A motor without memory takes in the bytes all the same but keeps its program as it was.
      if (motor.hasMemory) motor.program = std::move(motor.loadBuffer);
      motor.loadBuffer.clear();
      motor.loading = false;
    }
    return;
  }
  if (motor.binaryKind != 0) {
    // The 4 data bytes of a host-mode frame: neither address bytes nor CR.
    motor.binaryBytes += static_cast<char>(value);
    if (motor.binaryBytes.size() == 4) binaryFrame(motor);
    return;
  }
  if (value >= 0x80) {
    // These values start a binary frame only directly after an address byte. Anywhere else 0xFA is
    // itself an address byte, for address 122.
    if ((value == 0xFA || value == 0xFB) && motor.afterAddressByte) {
      motor.binaryKind = value;
      motor.binaryBytes.clear();
      motor.afterAddressByte = false;
      return;
    }
    // 0x80 selects all motors and 0x83 the one with address 3. The choice holds until the next
    // address byte, and a command half received is dropped.
    motor.selected = value == 0x80 || value - 0x80 == motor.address;
    motor.frame.clear();
    motor.afterAddressByte = true;
    return;
  }
  motor.afterAddressByte = false;
  if (value == '\r') {
    const std::string command = std::move(motor.frame);
    motor.frame.clear();
    // Motors that are not selected or are asleep collect the command too, but do not act on it; a
    // sleeping motor obeys only "WAKE".
    if (motor.selected && (!motor.asleep || command == "WAKE")) act(index, command, portRate, out);
    return;
  }
  // Characters past 255 are dropped, and the shortened command still runs at its CR.
  if (motor.frame.size() < 255) motor.frame += static_cast<char>(value);
}

void MotorChainEmulator::binaryFrame(EmulatedMotor& motor) {
  const auto b = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(motor.binaryBytes[i]));
  };
  // The first byte is the highest: 00 00 10 00 gives 4096. As a position the value is signed, so
  // FF FF FF FF is -1; as a clock only the low 24 bits count.
  const uint32_t value = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
  // A motor that is not addressed still has to take in the four bytes, or it would read them as
  // commands or addresses.
  if (motor.selected && !motor.asleep) {
    if (motor.binaryKind == 0xFA)
      motor.trajectory.positionFrame(static_cast<int32_t>(value));
    else
      motor.trajectory.clockFrame(value & 0xFFFFFFu);
  }
  motor.binaryKind = 0;
  motor.binaryBytes.clear();
}

void MotorChainEmulator::act(size_t index, const std::string& command, int32_t portRate,
                             std::string& out) {
  EmulatedMotor& motor = motors_[index];
  // Recorded before anything is decided, so ignored and unknown commands are listed as well.
  motor.commands.push_back(command);
  std::optional<std::string> reply;
  if (handler_) {
    // The handler runs with mutex_ held, so it should work on the motor it is given and not call
    // the emulator's locking methods. It returns its reply without the CR; nullopt leaves the
    // command to the emulator.
    reply = handler_(motor, command);
    if (reply) *reply += '\r';
  }
  if (!reply) reply = faultCommand(motor, command);
  if (!reply) reply = builtIn(motor, command);
  // A mute motor has carried out the command by now and only keeps its answer back.
  if (!reply || motor.mute) return;
  for (char c : *reply)
    deliver(index + 1, {static_cast<uint8_t>(c), false}, motor.baudRate, portRate, out);
}

std::optional<std::string> MotorChainEmulator::faultCommand(EmulatedMotor& motor,
                                                            const std::string& command) {
  // No status bit has the letter f, so this query is answered from a flag of its own.
  if (command == "RBf") return std::string(motor.echoProblem ? "1\r" : "0\r");
  // An empty text differs from nullopt: it ends the search, so the motor neither moves nor
  // answers.
  if (command == "G" && (motor.ignoresMotion || motor.echoProblem)) return std::string();
  // ZS clears the echo problem and goes on to clear the status bits.
  if (command == "ZS") motor.echoProblem = false;
  return std::nullopt;
}

std::optional<std::string> MotorChainEmulator::builtIn(EmulatedMotor& motor,
                                                       const std::string& command) {
  if (command == "ECHO") {
    motor.echo = true;
  } else if (command == "ECHO_OFF") {
    motor.echo = false;
  } else if (command == "SLEEP") {
    motor.asleep = true;
  } else if (command == "WAKE") {
    motor.asleep = false;
  } else if (auto address = numberAfter(command, "SADDR")) {
    motor.address = *address;
  } else if (auto rate = numberAfter(command, "BAUD")) {
    // The frame has already been passed on at the old rate.
    motor.baudRate = *rate;
  } else if (auto channel = channelRate(command)) {
    motor.baudRate = *channel;
  } else if (command == "LOAD") {
    motor.loading = true;
    motor.loadBuffer.clear();
  } else if (command == "RCKS") {
    if (motor.rcksReply) return *motor.rcksReply + "\r";
    // A program "AB" sums to 65 + 66 = 131 and has 2 bytes, which gives "000083 000002 P". The
    // last letter depends only on the motor's checksumFailed flag.
    uint32_t sum = 0;
    for (char c : motor.program)
      sum += static_cast<uint8_t>(c);
    char report[32];
    std::snprintf(report, sizeof report, "%06X %06X %c\r", sum & 0xFFFFFFu,
                  static_cast<unsigned>(motor.program.size() & 0xFFFFFFu),
                  motor.checksumFailed ? 'F' : 'P');
    return std::string(report);
  } else if (command == "UPLOAD") {
    return motor.program + "\xFF";
  } else if (command == "RUN") {
    if (!motor.hasMemory) return std::nullopt;
    // What the program prints: each PRINT("text",#13) line.
    std::string printed;
    size_t at = 0;
    while ((at = motor.program.find("PRINT(\"", at)) != std::string::npos) {
      // The 7 skips PRINT(" itself, so PRINT("OK",#13) yields "OK" and a CR. A line without the
      // closing part ends the search.
      const size_t start = at + 7;
      const size_t end = motor.program.find("\",#13)", start);
      if (end == std::string::npos) break;
      printed += motor.program.substr(start, end - start) + "\r";
      at = end;
    }
    if (!printed.empty()) return printed;
  } else if (auto reply = hostModeCommand(motor, command)) {
    // The helpers use an empty text for a command that is done without a reply; it becomes nullopt
    // here, so that act() sends nothing. Commands that neither helper takes end up in
    // registerCommand().
    return reply->empty() ? std::nullopt : reply;
  } else if (auto status = statusCommand(motor, command)) {
    return status->empty() ? std::nullopt : status;
  } else {
    return registerCommand(motor, command);
  }
  return std::nullopt;
}

// Host-mode commands: a reply, an empty text for a command taken without reply, or nullopt for
// a command that is not one of them.
std::optional<std::string> MotorChainEmulator::hostModeCommand(EmulatedMotor& motor,
                                                               const std::string& command) {
  EmulatedTrajectory& trajectory = motor.trajectory;
  if (command == "Q") return trajectory.statusReply();
  if (command == "MD") {
    // The text before the slash gives the sample period in units of 1e-5 ms, and the text after it
    // the version. "25000/416" with a PID factor of 2 gives 0.25 / 2 = 0.125 ms and turns
    // autoClock on. Taking the factor as at least 1 prevents a division by zero.
    const size_t slash = motor.rspReply.find('/');
    const std::string version =
        slash == std::string::npos ? motor.rspReply : motor.rspReply.substr(slash + 1);
    trajectory.samplePeriodMs =
        tavlo::parseDecimal(std::string_view(motor.rspReply).substr(0, slash)).value_or(0) * 1e-5 /
        std::max(motor.pidFactor, 1);
    trajectory.autoClock = version.starts_with("416") || version.starts_with("476");
    trajectory.enterHostMode();
    motor.mode = 'D';
    return std::string();
  }
  if (command == "MP" || command == "MV") {
    trajectory.leaveHostMode();
    motor.mode = command[1];
    return std::string();
  }
  // In the other modes "G" is left to registerCommand().
  if (command == "G" && motor.mode == 'D') {
    trajectory.start(EmulatedTrajectory::Clock::now());
    return std::string();
  }
  if (command == "S" || command == "X") {
    trajectory.stop();
    if (command == "S")
      motor.motion.halt();
    else
      motor.motion.decelerate();
    return std::string();
  }
  if (auto factor = numberAfter(command, "PID")) {
    // The sample period is worked out at "MD", so a new factor has no effect on it until the next
    // "MD".
    motor.pidFactor = *factor;
    return std::string();
  }
  if (command == "Zs") trajectory.statusBits = 0;  // and Bs, below
  return std::nullopt;
}

int32_t EmulatedMotor::statusWord() const {
  // The stored bits are latched events, while bits 0, 9 and 10 are worked out anew at each
  // reading. A moving motor that stands exactly on its right limit shows 1 + 512 = 513 if nothing
  // else is set.
  int32_t word = statusBits;
  if (motion.moving || trajectoryStuck) word |= 1 << 0;
  if (rightLimit && position >= *rightLimit) word |= 1 << 9;
  if (leftLimit && position <= *leftLimit) word |= 1 << 10;
  return word;
}

// Status word, bits, inputs and outputs: a reply, an empty text for a command taken without
// reply, or nullopt for a command that is not one of them.
std::optional<std::string> MotorChainEmulator::statusCommand(EmulatedMotor& motor,
                                                             const std::string& command) {
  if (command == "RW") return std::to_string(motor.statusWord()) + "\r";
  if (command.size() == 3 && command.starts_with("RB")) {
    // Replies queued by a test are used up one per query; after the last of them the real bit is
    // reported.
    if (command[2] == 't' && !motor.rbtReplies.empty()) {
      std::string reply = motor.rbtReplies.front() + "\r";
      motor.rbtReplies.erase(motor.rbtReplies.begin());
      return reply;
    }
    const size_t bit = kBitLetters.find(command[2]);
    if (bit != std::string_view::npos)
      return std::string(motor.statusWord() & (1 << bit) ? "1\r" : "0\r");
    return std::nullopt;
  }
  if (command == "RI") {
    // Reading the mark frees the latch; until bit 3 is cleared, latchIndexMark() records no
    // further mark.
    motor.statusBits &= ~(1 << 3);
    return std::to_string(motor.indexPosition) + "\r";
  }
  if (command.starts_with("O=")) {
    // The axis stays: switches and index marks move with the new numbering.
    const auto value = static_cast<int32_t>(std::strtol(command.c_str() + 2, nullptr, 10));
    // With the motor at 500, "O=0" shifts everything by -500: a right limit at 2000 becomes 1500
    // and is still 1500 counts away.
    const int32_t shift = value - motor.position;
    motor.position = value;
    motor.motion.position += shift;
    motor.motion.target += shift;
    if (motor.rightLimit) *motor.rightLimit += shift;
    if (motor.leftLimit) *motor.leftLimit += shift;
    if (motor.indexOffset) *motor.indexOffset += shift;
    return std::string();
  }
  if (auto input = numberAfter(command, "RI")) return std::to_string(motor.inputs[*input]) + "\r";
  if (auto output = numberAfter(command, "RO"))
    return std::to_string(motor.outputs[*output]) + "\r";
  // The digit tells an output such as "O1=1" from other commands that start with O, such as "OFF".
  if (command.size() > 3 && command[0] == 'O' && std::isdigit(static_cast<uint8_t>(command[1]))) {
    const size_t equals = command.find('=');
    if (equals == std::string::npos) return std::nullopt;
    if (auto number = numberAfter(command.substr(0, equals), "O"))
      motor.outputs[*number] =
          static_cast<int32_t>(std::strtol(command.c_str() + equals + 1, nullptr, 10));
    return std::string();
  }
  if (command == "OFF") {
    motor.statusBits |= 1 << 7;
    motor.motion.halt();
    return std::string();
  }
  if (command == "ZS") {
    // The index latch and the motor-off bit are not in the mask, so "ZS" does not switch the servo
    // on again.
    motor.statusBits &= ~kResetBits;
    return std::string();
  }
  if (command.size() == 2 && command[0] == 'Z') {
    const size_t bit = kBitLetters.find(command[1]);
    // A bit that statusWord() works out itself still reads 1 while its cause lasts. An unknown
    // letter is taken without effect or reply.
    if (bit != std::string_view::npos) motor.statusBits &= ~(1 << bit);
    return std::string();
  }
  return std::nullopt;
}

std::optional<std::string> MotorChainEmulator::registerCommand(EmulatedMotor& motor,
                                                               const std::string& command) {
  const auto valueOf = [&](const std::string& text) -> std::string {
    // Values are kept as text, so a number comes back just as it was written. A name that was
    // never set reads as "0".
    if (tavlo::parseDecimal(text)) return text;
    // A status bit by its name, "Bo" for the motor-off bit: 1 or 0.
    if (text.size() == 2 && text[0] == 'B') {
      const size_t bit = kBitLetters.find(text[1]);
      if (bit != std::string_view::npos) return (motor.statusWord() & (1 << bit)) ? "1" : "0";
    }
    const auto found = motor.variables.find(text);
    return found == motor.variables.end() ? "0" : found->second;
  };
  const auto number = [&](const char* name) {
    const auto found = motor.variables.find(name);
    return found == motor.variables.end()
               ? 0
               : static_cast<int32_t>(std::strtol(found->second.c_str(), nullptr, 10));
  };
  if (const size_t equals = command.find('='); equals != std::string::npos && equals > 0) {
    // The right side is resolved now, so "a=b" stores the present value of b and does not follow
    // later changes.
    motor.variables[command.substr(0, equals)] = valueOf(command.substr(equals + 1));
    return std::nullopt;
  }
  if (command == "G") {
    if (motor.mode != 'P') return std::nullopt;
    motor.statusBits &= ~(1 << 7);  // the servo is on again
    // The move runs from the present position to P with the values of V and A; those never set
    // count as 0.
    motor.motion.start(motor.position, number("P"), number("V"), number("A"));
    motor.position = motor.motion.counts();
  } else if (command == "RSP") {
    return motor.rspReply + "\r";
  } else if (command == "RP") {
    // Tested before the general "R" case, which would report the variable P, the target last set,
    // instead of the position reached.
    return std::to_string(motor.position) + "\r";
  } else if (command.size() >= 2 && command[0] == 'R') {
    return valueOf(command.substr(1)) + "\r";
  }
  return std::nullopt;
}

void MotorChainEmulator::latchIndexMark(EmulatedMotor& motor, int32_t from) {
  constexpr int64_t kCountsPerTurn = 4000;
  // Nothing is latched without an index, without movement, or while an earlier mark is still held.
  if (!motor.indexOffset || motor.position == from || (motor.statusBits & (1 << 3))) return;
  // The first mark in the direction of travel after from, reached at the latest at the position.
  const int64_t offset = *motor.indexOffset;
  // Integer division rounds towards zero, so distances below the offset need their own formula to
  // round down: with offset 0, both -1 and -4000 belong to turn -1.
  const auto floorTurn = [&](int64_t p) {
    const int64_t d = p - offset;
    return d >= 0 ? d / kCountsPerTurn : -((-d + kCountsPerTurn - 1) / kCountsPerTurn);
  };
  int64_t mark = 0;
  if (motor.position > from) {
    // With offset 0, a move from 3990 to 4010 latches 4000. Starting exactly on 4000 the next mark
    // is 8000, so the starting point does not count.
    mark = offset + (floorTurn(from) + 1) * kCountsPerTurn;
    if (mark > motor.position) return;
  } else {
    const int64_t turn = floorTurn(from);
    mark = offset + turn * kCountsPerTurn;
    // Backwards from 4010 to 3990 the mark is 4000. A start on 4000 would find itself, so it goes
    // on to 0, which the move to 3990 does not reach.
    if (mark == from) mark -= kCountsPerTurn;
    if (mark < motor.position) return;
  }
  motor.statusBits |= 1 << 3;
  motor.indexPosition = static_cast<int32_t>(mark);
}

void MotorChainEmulator::advanceMotion(EmulatedTrajectory::Clock::time_point now) const {
  // The caller must hold mutex_. Real time is stretched by the scale: 10 ms at a scale of 5 moves
  // the motors on by 50 ms.
  const double motorMs =
      std::chrono::duration<double, std::milli>(now - motionTime_).count() * timeScale_;
  motionTime_ = now;
  for (EmulatedMotor& motor : motors_) {
    if (!motor.motion.moving) continue;
    // Kept so that latchIndexMark() can look for a mark anywhere in the stretch just covered, even
    // if the motor has gone past it.
    const int32_t before = motor.position;
    const auto end = motor.motion.advance(motorMs, motor.rightLimit, motor.leftLimit);
    motor.position = motor.motion.counts();
    latchIndexMark(motor, before);
    // Empty while the move goes on; the limit and position error bits are set only when it ends.
    if (!end) continue;
    if (*end == EmulatedMotion::End::RightLimit) motor.statusBits |= 1 << 1;
    if (*end == EmulatedMotion::End::LeftLimit) motor.statusBits |= 1 << 2;
    if (motor.positionErrorAtEnd) motor.statusBits |= 1 << 5;
  }
}

void MotorChainEmulator::writeToPort(const std::string& bytes, int32_t portRate) {
  if (bytes.empty()) return;
  bool delay = false;
  {
    std::lock_guard lock(mutex_);
    delay = lineDelay_;
    returnedCount_ += bytes.size();
  }
  // A byte takes 10 bit times on the line, so 96 bytes at 9600 baud wait 100,000 microseconds, a
  // tenth of a second.
  if (delay && portRate > 0)
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(bytes.size()) * 10 * 1'000'000 / portRate));
  writeAll(bytes);
}

void MotorChainEmulator::writeAll(std::string_view bytes) {
  // Held for the whole text, so that bytes a test sends with sendToPort() cannot land in the
  // middle of a reply.
  std::lock_guard lock(writeMutex_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      portBytesTotal_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The port's buffer is full: wait up to 100 ms for room, then try again. An interrupted
      // write is repeated at once, and other errors give up the rest.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

int MotorChainEmulator::motorCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(motors_.size());
}

EmulatedMotor MotorChainEmulator::motor(int position) const {
  std::lock_guard lock(mutex_);
  advanceMotion(EmulatedTrajectory::Clock::now());
  // Positions count from 1 and others throw std::out_of_range. The result is a copy, which does
  // not follow later changes.
  return motors_.at(static_cast<size_t>(position - 1));
}

void MotorChainEmulator::updateMotor(int position,
                                     const std::function<void(EmulatedMotor&)>& change) {
  std::lock_guard lock(mutex_);
  advanceMotion(EmulatedTrajectory::Clock::now());
  // The change runs under mutex_, so the emulator's thread cannot handle bytes in the middle of
  // it.
  change(motors_.at(static_cast<size_t>(position - 1)));
}

void MotorChainEmulator::setCommandHandler(CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<MotorChainEmulator::Received> MotorChainEmulator::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string MotorChainEmulator::receivedBytes() const {
  std::lock_guard lock(mutex_);
  std::string all;
  for (const Received& r : received_)
    all += r.bytes;
  return all;
}

void MotorChainEmulator::clearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
  // answeredTotal_ is left alone, so waitForAnswered() counts from the emulator's start, whereas
  // waitForReceived() counts from the last clearing.
  receivedCount_ = 0;
  returnedCount_ = 0;
}

size_t MotorChainEmulator::returnedByteCount() const {
  std::lock_guard lock(mutex_);
  return returnedCount_;
}

bool MotorChainEmulator::waitForAnswered(size_t total, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return answeredTotal_ >= total; });
}

bool MotorChainEmulator::waitForReceived(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return receivedCount_ >= count; });
}

void MotorChainEmulator::sendToPort(std::string_view bytes) {
  // These bytes skip the motors, the line delay and returnedCount_.
  writeAll(bytes);
}

void MotorChainEmulator::dropReturnedBytes(size_t count) {
  std::lock_guard lock(mutex_);
  // Replaces what was left of an earlier count instead of adding to it.
  dropCount_ = count;
}

void MotorChainEmulator::corruptNextReturnedByte() {
  std::lock_guard lock(mutex_);
  corruptNext_ = true;
}

void MotorChainEmulator::setTimeScale(double scale) {
  std::lock_guard lock(mutex_);
  // Time already passed must be settled at the old scale; otherwise 100 ms spent at scale 1 would
  // count as 1000 ms after a change to 10.
  advanceMotion(EmulatedTrajectory::Clock::now());
  timeScale_ = scale;
}

void MotorChainEmulator::setLineDelay(bool on) {
  std::lock_guard lock(mutex_);
  lineDelay_ = on;
}

}  // namespace tavlo::testing
