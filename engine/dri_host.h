// DRIHost: the engine's object for one connection to a motor chain. It owns one serial link and
// offers it through IDRIComm, creates the host-mode engine behind IDRICMotion and the path
// generator behind IDRIPath on first use, and makes DRIMotor objects that share its link.
// Created by identifier as "DRIEngine.DRIHost".
#pragma once

#include <memory>

#include "engine/engine_factory.h"
#include "engine/host_mode_engine.h"
#include "engine/idri_cmotion.h"
#include "engine/idri_comm.h"
#include "engine/motor_link.h"
#include "engine/path_members.h"

namespace dri {

class DRIHost final : public EngineObject, public IDRIComm, public IDRICMotion, public PathMembers {
 public:
  // The opener and sleeper reach the link (tests script the port); defaults as for CMotorLink.
  explicit DRIHost(CMotorLink::PortOpener opener = {}, CMotorLink::Sleeper sleeper = {});
  // Closes the port; nothing is sent to the motors. Motor objects that outlive the host keep
  // the link, whose closed port fails their members with code 8.
  ~DRIHost() override;

  // --- IDRIComm ---
  void openPort(NullableText portName) override;
  void closePort() override;
  intptr_t portHandle() override;
  void clearBuffer() override;
  int32_t bytesAvailable() override;
  void writeCommand(NullableText command) override;
  void writeString(NullableText data) override;
  std::string readResponse() override;
  std::string readString(int32_t noOfBytes) override;
  void establishChain() override;
  int32_t addressMotorChain() override;
  void wait(int32_t milliseconds) override;
  int32_t defaultMotor() override;
  void setDefaultMotor(int32_t address) override;
  bool echo() override;
  void setEcho(bool on) override;
  enum_parity parity() override;
  void setParity(enum_parity parity) override;
  int32_t baudRate() override;
  void setBaudRate(int32_t rate) override;
  int32_t timeout() override;
  void setTimeout(int32_t milliseconds) override;
  int32_t charDelay() override;
  void setCharDelay(int32_t milliseconds) override;
  std::string portName() override;
  std::string getResponseOf(NullableText command) override;
  std::shared_ptr<IDRIMotor> getMotor(int32_t address) override;
  int32_t maxMotors() override;
  void setMaxMotors(int32_t count) override;
  void download(int32_t motor, NullableText fileName) override;
  void upload(int32_t motor, NullableText fileName) override;
  void forceUpload(int32_t motor, NullableText fileName) override;
  int32_t isRS485() override;
  void setIsRS485(int32_t value) override;
  void clearEEPROM(int32_t motor) override;
  void initializeNotification(DownloadNotification notification) override;
  void writeCmd(NullableText command) override;
  void initRS485(int32_t noOfMotors, int32_t motorChannel) override;
  int32_t txMaxRetry() override;
  void setTxMaxRetry(int32_t count) override;
  int32_t txTimeoutMul() override;
  void setTxTimeoutMul(int32_t milliseconds) override;
  int32_t txTimeoutConst() override;
  void setTxTimeoutConst(int32_t milliseconds) override;
  int32_t logFlags() override;
  void setLogFlags(int32_t flags) override;
  std::string logFileName() override;
  void setLogFileName(std::string_view name) override;
  int32_t echoTimeoutMul() override;
  void setEchoTimeoutMul(int32_t milliseconds) override;
  int32_t echoTimeoutConst() override;
  void setEchoTimeoutConst(int32_t milliseconds) override;

  // --- IDRICMotion ---
  void initialize(int32_t noOfMotors) override;
  void writePosition(int32_t motor, int32_t position) override;
  void writeClock(int32_t motor, int32_t clock) override;
  int32_t slotsNeeded(int32_t motor) override;
  int32_t currentClock(int32_t motor) override;
  int32_t checkStatus(int32_t motor) override;
  int32_t trajectorySlots() override;
  void setTrajectorySlots(int32_t slots) override;
  bool buffered() override;
  void setBuffered(bool on) override;
  double sampleRate(int32_t motor) override;
  int32_t pidFactor() override;
  void setPidFactor(int32_t factor) override;
  void endHostMode() override;
  void run() override;
  void syncMotors() override;

  // Whether an IDRICMotion member has created the host-mode engine yet.
  bool hasHostModeEngine() const { return hostMode_ != nullptr; }

 private:
  // Code 8 unless the port is open.
  void requireOpenPort() const;
  // The host-mode engine, created when missing.
  CHostModeEngine& hostMode();
  // The host-mode engine of an initialized trajectory; code 30 otherwise.
  CHostModeEngine& initializedHostMode();
  // Sends text unaddressed, after the default motor's address frame when another motor was
  // addressed last.
  void writeUnaddressed(std::string_view data, FrameKind kind);
  void checkMotorInRange(int32_t motor, int32_t lowest) const;
  // Stores a time-out setting and applies it to an open port.
  template <class Store>
  void setTimeoutSetting(Store&& store);

  std::shared_ptr<CMotorLink> link_;
  std::unique_ptr<CHostModeEngine> hostMode_;
};

}  // namespace dri
