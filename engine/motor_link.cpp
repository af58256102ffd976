// The motor link: port handling, framing, echo verification, reading, and finding and addressing
// the chain.
#include "engine/motor_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "engine/dri_exception.h"
#include "engine/engine_log.h"
#include "platform/posix_serial_port.h"
#include "platform/serial_port_access.h"
#include "platform/settings_store.h"

namespace dri {
namespace {

using std::chrono::milliseconds;

// These rates are tried in this order once the chain rate has brought no answer.
constexpr int32_t kFallbackRates[] = {38400, 9600, 19200, 4800, 2400};

// Negative waits become 0, and the ceiling stays one below the 32-bit maximum, so the all-ones
// value is never produced from a computed wait.
uint32_t toTimeout(int64_t ms) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max() - 1));
}

// Rounds up, for a of 0 or more and b above 0, so a computed wait is never shorter than the exact
// time.
int64_t ceilDiv(int64_t a, int64_t b) {
  return (a + b - 1) / b;
}

std::span<const uint8_t> bytesOf(std::string_view data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

std::unique_ptr<tavlo::SerialPort> openPosixPort(const std::string& name, int& error) {
  return tavlo::PosixSerialPort::open(name, error);
}

}  // namespace

CMotorLink::CMotorLink(PortOpener opener, Sleeper sleeper)
    : opener_(opener ? std::move(opener) : PortOpener(openPosixPort)),
      sleeper_(sleeper ? std::move(sleeper)
                       : Sleeper([](milliseconds d) { std::this_thread::sleep_for(d); })) {
  // The settings come before the log line because they may set the log's file name and flags.
  readSettings();
  EngineLog::instance().write(LogSource::Link, "********** IDRIHost Object created.");
}

CMotorLink::~CMotorLink() {
  close();
}

// Without a settings key, or without a particular value in it, the member keeps its default from
// the header.
void CMotorLink::readSettings() {
  const std::optional<tavlo::SettingsKey> key =
      tavlo::SettingsStore::openUserThenMachine(kLinkSettingsKey);
  if (!key) return;
  // Time-outs below -1 would make waits of weeks; they count as the default -1.
  const auto timeout = [](int32_t v) { return v < -1 ? -1 : v; };
  if (auto v = key->number("TxMaxRetry")) txMaxRetry_ = *v;
  if (auto v = key->number("TxTimeoutMul")) txTimeoutMul_ = timeout(*v);
  if (auto v = key->number("TxTimeoutConst")) txTimeoutConst_ = timeout(*v);
  // 0 in the settings counts as unset here and becomes -1, while the setter keeps a 0 as a real
  // multiplier of 0.
  if (auto v = key->number("EchoTimeoutMul")) echoTimeoutMul_ = *v < 1 ? -1 : *v;
  if (auto v = key->number("EchoTimeoutConst")) echoTimeoutConst_ = *v < 1 ? 100 : *v;
  if (auto v = key->number("RcksTimeout")) rcksTimeout_ = std::max(*v, 0);
  if (auto v = key->text("LogFileName")) EngineLog::instance().setFileName(*v, false);
  if (auto v = key->number("LogFlags")) EngineLog::instance().setFlags(static_cast<uint32_t>(*v));
}

// --- Port ---

void CMotorLink::open() {
  // The old port is released first, so reopening the same name does not compete with this object's
  // own handle. A failed opening therefore leaves the link closed.
  close();
  int error = 0;
  port_ = opener_(portName_, error);
  if (!port_) {
    // A port the user may not open says so, with the group to join; other failures keep the
    // code's text.
    const std::string permission = tavlo::serialPermissionProblem(portName_, error);
    if (!permission.empty()) throw CDRIException(EngineCode::CannotOpenPort, permission);
    throw CDRIException(EngineCode::CannotOpenPort);
  }
  if (!applyLineSettings() || !port_->setQueueSizes(kQueueSize, kQueueSize)) {
    close();
    throw CDRIException(EngineCode::CannotOpenPort);
  }
  setTimeouts(readTimeout_);
  port_->purge();
}

void CMotorLink::close() {
  port_.reset();
}

intptr_t CMotorLink::portHandle() const {
  return port_ ? port_->nativeHandle() : -1;
}

