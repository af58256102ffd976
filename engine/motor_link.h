// The serial link of one host object, the engine's only path to the motors: the port with the
// chain's line settings and the chain protocol over it. Command lines go out as addressed frames
// in echo-verified chunks of 8 bytes; the link finds the baud rate the chain answers at, gives the
// motors their addresses in chain order and switches rates. Every failure is a CDRIException.
//
// Used from one thread at a time; every exchange blocks its caller for its length.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/download_notification.h"
#include "engine/enum_parity.h"
#include "platform/serial_port.h"

namespace dri {

// The settings key the link reads when it is made.
inline constexpr const char* kLinkSettingsKey = "SOFTWARE\\Marrek\\DRIEngine\\IDRIComm";

// How sendFrame treats its data: a command line (text up to NUL, then CR) or raw bytes.
enum class FrameKind { Text, Raw };

class CMotorLink {
 public:
  // Opens a port by name; null with the system error number when refused.
  using PortOpener =
      std::function<std::unique_ptr<tavlo::SerialPort>(const std::string& portName, int& error)>;
  using Sleeper = std::function<void(std::chrono::milliseconds)>;

  static constexpr size_t kMaxFrame = 255;
  static constexpr size_t kChunk = 8;
  static constexpr size_t kLineBufferSize = 256;
  static constexpr size_t kQueueSize = 500;

  // Sets the defaults, reads the settings (kLinkSettingsKey) and logs the creation line. Without
  // an opener ports are opened as POSIX serial ports; without a sleeper the thread sleeps.
  explicit CMotorLink(PortOpener opener = {}, Sleeper sleeper = {});
  // Closes the port; nothing is sent to the motors.
  ~CMotorLink();
  CMotorLink(const CMotorLink&) = delete;
  CMotorLink& operator=(const CMotorLink&) = delete;

  // --- Port ---
  // (Re)opens the named port with the link's settings: code 2 when it cannot be opened or its
  // line settings are refused (port closed), code 3 when its time-outs are refused (port open).
  void open();
  void close();
  bool isOpen() const { return port_ != nullptr; }
  // The port's system handle, -1 when closed.
  intptr_t portHandle() const;
  // Writes the line settings into the open port; false on any refusal.
  bool applyLineSettings();
  // Read mode t: a positive number of ms, 0 (what has arrived) or -1 (the echo time-outs); the
  // write time-outs from TxTimeoutMul and TxTimeoutConst. Code 3 when refused.
  void setTimeouts(int32_t readMode);

  // --- Chain ---
  // Closed port: only stores the rate. Open: switches the motors (BAUD, or OCHN with a motor
  // channel), reopens the port at the rate and selects the default motor again.
  void changeBaudRate(int32_t rate);
  void initRS485(int32_t motorCount, int32_t motorChannel);
  // Finds the rate the chain answers at and brings it to the chain rate; code 4 when none does.
  void establishChain();
  // Gives the motors the addresses 1..N in chain order and sets the motor count; code 4.
  void addressMotorChain();

  // --- Frames ---
  // Chunks of at most 8 bytes, each written and then compared with its echo.
  void write(std::string_view data);
  // One write with retries (TxMaxRetry) and, with echo off, pacing; code 18.
  void writeRaw(std::string_view data);
  // With echo on, reads the echo of data and compares it: codes 6, 7, 17, 9-16.
  void checkEcho(std::string_view data);
  // One frame: the address byte 0x80 + address unless address is -1, then the text and CR or
  // the raw bytes, cut so the frame holds at most 255 bytes. Code 19 for an address outside
  // -1..127.
  void sendFrame(int32_t address, std::string_view data, FrameKind kind);
  // The same, then readReply(replyMax, stopAtCr).
  std::string sendFrame(int32_t address, std::string_view data, FrameKind kind, size_t replyMax,
                        bool stopAtCr);
  // An addressed command line: a leading motor number addresses it, else defaultAddress (-1:
  // none); with updateDefault the number becomes the default motor, and a pending address sends
  // the default motor's address byte once.
  void sendCommand(std::string_view text, int32_t defaultAddress, bool updateDefault);
  // sendCommand, then a reply line of at most 256 characters up to CR.
  std::string sendCommandGetReply(std::string_view text, int32_t defaultAddress,
                                  bool updateDefault);

  // --- Reading ---
  // Bytes one at a time, each within the read time-out: code 5 when one does not come. With
  // stopAtCr a CR ends the reply and is not kept.
  std::string readReply(size_t maxLength, bool stopAtCr);
  // One byte within the current time-outs, or none; code 17, line errors.
  std::optional<uint8_t> readByte();
  // Exactly count bytes that have already arrived; code 5 when fewer have.
  std::string readExact(size_t count);
  // Assembles a line from what has arrived, without waiting: true when a CR completed one,
  // which polledLine() then holds.
  bool pollLine();
  const std::string& polledLine() const { return polledLine_; }
  size_t bytesAvailable();
  // Discards both queues and the line errors; code 8 when the port is closed.
  void clearBuffer();

  // --- Echo and the default motor ---
  // Switches the chain's echo; code 19 for on in RS-485 mode.
  void setEcho(bool on);
  // Selects the default motor and leaves it in the link's echo mode.
  void setDefaultMotor(int32_t address);

