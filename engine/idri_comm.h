// IDRIComm: the serial link and chain protocol of a host object. Each member checks its
// arguments and the port, runs one operation of the link and turns any failure into a
// tavlo::AutomationError whose help context carries motor << 16 | engine code: 8 when the port is
// closed, 19 for bad arguments, and the link's codes. Plain getters and setters cannot fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/download_notification.h"
#include "engine/enum_parity.h"
#include "engine/idri_motor.h"
#include "engine/nullable_text.h"

namespace dri {

class IDRIComm {
 public:
  virtual ~IDRIComm() = default;

  // Keeps the name (also when opening fails) and opens the port: "COMn" or a device path. Null:
  // 19; codes 2, 3.
  virtual void openPort(NullableText portName) = 0;
  // Closes the port; nothing is sent to the motors.
  virtual void closePort() = 0;
  // The port's system handle; all bits set (-1) when closed.
  virtual intptr_t portHandle() = 0;
  virtual void clearBuffer() = 0;
  virtual int32_t bytesAvailable() = 0;
  // The first 255 characters with CR and without address byte (after the default motor's
  // address frame when another motor was addressed last). Null sends nothing.
  virtual void writeCommand(NullableText command) = 0;
  // As writeCommand without CR; 256 characters or more: 19.
  virtual void writeString(NullableText data) = 0;
  // A reply line of at most 255 characters up to CR, within the read time-out.
  virtual std::string readResponse() = 0;
  // noOfBytes (0..255, else 19) bytes that have already arrived.
  virtual std::string readString(int32_t noOfBytes) = 0;
  virtual void establishChain() = 0;
  // Addresses the motors in chain order; returns their count.
  virtual int32_t addressMotorChain() = 0;
  virtual void wait(int32_t milliseconds) = 0;
  virtual int32_t defaultMotor() = 0;
  // Sends "ECHO" or "ECHO_OFF" to the motor.
  virtual void setDefaultMotor(int32_t address) = 0;
  virtual bool echo() = 0;
  virtual void setEcho(bool on) = 0;
  virtual enum_parity parity() = 0;
  // Applies from the next opening of the port.
  virtual void setParity(enum_parity parity) = 0;
  virtual int32_t baudRate() = 0;
  // Closed port: stored; open: the motors are switched and the port reopened.
  virtual void setBaudRate(int32_t rate) = 0;
  // The read time-out in ms (default 400).
  virtual int32_t timeout() = 0;
  virtual void setTimeout(int32_t milliseconds) = 0;
  virtual int32_t charDelay() = 0;
  // Accepted and ignored.
  virtual void setCharDelay(int32_t milliseconds) = 0;
  virtual std::string portName() = 0;
  // A command line (a leading motor number addresses it and becomes the default motor) and its
  // reply line of at most 256 characters. Null: 19.
  virtual std::string getResponseOf(NullableText command) = 0;
  // A new motor object for 0 (all motors) .. the motor count, else 19.
  virtual std::shared_ptr<IDRIMotor> getMotor(int32_t address) = 0;
  virtual int32_t maxMotors() = 0;
  virtual void setMaxMotors(int32_t count) = 0;
  // Downloads a compiled program into a motor (0: every addressed motor).
  virtual void download(int32_t motor, NullableText fileName) = 0;
  // Uploads a motor's program (1 .. the motor count) into a file; a failed checksum is refused.
  virtual void upload(int32_t motor, NullableText fileName) = 0;
  virtual void forceUpload(int32_t motor, NullableText fileName) = 0;
  virtual int32_t isRS485() = 0;
  // On for exactly 1, off for any other value.
  virtual void setIsRS485(int32_t value) = 0;
  // Leaves the motor (1 .. the motor count) with the empty program; 36 without program memory.
  virtual void clearEEPROM(int32_t motor) = 0;
  // The download progress callback (in place of a window and message); empty for none.
  virtual void initializeNotification(DownloadNotification notification) = 0;
  // A command line without reply; a leading motor number addresses it and becomes the default.
  // Null sends nothing.
  virtual void writeCmd(NullableText command) = 0;
  virtual void initRS485(int32_t noOfMotors, int32_t motorChannel) = 0;
  virtual int32_t txMaxRetry() = 0;
  virtual void setTxMaxRetry(int32_t count) = 0;
  virtual int32_t txTimeoutMul() = 0;
  // With the port open the port's time-outs are set again (code 3); likewise for the three
  // setters below.
  virtual void setTxTimeoutMul(int32_t milliseconds) = 0;
  virtual int32_t txTimeoutConst() = 0;
  virtual void setTxTimeoutConst(int32_t milliseconds) = 0;
  // The process-wide engine log.
  virtual int32_t logFlags() = 0;
  virtual void setLogFlags(int32_t flags) = 0;
  virtual std::string logFileName() = 0;
  // Closes an open log file; the next logged line opens the new name.
  virtual void setLogFileName(std::string_view name) = 0;
  virtual int32_t echoTimeoutMul() = 0;
  virtual void setEchoTimeoutMul(int32_t milliseconds) = 0;
  virtual int32_t echoTimeoutConst() = 0;
  virtual void setEchoTimeoutConst(int32_t milliseconds) = 0;
};

}  // namespace dri
