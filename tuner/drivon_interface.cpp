// The motor protocol of the tuner.
#include "tuner/drivon_interface.h"

#include <algorithm>
#include <cstdio>

#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/serial_exception.h"

namespace tuner {
namespace {

// Speaks the motors' line protocol over a serial byte layer, with each command built on the same
// sequence: empty the transmit queue, discard old input, write one CR-ended frame. Replies are
// read as lines afterwards, so a caller must take a command's reply before sending the next one,
// which would discard it. The echo flag is shared state: while it is set, the gain methods drop
// one line per command before reading a reply. A line found endless is remembered too, and
// shortens later drains.
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// Address 0 gives 0x80 and address 3 gives 0x83.
uint8_t addressByte(int32_t address) {
  return static_cast<uint8_t>((0x80 + address) & 0xFF);
}

}  // namespace

void CDrivonInterface::waitForTransmitQueue() {
  const int64_t start = clock().now();
  while (BytesToWrite() > 0) {
    if (clock().now() - start > limits_.transmitMs) throw CSerialException(1);
    clock().sleep(1);
  }
}

// The queue goes first: echoes of bytes still waiting to be sent would otherwise arrive after the
// drain.
void CDrivonInterface::WaitIdle() {
  waitForTransmitQueue();
  Drain();
}

void CDrivonInterface::EndlessAnswer() {
  endless_ = true;
  throw EndlessAnswerError();
}

void CDrivonInterface::Drain() {
  // A line found talking without end is only purged: waiting for a silence that does not come
  // would hold up the best-effort steps that follow the error (a run's motor put back).
  if (endless_) {
    PurgeInput();
    return;
  }
  const int64_t start = clock().now();
  int64_t since = start;
  for (;;) {
    if (BytesToRead() > 0) {
      // Input restarts the silence but not the overall start, so a line that keeps sending with
      // short gaps still runs into the answer deadline.
      since = clock().now();
      PurgeInput();
    }
    const int64_t now = clock().now();
    const int64_t silent = now - since;
    if (silent > limits_.drainSilenceMs) return;
    if (now - start > limits_.answerDeadlineMs) EndlessAnswer();
    // One more than the smaller remainder, because both tests above need their limit exceeded:
    // with a silence limit of 20 ms and 5 ms already silent, 16 ms brings it to 21.
    device_.waitForInput(
        std::min(limits_.drainSilenceMs - silent, limits_.answerDeadlineMs - (now - start)) + 1);
  }
}

int64_t CDrivonInterface::ReadLine(std::string& text) {
  text.clear();
  const int64_t start = clock().now();
  uint8_t byte = ReadByte(limits_.byteMs);
  const int64_t first = clock().now();
  while (byte != kCr && byte != kLf) {
    // The byte limit alone would not end a line whose bytes keep coming, hence the bounds on
    // length and total time.
    if (text.size() >= limits_.maxLineBytes || clock().now() - start > limits_.answerDeadlineMs)
      EndlessAnswer();
    text += static_cast<char>(byte);
    byte = ReadByte(limits_.byteMs);
  }
  return first;
}

void CDrivonInterface::SendCommand(int32_t address, std::string_view text) {
  waitForTransmitQueue();
  // Leftover input would otherwise be read as the answer to this command.
  Drain();
  std::string frame;
  frame.reserve(text.size() + 2);
  frame += static_cast<char>(addressByte(address));
  frame += text;
  frame += static_cast<char>(kCr);
  WriteBytes(frame);
}

void CDrivonInterface::SendText(std::string_view text) {
  waitForTransmitQueue();
  Drain();
  std::string frame(text);
  frame += static_cast<char>(kCr);
  WriteBytes(frame);
}

void CDrivonInterface::SelectAddress(int32_t address) {
  WriteByte(addressByte(address));
}

bool CDrivonInterface::Probe() {
  try {
    waitForTransmitQueue();
    Drain();
    WriteByteEcho(kCr);
    return true;
  } catch (const CSerialException&) {
    return false;
  }
}

void CDrivonInterface::WakeChain(int32_t maxMotors) {
  WaitIdle();
  for (int32_t round = 0; round < maxMotors; ++round) {
    if (Probe()) break;
    SendCommand(0, "WAKE");
    SendCommand(0, "ECHO");
    SendCommand(0, "END");
  }
  // Sent even when no round found an echo; the caller is not told of that.
  SendCommand(0, "WAKE");
  SendCommand(0, "END");
}

// Each pass addresses one motor, takes its report and puts it to sleep, until the probe comes back
// through the whole chain. With two motors the probe fails after the first pass and succeeds after
// the second, so 2 is returned.
int32_t CDrivonInterface::InitDaisyChain(std::vector<std::string>& replies, int32_t maxMotors) {
  WaitIdle();
  WakeChain(maxMotors);
  SendCommand(0, "SADDR0");
  replies.clear();
  SendCommand(0, "ECHO_OFF");
  clock().sleep(100);

  int32_t n = 0;
  // A chain that echoes even now has no motor that obeys: there is nothing to address.
  if (!Probe()) {
    do {
      ++n;
      if (n > maxMotors) throw CSerialException(3);
      char saddr[24];
      std::snprintf(saddr, sizeof saddr, "SADDR%d", n);
      SendCommand(0, saddr);
      WaitIdle();
      // Echo on motor after motor, until the whole chain passes the probe on.
      for (int32_t i = 0; i < maxMotors; ++i) {
        if (Probe()) {
          echo_ = true;
          break;
        }
        SendCommand(0, "ECHO");
      }
      SendCommand(n, "RSP");
      std::string line;
      ReadLine(line);
      // A line containing RSP is the command's own echo, and the report is the line after it.
      if (line.find("RSP") != std::string::npos) ReadLine(line);
      replies.push_back(line);
      // The motor sleeps, passing everything on; the next one is the first to hear ECHO_OFF.
      SendCommand(n, "SLEEP");
      SendCommand(0, "ECHO_OFF");
      clock().sleep(100);
    } while (!Probe());
  }
  WakeChain(maxMotors);
  motorCount_ = n;
  return n;
}

void CDrivonInterface::readEcho() {
  if (!echo_) return;
  std::string dropped;
  ReadLine(dropped);
}

void CDrivonInterface::sendReadingEcho(std::string_view text) {
  SendCommand(address_, text);
  readEcho();
}

void CDrivonInterface::SetVariable(std::string_view name, std::string_view value) {
  std::string text(name);
  text += '=';
  text += value;
  sendReadingEcho(text);
}

std::string CDrivonInterface::GetValue(std::string_view name) {
  std::string saved;
  sendReadingEcho("Ra");
  ReadLine(saved);
  sendReadingEcho("a=" + std::string(name));
  std::string result;
  sendReadingEcho("Ra");
  ReadLine(result);
  // Restored only after the result is read, since this overwrites it in a.
  sendReadingEcho("a=" + saved);
  return result;
}

std::string CDrivonInterface::GetKS() {
  std::string saved;
  sendReadingEcho("Ra");
  ReadLine(saved);
  // A motor that ignores a=KS leaves this 0 behind, which leads to the direct question below; a KS
  // that really is 0 is merely asked twice.
  sendReadingEcho("a=0");
  sendReadingEcho("a=KS");
  std::string result;
  sendReadingEcho("Ra");
  ReadLine(result);
  // Some motors do not copy KS into a: ask it directly.
  if (result == "0") {
    sendReadingEcho("RKS");
    ReadLine(result);
  }
  sendReadingEcho("a=" + saved);
  return result;
}

void CDrivonInterface::ReadAllGains(GainTexts& gains) {
  gains.clear();
  // A failed probe leaves the flag as it was.
  if (Probe()) echo_ = true;
  for (const char* name : {"KA", "KV", "KD"})
    gains[name] = GetValue(name);
  gains["KS"] = GetKS();
  for (const char* name : {"KI", "KL", "KP", "KG"})
    gains[name] = GetValue(name);
}

void CDrivonInterface::WriteAllGains(const GainTexts& gains) {
  if (Probe()) echo_ = true;
  GetValue("KA");
  for (const char* name : {"KA", "KV", "KD", "KS", "KI", "KL", "KP", "KG"}) {
    const auto found = gains.find(name);
    sendReadingEcho(std::string(name) + "=" + (found == gains.end() ? "" : found->second));
  }
  WaitIdle();
  // Its echo is not read here; the drain before the next command discards it.
  SendCommand(address_, "F");
  clock().sleep(50);
}

}  // namespace tuner