bool CMotorLink::applyLineSettings() {
  if (!port_) return false;
  return port_->applyLineSettings(
      {lineRate_, dataBits_, static_cast<tavlo::SerialParity>(parity_), stopBits_});
}

int64_t CMotorLink::echoMultiplierMs() const {
  // An unset (or negative) multiplier comes from the chain's length and the line rate: a byte
  // passes up to MaxMotors + 1 receivers, 12 bits each with margin.
  if (echoTimeoutMul_ >= 0) return echoTimeoutMul_;
  // With 10 motors at 9600 baud this gives 11 * 12000 / 9600 = 13 ms for each byte.
  return (int64_t{maxMotors_} + 1) * 12000 / std::max(lineRate_, 1);
}

// The mode is set anew before each kind of read, because echo checks, replies and polls share one
// port and each leaves its own time-outs behind.
void CMotorLink::setTimeouts(int32_t readMode) {
  tavlo::SerialPort& port = requirePort();
  tavlo::SerialTimeouts t;
  if (readMode == 0 || readMode < -1) {
    // A read time-out below -1 is taken as 0: only what has arrived.
    t.readInterval = tavlo::SerialTimeouts::kReturnAtOnce;
  } else if (readMode == -1) {
    t.readMultiplier = toTimeout(echoMultiplierMs());
    t.readConstant = toTimeout(echoTimeoutConst_);
  } else {
    t.readConstant = toTimeout(readMode);
  }
  // Unset values give a multiplier of 1 and a constant of twice the multiplier, so the defaults
  // are 1 and 2 ms.
  const int64_t writeMul = txTimeoutMul_ < 0 ? 1 : txTimeoutMul_;
  t.writeMultiplier = toTimeout(writeMul);
  t.writeConstant = toTimeout(txTimeoutConst_ < 0 ? 2 * writeMul : txTimeoutConst_);
  if (!port.setTimeouts(t)) throw CDRIException(EngineCode::CannotSetTimeout);
}

tavlo::SerialPort& CMotorLink::requirePort() {
  if (!port_) throw CDRIException(EngineCode::PortNotOpen);
  return *port_;
}

// --- Chain ---

void CMotorLink::changeBaudRate(int32_t rate) {
  // A rate of 0 or less would divide every timing formula by zero.
  if (rate <= 0) throw CDRIException(EngineCode::InvalidData);
  if (!isOpen()) {
    lineRate_ = chainRate_ = rate;
    return;
  }
  char command[64];
  // The leading 0 in both commands is taken off by splitAddress and becomes the address byte 0x80.
  // "0BAUD19200" thus goes out as 0x80, "BAUD19200" and CR.
  if (motorChannel_ != 0) {
    static constexpr char kLetters[] = "NOEII";
    const char letter = parity_ < 5 ? kLetters[parity_] : 'N';
    std::snprintf(command, sizeof command, "0OCHN(RS4,1,%c,%d,%d,%d,C)", letter, rate,
                  int{stopBits_}, int{dataBits_});
  } else {
    std::snprintf(command, sizeof command, "0BAUD%d", rate);
  }
  // Sending to address 0 with updateDefault makes 0 the default motor, so the previous one is kept
  // here and selected again after the port has been reopened.
  const int32_t remembered = defaultMotor_;
  try {
    sendCommand(command, -1, true);
  } catch (const CDRIException&) {
    // The motors may already run at the new rate; the reopened port tells.
  }
  close();
  lineRate_ = chainRate_ = rate;
  open();
  // setDefaultMotor stores the address before it sends, so the remembered motor is in place even
  // when the command fails and the error is dropped.
  try {
    setDefaultMotor(remembered);
  } catch (const CDRIException&) {
  }
}

void CMotorLink::initRS485(int32_t motorCount, int32_t motorChannel) {
  motorCount_ = motorCount;
  motorChannel_ = motorChannel;
  rs485_ = true;
  // The echo mode may still be on here, so a missing echo of this first WAKE is tolerated.
  // Failures of the later commands reach the caller.
  try {
    sendCommand("WAKE", 0, true);
  } catch (const CDRIException&) {
  }
  setEcho(false);
  sendCommand("END", 0, true);
  setDefaultMotor(defaultMotor_);
}

