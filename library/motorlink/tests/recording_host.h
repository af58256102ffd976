// An engine host double for what the wire cannot show: it records the link's calls in order
// with their values and fails the members a test names with the error it gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/idri_comm.h"
#include "platform/automation_error.h"

namespace korrin::testing {

// Stands in for the engine so a test can see which members were called, in what order and with
// what values. Members that go through call() add an entry to calls and then throw if failures
// holds their name; the others return fixed values or do nothing and leave no trace. A test fills
// reply and failures before it runs the link and reads calls afterwards. Apart from these, the
// only state is the baud rate, which a successful setter changes.
class RecordingHost final : public dri::IDRIComm {
 public:
  std::vector<std::string> calls;
  // Members that fail, by name, with the error they raise.
  std::map<std::string, tavlo::AutomationError> failures;
  // Returned by both readResponse and getResponseOf, and not consumed: repeated reads give the
  // same text until the test changes it.
  std::string reply;

  void openPort(dri::NullableText portName) override { call("openPort", text(portName)); }
  void closePort() override { call("closePort"); }
  intptr_t portHandle() override { return -1; }
  void clearBuffer() override { call("clearBuffer"); }
  int32_t bytesAvailable() override { return 0; }
  void writeCommand(dri::NullableText command) override { call("writeCommand", text(command)); }
  void writeString(dri::NullableText data) override { call("writeString", text(data)); }
  std::string readResponse() override {
    call("readResponse");
    return reply;
  }
  std::string readString(int32_t) override { return {}; }
  // Leaves no entry and never consults failures, so naming this member there has no effect.
  void establishChain() override {}
  int32_t addressMotorChain() override {
    call("addressMotorChain");
    return 3;
  }
  void wait(int32_t) override {}
  int32_t defaultMotor() override { return 0; }
  void setDefaultMotor(int32_t) override {}
  bool echo() override { return true; }
  void setEcho(bool) override {}
  dri::enum_parity parity() override { return {}; }
  void setParity(dri::enum_parity) override {}
  int32_t baudRate() override { return rate_; }
  // The rate is stored only after call() returns, so a failure set for this member leaves
  // baudRate() at its earlier value although the attempt is recorded.
  void setBaudRate(int32_t rate) override {
    call("setBaudRate", std::to_string(rate));
    rate_ = rate;
  }
  int32_t timeout() override { return 400; }
  void setTimeout(int32_t) override {}
  int32_t charDelay() override { return 0; }
  void setCharDelay(int32_t) override {}
  std::string portName() override { return "COM1"; }
  // Records one entry of its own, not a writeCommand followed by a readResponse.
  std::string getResponseOf(dri::NullableText command) override {
    call("getResponseOf", text(command));
    return reply;
  }
  std::shared_ptr<dri::IDRIMotor> getMotor(int32_t) override { return nullptr; }
  int32_t maxMotors() override { return 10; }
  void setMaxMotors(int32_t count) override { call("setMaxMotors", std::to_string(count)); }
  void download(int32_t, dri::NullableText) override {}
  void upload(int32_t, dri::NullableText) override {}
  void forceUpload(int32_t, dri::NullableText) override {}
  int32_t isRS485() override { return 0; }
  void setIsRS485(int32_t) override {}
  void clearEEPROM(int32_t) override {}
  void initializeNotification(dri::DownloadNotification) override {}
  void writeCmd(dri::NullableText command) override { call("writeCmd", text(command)); }
  void initRS485(int32_t, int32_t) override {}
  int32_t txMaxRetry() override { return 1; }
  // Recorded but not stored: txMaxRetry() still returns 1 afterwards, unlike the baud rate.
  void setTxMaxRetry(int32_t count) override { call("setTxMaxRetry", std::to_string(count)); }
  int32_t txTimeoutMul() override { return 1; }
  void setTxTimeoutMul(int32_t ms) override { call("setTxTimeoutMul", std::to_string(ms)); }
  int32_t txTimeoutConst() override { return 2; }
  void setTxTimeoutConst(int32_t ms) override { call("setTxTimeoutConst", std::to_string(ms)); }
  int32_t logFlags() override { return 0; }
  void setLogFlags(int32_t flags) override { call("setLogFlags", std::to_string(flags)); }
  std::string logFileName() override { return {}; }
  void setLogFileName(std::string_view name) override { call("setLogFileName", std::string(name)); }
  int32_t echoTimeoutMul() override { return 0; }
  void setEchoTimeoutMul(int32_t) override {}
  int32_t echoTimeoutConst() override { return 0; }
  void setEchoTimeoutConst(int32_t) override {}

 private:
  // Keeps null apart from empty text: null is recorded as "writeCommand (null)", empty text as
  // plain "writeCommand".
  static std::string text(dri::NullableText value) {
    return value ? std::string(*value) : std::string("(null)");
  }
  // The entry is added before the throw, so a failing call still shows in calls. Failures are
  // looked up by the bare name: setBaudRate(19200) records "setBaudRate 19200" but fails under the
  // key "setBaudRate", whatever the value. The failure stays in the map, so later calls fail too
  // until the test removes it.
  void call(const std::string& name, const std::string& value = {}) {
    calls.push_back(value.empty() ? name : name + " " + value);
    if (const auto failure = failures.find(name); failure != failures.end()) throw failure->second;
  }

  int32_t rate_ = 9600;
};

}  // namespace korrin::testing
