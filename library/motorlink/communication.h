// Communication: the library's link to the real motor chain through the engine's host object.
// It opens the port with the library's transmit settings, addresses the chain, sends command
// lines and reads replies, keeps the developer's command log, and raises the library's errors
// for the failures of opening, addressing, re-timing and closing the port.
#pragma once

#include <memory>
#include <string>

#include "library/motorlink/icommunication.h"

namespace korrin {

class Communication final : public ICommunication {
 public:
  // Transmit settings applied at every opening of the port.
  static constexpr int32_t kTxMaxRetry = 105;
  static constexpr int32_t kTxTimeoutConst = 550;
  static constexpr int32_t kTxTimeoutMul = 150;
  // The engine log's sources (link, coordinated motion, path generator, compiler, one-motor
  // object) and "append to the file", set for the developer role.
  static constexpr int32_t kDeveloperLogFlags = 0x1001F;

  // Over a host the engine factory makes, or over the one a test hands in. The developer role
  // sends the engine's log to "mlogs.txt" in the logs folder, its turned-over files kept to
  // turnedOverLogsLimit().
  explicit Communication(std::shared_ptr<dri::IDRIComm> host = nullptr);
  // Closes the port; a failure to close is logged, never thrown.
  ~Communication() override;
  Communication(const Communication&) = delete;
  Communication& operator=(const Communication&) = delete;

  std::shared_ptr<dri::IDRIComm> getObject() override { return host_; }
  int16_t initMotors(int32_t maxMotors) override;
  void forceUpload(int32_t Index, const std::string& fileName) override;
  void download(int32_t Index, const std::string& fileName) override;
  void OpenPort(const std::string& portName, int32_t baudRate) override;
  void setBaudRate(int32_t rate) override;
  int32_t baudRate() override;
  void ClosePort() override;
  void clearBuffer() override;
  void WriteCommand(const std::string& command) override;
  std::string ReadResponse() override;
  std::string getResponseOf(const std::string& command) override;
  std::string portName() override;
  std::shared_ptr<dri::IDRIMotor> getMotor(int32_t Index) override;

  const tavlo::ClassInfo& classInfo() const override;

  // While a coordinated motion streams through host mode, the link refuses every command line
  // (and every rate change, addressing and program transfer) except the stops of a motor or of
  // all motors, with MOTION_INTERRUPTED (8) naming the command, and sends nothing: a reply
  // read by anyone else would mix into host mode's status polling. The driver sets it.
  void setCoordinatedMotionStreaming(bool streaming) { streaming_ = streaming; }
  bool coordinatedMotionStreaming() const { return streaming_; }

 private:
  // Refuses the command while a coordinated motion streams, purges the buffers and logs the
  // line unless it is a status poll.
  void beforeCommand(const std::string& command);
  void refuseWhileStreaming(const std::string& what) const;

  std::shared_ptr<dri::IDRIComm> host_;
  bool streaming_ = false;
};

}  // namespace korrin