void CMotorLink::attemptChainAtLineRate(int64_t finalEchoWaitMs) {
  // The probes go out unverified because a missing echo is the expected result at a wrong rate.
  // The echo is looked for with pollLine instead, and the half-filled line of an earlier poll is
  // dropped so that it cannot spoil the comparison.
  echo_ = false;
  lineFill_ = 0;
  // The loop sends maxMotors_ + 3 probes, 13 with the default of 10.
  const int64_t last = int64_t{maxMotors_} + 2;
  for (int64_t i = 0; i <= last; ++i) {
    // Motors that power up with their echo off pass frames on once an ECHO has reached them, so
    // the probe goes out often enough to reach the end of the longest chain.
    sendCommand("ECHO", 0, true);
    // Only the last probe waits for a full trip round the chain. The echo of an earlier one can
    // still be picked up by a later poll.
    if (i == last) sleep(milliseconds(finalEchoWaitMs));
    // The literal is in two pieces because the E and C of ECHO are hex digits and would otherwise
    // be read as part of the \x80 escape. pollLine has already removed the CR.
    if (pollLine() && polledLine_ ==
                          "\x80"
                          "ECHO") {
      // Echoes of further probes may still be on their way. They are given time to arrive and are
      // then discarded, since the next command is echo-verified and would be compared with them.
      if (readTimeout_ > 0) sleep(milliseconds(readTimeout_));
      echo_ = true;
      clearBuffer();
      sendCommand("WAKE", 0, true);
      // The chain answered at a fallback rate. BAUD has to go out at that rate, and only then does
      // the port follow: motors found at 38400 with a chain rate of 9600 get "BAUD9600" at 38400
      // before the port reopens at 9600.
      if (lineRate_ != chainRate_) {
        sendCommand("BAUD" + std::to_string(chainRate_), 0, true);
        lineRate_ = chainRate_;
        open();
        sleep(milliseconds(50));
      }
      return;
    }
  }
  if (readTimeout_ > 0) sleep(milliseconds(readTimeout_));
  clearBuffer();
  // This code tells establishChain that the rate brought no answer and that the next one is to be
  // tried.
  throw CDRIException(EngineCode::FramingError);
}

void CMotorLink::establishChain() {
  // The probes go to address 0 and overwrite the default motor, so it is saved before the search.
  const int32_t remembered = defaultMotor_;
  lineRate_ = chainRate_;
  open();
  // The last probe's wait, computed once at the chain rate.
  const int64_t finalEchoWait =
      echoTimeoutMul_ >= 0
          ? int64_t{echoTimeoutConst_} + 8 * int64_t{echoTimeoutMul_}
          : int64_t{echoTimeoutConst_} + (int64_t{maxMotors_} + 1) * 96000 / std::max(lineRate_, 1);
  size_t nextFallback = 0;
  for (;;) {
    try {
      attemptChainAtLineRate(std::max<int64_t>(finalEchoWait, 0));
      setDefaultMotor(remembered);
      return;
    } catch (const CDRIException& e) {
      // Framing errors and breaks are what a wrong rate looks like, so they move the search on.
      // Any other failure ends it, with the port reopened at the chain rate and the default motor
      // restored without sending anything.
      if (e.code() != EngineCode::FramingError && e.code() != EngineCode::BreakCondition) {
        lineRate_ = chainRate_;
        open();
        defaultMotor_ = remembered;
        throw;
      }
    }
    // The chain rate was tried first and is skipped here. With 9600 the order is 38400, 19200,
    // 4800, 2400.
    while (nextFallback < std::size(kFallbackRates) && kFallbackRates[nextFallback] == chainRate_)
      ++nextFallback;
    if (nextFallback == std::size(kFallbackRates)) {
      lineRate_ = chainRate_;
      open();
      defaultMotor_ = remembered;
      throw CDRIException(EngineCode::CannotEstablishLink);
    }
    lineRate_ = kFallbackRates[nextFallback++];
    open();
  }
}

void CMotorLink::setMaxMotors(int32_t count) {
  if (count < 1 || count > kMaxAddress) throw CDRIException(EngineCode::InvalidData);
  maxMotors_ = count;
}

