// The motor protocol of the tuner's link, over CSerialCom: framed commands with the address byte,
// reply lines, the probe that tells whether the chain echoes, waking and addressing the daisy
// chain with one report line per motor, and reading and writing gains through the motor's user
// variable a. Every operation blocks until it ends; every failure is a CSerialException, but for a
// line that talks without end (EndlessAnswerError).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tuner/serial_com.h"

namespace tuner {

// The serial link of the motors; it adds nothing of its own to the byte layer.
class CDrivon : public CSerialCom {
 public:
  using CSerialCom::CSerialCom;
};

// Gains by name ("KP", "KI", "KD", "KL", "KS", "KV", "KA", "KG"), as the motor prints them.
using GainTexts = std::map<std::string, std::string>;

class CDrivonInterface : public CDrivon {
 public:
  using CDrivon::CDrivon;

  // The address of addressed commands (0: all motors).
  void SetAddress(int32_t address) { address_ = address; }
  int32_t address() const { return address_; }
  // On: the chain echoes what is sent, so each command's echo comes as one line before any reply.
  void SetEcho(bool on) { echo_ = on; }
  bool echo() const { return echo_; }
  // The motors found by the last daisy-chain initialization.
  int32_t motorCount() const { return motorCount_; }

  // Waits until the transmit queue is empty (code 1 after more than the transmit limit), then
  // drains the line.
  void WaitIdle();
  // Discards what arrives until the line has been silent for more than the drain limit; lasts at
  // least that long. A line that finds no such silence within the answer deadline fails with
  // EndlessAnswerError; after that, a drain of this link only discards what has arrived.
  void Drain();
  // Reads a line up to CR or LF (not kept), each byte within the byte limit (code 1); returns the
  // clock at the first byte. A line longer than the line limit, or one that takes longer than the
  // answer deadline, fails with EndlessAnswerError.
  int64_t ReadLine(std::string& text);
  // Marks the line as talking without end and raises EndlessAnswerError.
  [[noreturn]] void EndlessAnswer();
  // Waits for the transmit queue, drains, then writes the address byte 0x80 + address, the text
  // and CR. Nothing is checked against its echo.
  void SendCommand(int32_t address, std::string_view text);
  // The same without the address byte: the motors obey the address byte they heard last.
  void SendText(std::string_view text);
  // Writes the address byte 0x80 + address alone.
  void SelectAddress(int32_t address);
  // True when a lone CR sent without address byte comes back unchanged within the echo limit;
  // never raises.
  bool Probe();
  // Wakes the chain until it echoes, at most maxMotors rounds.
  void WakeChain(int32_t maxMotors);
  // Gives the motors the addresses 1..n in chain order, with one report line per motor in
  // replies; returns n (code 3 when more than maxMotors addresses would be needed).
  int32_t InitDaisyChain(std::vector<std::string>& replies, int32_t maxMotors);
  // Sends name=value to the current address.
  void SetVariable(std::string_view name, std::string_view value);
  // The value of a motor expression, read through the variable a, which keeps its value.
  std::string GetValue(std::string_view name);
  // The gain KS, read through a (and asked directly when a reads exactly "0").
  std::string GetKS();
  // The eight gains, in the order KA, KV, KD, KS, KI, KL, KP, KG.
  void ReadAllGains(GainTexts& gains);
  // Sends the eight gains (after one reading of KA, so a silent motor stops the write before any
  // gain changes) and makes the motor use them.
  void WriteAllGains(const GainTexts& gains);

 private:
  void waitForTransmitQueue();
  // In echo mode, reads one line and drops it.
  void readEcho();
  // Sends to the current address and reads the echo.
  void sendReadingEcho(std::string_view text);

  int32_t address_ = 0;
  int32_t motorCount_ = 0;
  bool echo_ = false;
  bool endless_ = false;
};

}  // namespace tuner
