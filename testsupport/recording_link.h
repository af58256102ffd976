// A motor link without a chain, for tests about what a motor object does with its records
// rather than on the wire: it keeps every command line and answers queries from a table
// (unknown queries get "0"). It never opens a port.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/motorlink/icommunication.h"
#include "platform/member_table.h"

namespace tavlo::testing {

class RecordingLink final : public korrin::ICommunication {
 public:
  std::vector<std::string> lines;
  // Replies by whole command line ("1RP").
  std::map<std::string, std::string> replies;
  // What addressing the chain finds, and the engine host handed out as the link's object.
  int16_t motorCount = 0;
  std::shared_ptr<dri::IDRIComm> host;

  std::shared_ptr<dri::IDRIComm> getObject() override { return host; }
  int16_t initMotors(int32_t) override { return motorCount; }
  void forceUpload(int32_t, const std::string&) override {}
  void download(int32_t, const std::string&) override {}
  void OpenPort(const std::string&, int32_t) override {}
  void setBaudRate(int32_t rate) override { rate_ = rate; }
  int32_t baudRate() override { return rate_; }
  void ClosePort() override {}
  void clearBuffer() override {}
  void WriteCommand(const std::string& command) override { lines.push_back(command); }
  std::string ReadResponse() override { return {}; }
  std::string getResponseOf(const std::string& command) override {
    lines.push_back(command);
    const auto found = replies.find(command);
    return found == replies.end() ? "0" : found->second;
  }
  std::string portName() override { return "none"; }
  std::shared_ptr<dri::IDRIMotor> getMotor(int32_t) override { return nullptr; }

  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = korrin::communicationClassInfo("RecordingLink");
    return info;
  }

 private:
  int32_t rate_ = 9600;
};

}  // namespace tavlo::testing