// Motors are opened one after another. With every echo off, a frame gets no further than the first
// motor; once that one has its address and its echo on, the next becomes reachable.
void CMotorLink::addressMotorChain() {
  establishChain();
  for (const char* command : {"WAKE", "END", "SADDR0", "ECHO_OFF"})
    sendCommand(command, 0, true);
  int32_t n = 0;
  for (;;) {
    const int32_t address = n + 1;
    // Neither frame can come back while a motor further on has its echo off, so both go
    // unverified. The SLEEP that follows is verified, because its echo is the test for the end of
    // the chain.
    echo_ = false;
    sendCommand("SADDR" + std::to_string(address), 0, true);
    sendCommand("ECHO", address, true);
    echo_ = true;
    try {
      // The SLEEP comes back only through the last motor, the first whose echo is still off
      // passing nothing on.
      sendCommand("SLEEP", address, true);
      break;
    } catch (const CDRIException& e) {
      // Only silence means that another motor follows. With three motors, the SLEEP to 1 and to 2
      // brings no echo and the one to 3 does, so n ends at 2 and the count is 3.
      if (e.code() != EngineCode::NoEcho) throw;
    }
    ++n;
    if (n >= maxMotors_) throw CDRIException(EngineCode::CannotEstablishLink);
  }
  motorCount_ = n + 1;
  // Each motor found was put to sleep in the loop and has to be woken before it takes commands
  // again.
  sendCommand("WAKE", 0, true);
  setDefaultMotor(defaultMotor_);
}

// --- Frames ---

void CMotorLink::write(std::string_view data) {
  // Each chunk is verified before the next is sent, so a fault stops the frame within 8 bytes. A
  // full frame of 255 bytes takes 31 chunks of 8 and one of 7.
  while (!data.empty()) {
    const std::string_view chunk = data.substr(0, kChunk);
    writeRaw(chunk);
    checkEcho(chunk);
    data.remove_prefix(chunk.size());
  }
}

void CMotorLink::writeRaw(std::string_view data) {
  tavlo::SerialPort& port = requirePort();
  int32_t failures = 0;
  std::span<const uint8_t> rest = bytesOf(data);
  while (!rest.empty()) {
    const tavlo::SerialIoResult r = port.write(rest);
    if (!r.ok()) {
      // Failures are counted over the whole call. With txMaxRetry_ at 1 the first is retried and
      // the second throws.
      ++failures;
      if (failures > txMaxRetry_) throw CDRIException(EngineCode::WriteError, r.error);
      char line[96];
      std::snprintf(line, sizeof line, "WriteFile Error, n=%zu/%zu, Try#:%d", r.count, rest.size(),
                    failures);
      EngineLog::instance().write(LogSource::Link, line);
      // The bytes a failed write did get out are not sent again, and the line settings are written
      // anew before the retry.
      rest = rest.subspan(r.count);
      if (!applyLineSettings())
        throw CDRIException(EngineCode::WriteError, errno ? errno : r.error);
      continue;
    }
    // A write that ends short without an error is not retried.
    if (r.count < rest.size()) throw CDRIException(EngineCode::WriteError, 0);
    rest = {};
  }
  if (!echo_) {
    // Without echoes to pace the line, wait twice the transmit time of what was written.
    const int64_t bits = int64_t{characterBits()} * static_cast<int64_t>(data.size());
    // For 8 bytes of 9 bits at 9600 baud this is 8 * 9 * 2000 / 9600 = 15 ms.
    sleep(milliseconds(ceilDiv(bits * 2000, std::max(lineRate_, 1))));
  }
}

void CMotorLink::checkEcho(std::string_view data) {
  if (!echo_) return;
  setTimeouts(-1);
  std::vector<uint8_t> echo(data.size());
  const tavlo::SerialIoResult r = requirePort().read(echo);
  if (!r.ok()) throw CDRIException(EngineCode::ReadError);
  // Line errors are checked before the count, so a disturbed echo is reported by its cause and not
  // as a missing one.
  raisePendingLineErrors();
  if (r.count < data.size()) throw CDRIException(EngineCode::NoEcho);
  if (!std::equal(echo.begin(), echo.end(), bytesOf(data).begin()))
    throw CDRIException(EngineCode::InvalidEcho);
}