  // One and a half character times in ms.
  int32_t charDelay() const;
  // Throws the code of the first line error present: framing 12, parity 11, overrun 9, break 13,
  // input overflow 10, I/O 14, output full 15, any other 16.
  [[noreturn]] static void raiseLineError(uint32_t mask);
  // Cuts the text at its first CR or LF and takes a leading motor number off it: the number, or
  // -1 without one. Code 19 for a number above 127.
  static int32_t splitAddress(std::string& text);

  // --- Program transfer ---
  // The largest program a motor holds (its program memory is addressed with 16 bits; header
  // and label table included, no program comes near this); an upload beyond it fails with 5.
  static constexpr size_t kMaxProgramSize = 0x20000;

  // Keeps the download progress callback; an empty one means none.
  void setNotification(DownloadNotification notification) {
    notification_ = std::move(notification);
  }
  // Downloads a compiled program file into a motor (0: every addressed motor) after testing its
  // program memory; a failed download leaves the empty program. Codes 31, 34, 36 and the link's.
  void download(int32_t motor, const std::string& fileName);
  // Reads a motor's program into a file, LF written as CR LF. Codes 35, 36, 5 and the link's.
  void upload(int32_t motor, const std::string& fileName, bool acceptFailedChecksum);
  // Whether the motor has program memory: its RCKS report, else a probe program that answers.
  bool testEeprom(int32_t motor);
  void downloadEmptyProgram(int32_t motor);
  // Selects the target motors and starts loading.
  void beginLoad(int32_t motor);
  // Sends a program with the end bytes and the progress notifications.
  void sendProgram(int32_t motor, std::string_view program);
  // Wakes all motors after a load.
  void endLoad();
  // The wait for an RCKS report in ms (setting "RcksTimeout", default 8000).
  int32_t rcksTimeout() const { return rcksTimeout_; }
  void setRcksTimeout(int32_t ms) { rcksTimeout_ = ms; }

  // --- State and settings ---
  const std::string& portName() const { return portName_; }
  void setPortName(std::string name) { portName_ = std::move(name); }
  int32_t lineRate() const { return lineRate_; }
  int32_t chainRate() const { return chainRate_; }
  uint8_t parity() const { return parity_; }
  void setParity(uint8_t parity) { parity_ = parity; }
  uint8_t dataBits() const { return dataBits_; }
  uint8_t stopBits() const { return stopBits_; }
  bool echoMode() const { return echo_; }
  int32_t defaultMotor() const { return defaultMotor_; }
  bool addressPending() const { return addressPending_; }
  int32_t readTimeout() const { return readTimeout_; }
  void setReadTimeout(int32_t ms) { readTimeout_ = ms; }
  int32_t motorCount() const { return motorCount_; }
  int32_t maxMotors() const { return maxMotors_; }
  // The highest address the chain search tries: 1..127 (the addresses a frame can carry), else
  // code 19, since every one costs a probe.
  void setMaxMotors(int32_t count);
  static constexpr int32_t kMaxAddress = 127;
  int32_t motorChannel() const { return motorChannel_; }
  bool isRS485() const { return rs485_; }
  void setRS485(bool on) { rs485_ = on; }
  int32_t txMaxRetry() const { return txMaxRetry_; }
  void setTxMaxRetry(int32_t n) { txMaxRetry_ = n; }
  int32_t txTimeoutMul() const { return txTimeoutMul_; }
  void setTxTimeoutMul(int32_t ms) { txTimeoutMul_ = ms; }
  int32_t txTimeoutConst() const { return txTimeoutConst_; }
  void setTxTimeoutConst(int32_t ms) { txTimeoutConst_ = ms; }
  int32_t echoTimeoutMul() const { return echoTimeoutMul_; }
  void setEchoTimeoutMul(int32_t ms) { echoTimeoutMul_ = ms; }
  int32_t echoTimeoutConst() const { return echoTimeoutConst_; }
  void setEchoTimeoutConst(int32_t ms) { echoTimeoutConst_ = ms; }

  // Bits of one character on the line: start, data, stop bits code and parity (9 by default).
  int32_t characterBits() const;
  void sleep(std::chrono::milliseconds duration) const { sleeper_(duration); }

 private:
  void readSettings();
  tavlo::SerialPort& requirePort();
  void raisePendingLineErrors();
  void attemptChainAtLineRate(int64_t finalEchoWaitMs);
  int64_t echoMultiplierMs() const;
  std::string rcksExchange(int32_t motor);
  bool notify(DownloadProgress stage, int32_t value);

  PortOpener opener_;
  Sleeper sleeper_;
  std::unique_ptr<tavlo::SerialPort> port_;

  std::string portName_ = "Com1";
  int32_t lineRate_ = 9600;
  int32_t chainRate_ = 9600;
  uint8_t parity_ = dri_none;
  uint8_t dataBits_ = 8;
  uint8_t stopBits_ = 0;
  bool echo_ = true;
  int32_t defaultMotor_ = 1;
  bool addressPending_ = true;
  int32_t readTimeout_ = 400;
  std::array<uint8_t, kLineBufferSize> lineBuffer_{};
  size_t lineFill_ = 0;
  std::string polledLine_;
  int32_t motorCount_ = 10;
  int32_t maxMotors_ = 10;
  int32_t motorChannel_ = 0;
  bool rs485_ = false;
  int32_t txMaxRetry_ = 1;
  int32_t txTimeoutMul_ = -1;
  int32_t txTimeoutConst_ = -1;
  int32_t echoTimeoutMul_ = -1;
  int32_t echoTimeoutConst_ = 100;
  int32_t rcksTimeout_ = 8000;
  DownloadNotification notification_;
};

}  // namespace dri
