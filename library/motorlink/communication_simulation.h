// CommunicationSimulation: the chain link of virtual mode. It opens no port and talks to no
// motor: it reports the configured number of simulated motors ("softwareMotors"), keeps a queue
// of reply lines, and interprets the command lines that the motor terminal and the developer
// script object write by calling the simulated motors through the motor interface, so a typed
// command moves, stops, resets or queries a motor and its reply reads back as on a real chain.
// It still carries the engine host, whose path interface samples paths with no port open.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/motorlink/icommunication.h"

namespace korrin {

class IMotor;

class CommunicationSimulation final : public ICommunication {
 public:
  // The engine's write time-outs; nothing is ever written through them.
  static constexpr int32_t kTxTimeoutConst = 20;
  static constexpr int32_t kTxTimeoutMul = 2;

  // Over a host the engine factory makes, or over the one a test hands in.
  explicit CommunicationSimulation(std::shared_ptr<dri::IDRIComm> host = nullptr);
  // Logs its end and releases the engine host; never throws.
  ~CommunicationSimulation() override;
  CommunicationSimulation(const CommunicationSimulation&) = delete;
  CommunicationSimulation& operator=(const CommunicationSimulation&) = delete;

  std::shared_ptr<dri::IDRIComm> getObject() override { return host_; }
  // The configured "softwareMotors" as a 16-bit number, whatever maxMotors asks for; a value
  // that is no such number fails with NO_MOTORS_DETECTED.
  int16_t initMotors(int32_t maxMotors) override;
  void forceUpload(int32_t, const std::string&) override {}
  void download(int32_t, const std::string&) override {}
  // Stores the name and the rate and empties the reply queue.
  void OpenPort(const std::string& portName, int32_t baudRate) override;
  void setBaudRate(int32_t rate) override;
  int32_t baudRate() override { return baudRate_; }
  void ClosePort() override {}
  void clearBuffer() override {
    replies_.clear();
    nextReply_ = 0;
  }
  // Interprets one command line ("2P=4000": one digit for the motor, 0 for every motor, then
  // the command) and queues the replies; a failure inside the command reaches the caller.
  void WriteCommand(const std::string& command) override;
  // The oldest queued reply, or the empty text.
  std::string ReadResponse() override;
  // Empties the queue, writes the command and reads one reply (motor 1's for "0…").
  std::string getResponseOf(const std::string& command) override;
  std::string portName() override { return portName_; }
  std::shared_ptr<dri::IDRIMotor> getMotor(int32_t) override { return nullptr; }

  // The replies not read yet, oldest first.
  std::span<const std::string> replies() const {
    return std::span<const std::string>(replies_).subspan(nextReply_);
  }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // WriteCommand; when reply is given and a single motor's reply would be the only one queued,
  // it goes there instead of the queue and the result is true.
  bool runCommand(const std::string& command, std::string* reply);
  // Runs one command on the motor at that position of the slides' motor list; its reply or "".
  std::string interpretCommand(int16_t motorIndex, std::string_view command);
  // The motor at that position of the slides' motor list; a missing position fails as the list
  // does. The motor found last is kept with the list item it came from, so that the commands
  // of a terminal or a script to one motor skip the type check of the item.
  std::shared_ptr<IMotor> chainMotor(int16_t position);

  std::shared_ptr<dri::IDRIComm> host_;
  // The queue: read from nextReply_ on; emptied in place, so that a query per command (a
  // terminal, a script polling a position) reuses its storage instead of allocating.
  std::vector<std::string> replies_;
  size_t nextReply_ = 0;
  int32_t baudRate_ = 0;
  std::string portName_;
  // The motor found last: the address of its list item's object and its motor interface, valid
  // while lastMotor_ has not expired (until then no other object can sit at that address).
  const tavlo::Dispatch* lastItemObject_ = nullptr;
  IMotor* lastMotorInterface_ = nullptr;
  std::weak_ptr<IMotor> lastMotor_;
};

}  // namespace korrin