void CMotorLink::sendFrame(int32_t address, std::string_view data, FrameKind kind) {
  if (address < -1 || address > 127) throw CDRIException(EngineCode::InvalidData);
  std::string frame;
  frame.reserve(kMaxFrame);
  if (address != -1) {
    frame += static_cast<char>(0x80 + address);
    // A frame to a motor other than the default marks the address as pending, so that the next
    // sendCommand with updateDefault addresses the default motor again. A frame without an address
    // byte leaves the mark as it is.
    addressPending_ = address != defaultMotor_;
  }
  if (kind == FrameKind::Text) data = data.substr(0, data.find('\0'));
  // An addressed command line has room for 255 - 1 - 1 = 253 characters; longer text is cut, and
  // the CR is still sent.
  const size_t room = kMaxFrame - frame.size() - (kind == FrameKind::Text ? 1 : 0);
  frame.append(data.substr(0, room));
  if (kind == FrameKind::Text) frame += '\r';
  write(frame);
}

std::string CMotorLink::sendFrame(int32_t address, std::string_view data, FrameKind kind,
                                  size_t replyMax, bool stopAtCr) {
  sendFrame(address, data, kind);
  return readReply(replyMax, stopAtCr);
}

void CMotorLink::sendCommand(std::string_view text, int32_t defaultAddress, bool updateDefault) {
  std::string line(text.substr(0, kMaxFrame));
  int32_t address = splitAddress(line);
  if (address == -1) address = defaultAddress;
  if (address < -1 || address > 127) throw CDRIException(EngineCode::InvalidData);
  // With default motor 1 and a frame just sent to 3 without updateDefault, the next "RP" with
  // address -1 goes out behind the byte 0x81, and later ones go without an address byte.
  if (updateDefault) {
    if (address != -1) defaultMotor_ = address;
    if (addressPending_) {
      address = defaultMotor_;
      addressPending_ = false;
    }
  }
  sendFrame(address, line, FrameKind::Text);
}

std::string CMotorLink::sendCommandGetReply(std::string_view text, int32_t defaultAddress,
                                            bool updateDefault) {
  sendCommand(text, defaultAddress, updateDefault);
  return readReply(256, true);
}

// --- Reading ---

void CMotorLink::raisePendingLineErrors() {
  if (const uint32_t mask = requirePort().takeLineErrors()) raiseLineError(mask);
}

std::optional<uint8_t> CMotorLink::readByte() {
  uint8_t byte = 0;
  const tavlo::SerialIoResult r = requirePort().read({&byte, 1});
  if (!r.ok()) throw CDRIException(EngineCode::ReadError);
  raisePendingLineErrors();
  if (r.count == 0) return std::nullopt;
  return byte;
}

std::string CMotorLink::readReply(size_t maxLength, bool stopAtCr) {
  // The time-out holds for each byte, so a slow reply can take up to maxLength times as long in
  // all. When one byte is late, the part already read is lost with the exception.
  setTimeouts(readTimeout_);
  std::string reply;
  // A reply that reaches maxLength ends without looking for its CR, which then stays in the queue
  // for the next read.
  while (reply.size() < maxLength) {
    const std::optional<uint8_t> byte = readByte();
    if (!byte) throw CDRIException(EngineCode::NoResponse);
    if (stopAtCr && *byte == '\r') break;
    reply += static_cast<char>(*byte);
  }
  return reply;
}

std::string CMotorLink::readExact(size_t count) {
  setTimeouts(0);
  std::string data(count, '\0');
  const tavlo::SerialIoResult r =
      requirePort().read({reinterpret_cast<uint8_t*>(data.data()), data.size()});
  if (!r.ok()) throw CDRIException(EngineCode::ReadError);
  raisePendingLineErrors();
  // The bytes that did arrive have been taken from the port and are not handed back.
  if (r.count < count) throw CDRIException(EngineCode::NoResponse);
  return data;
}

bool CMotorLink::pollLine() {
  setTimeouts(0);
  // New bytes are added behind those of earlier polls, so a line may arrive in pieces, such as
  // "EC" and then "HO" with the CR. Room is left at each call because a full buffer is reset
  // below.
  const std::span<uint8_t> room(lineBuffer_.data() + lineFill_, lineBuffer_.size() - lineFill_);
  const tavlo::SerialIoResult r = requirePort().read(room);
  if (!r.ok()) throw CDRIException(EngineCode::ReadError);
  raisePendingLineErrors();
  const auto end = room.begin() + static_cast<ptrdiff_t>(r.count);
  const auto cr = std::find(room.begin(), end, uint8_t{'\r'});
  if (cr != end) {
    // Bytes after the CR in the same read are dropped.
    polledLine_.assign(lineBuffer_.begin(),
                       lineBuffer_.begin() + (lineFill_ + (cr - room.begin())));
    lineFill_ = 0;
    return true;
  }
  lineFill_ += r.count;
  if (lineFill_ >= lineBuffer_.size()) lineFill_ = 0;  // a full buffer without CR is dropped
  return false;
}

size_t CMotorLink::bytesAvailable() {
  raisePendingLineErrors();
  return requirePort().bytesWaiting();
}

void CMotorLink::clearBuffer() {
  tavlo::SerialPort& port = requirePort();
  port.purge();
  // The result is dropped on purpose: errors of the discarded bytes must not surface in the next
  // exchange.
  port.takeLineErrors();
}

// --- Echo and the default motor ---

void CMotorLink::setEcho(bool on) {
  if (on && rs485_) throw CDRIException(EngineCode::InvalidData);
  if (!on) {
    // The mode is cleared first so that ECHO_OFF is not verified. What still comes back is given
    // 100 ms and then discarded.
    echo_ = false;
    sendCommand("ECHO_OFF", 0, false);
    sleep(milliseconds(100));
    clearBuffer();
    return;
  }
  echo_ = true;
  // Motors that had their echo off pass the frame on only once it has switched them on, so the
  // echo may take one attempt per motor.
  const int64_t attempts = int64_t{motorCount_} + 2;
  for (int64_t attempt = 1;; ++attempt) {
    try {
      sendCommand("ECHO", 0, false);
      break;
    } catch (const CDRIException& e) {
      if (e.code() != EngineCode::NoEcho || attempt >= attempts) throw;
    }
    sleep(milliseconds(100));
  }
  sleep(milliseconds(100));
}

void CMotorLink::setDefaultMotor(int32_t address) {
  if (address < -1 || address > 127) throw CDRIException(EngineCode::InvalidData);
  // The address is stored before anything is sent, so it stays selected even if the command fails.
  // -1 is accepted and means that no address byte is sent.
  defaultMotor_ = address;
  sendCommand(echo_ ? "ECHO" : "ECHO_OFF", address, true);
}

int32_t CMotorLink::characterBits() const {
  return 1 + dataBits_ + stopBits_ + (parity_ != dri_none ? 1 : 0);
}

int32_t CMotorLink::charDelay() const {
  // At 9 bits and 9600 baud, 13500 / 9600 = 1.4 is rounded up to 2 ms.
  return static_cast<int32_t>(ceilDiv(int64_t{characterBits()} * 1500, std::max(lineRate_, 1)));
}

void CMotorLink::raiseLineError(uint32_t mask) {
  using namespace tavlo::SerialLineError;
  // Framing comes first when several errors are present, which matters to establishChain, as it
  // takes that code for a wrong rate.
  if (mask & Framing) throw CDRIException(EngineCode::FramingError);
  if (mask & Parity) throw CDRIException(EngineCode::ParityError);
  if (mask & Overrun) throw CDRIException(EngineCode::CharacterOverrun);
  if (mask & Break) throw CDRIException(EngineCode::BreakCondition);
  if (mask & InputOverflow) throw CDRIException(EngineCode::InputOverflow);
  if (mask & IoError) throw CDRIException(EngineCode::IoError);
  if (mask & OutputFull) throw CDRIException(EngineCode::OutputOverflow);
  throw CDRIException(EngineCode::UnknownCommError);
}

// "12RP" gives 12 and leaves "RP"; "RP" gives -1 and stays unchanged. Digits count only at the
// very start, so a leading space means no address.
int32_t CMotorLink::splitAddress(std::string& text) {
  const size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != std::string::npos) text.resize(lineEnd);
  size_t digits = 0;
  int32_t address = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    address = address * 10 + (text[digits] - '0');
    // An address byte holds 0..127; reading stops before the number could overflow.
    if (address > 127) throw CDRIException(EngineCode::InvalidData);
    ++digits;
  }
  if (digits == 0) return -1;
  text.erase(0, digits);
  return address;
}

}  // namespace dri
