// The scripted serial line and its ports.
#include "testsupport/scripted_serial_port.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tavlo::testing {
namespace {

// Each port holds the line's State by shared pointer, so ports opened one after another see the
// same input, script and record, and the State stays alive while a port does.
class ScriptedSerialPort final : public SerialPort {
 public:
  ScriptedSerialPort(std::shared_ptr<ScriptedSerialLine::State> state, std::string name)
      : state_(std::move(state)), name_(std::move(name)) {
    ++state_->openPorts;
  }
  ~ScriptedSerialPort() override { --state_->openPorts; }

  const std::string& deviceName() const override { return name_; }
  int nativeHandle() const override { return 1000; }
  bool applyLineSettings(const SerialLineSettings& settings) override {
    // Recorded before the refusal is checked, so a test also sees the settings that were turned
    // down.
    state_->lineSettings.push_back(settings);
    return !state_->refuseLineSettings;
  }
  bool setQueueSizes(size_t, size_t) override { return true; }
  bool setTimeouts(const SerialTimeouts& timeouts) override {
    state_->timeouts.push_back(timeouts);
    return !state_->refuseTimeouts;
  }
  // Never waits: it hands over what is there, and empty input gives a count of 0 with error 0.
  SerialIoResult read(std::span<uint8_t> buffer) override {
    const size_t n = std::min(buffer.size(), state_->input.size());
    std::copy_n(state_->input.begin(), n, buffer.begin());
    state_->input.erase(0, n);
    return {n, 0};
  }
  // Only the bytes that went out count from here on: with a fault of 2 written, a 5-byte call
  // records and echoes 2 bytes and returns the fault's error.
  SerialIoResult write(std::span<const uint8_t> data) override {
    SerialIoResult result{data.size(), 0};
    if (!state_->writeFaults.empty()) {
      const ScriptedSerialLine::WriteFault fault = state_->writeFaults.front();
      state_->writeFaults.pop_front();
      result = {std::min(fault.written, data.size()), fault.error};
    }
    const std::string bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(result.count));
    state_->written += bytes;
    if (!bytes.empty()) state_->writeCalls.push_back(bytes);
    if (state_->echoOf) state_->input += state_->echoOf(bytes);
    // Takes one reply per call, and only if the last byte sent is CR; a fault that cuts off the CR
    // leaves the reply queued.
    if (!bytes.empty() && bytes.back() == '\r' && !state_->replies.empty()) {
      state_->input += state_->replies.front();
      state_->replies.pop_front();
    }
    // Fed byte by byte, so a frame split over several calls still matches, and two frames in one
    // call are both answered.
    for (char c : bytes)
      answerFrames(static_cast<uint8_t>(c));
    if (state_->onWrite) state_->onWrite(bytes);
    return result;
  }
  uint32_t takeLineErrors() override { return std::exchange(state_->lineErrors, 0u); }
  size_t bytesWaiting() override { return state_->input.size(); }
  size_t bytesUnsent() override { return state_->unsent; }
  // Counted apart from inputPurges and outputPurges, which stay unchanged here.
  void purge() override {
    state_->input.clear();
    state_->unsent = 0;
    ++state_->purges;
  }
  void purgeInput() override {
    state_->input.clear();
    ++state_->inputPurges;
  }
  void purgeOutput() override {
    state_->unsent = 0;
    ++state_->outputPurges;
  }
  bool keepLineState() override {
    ++state_->lineStatesKept;
    return true;
  }
  bool restoreLineState() override {
    ++state_->lineStatesRestored;
    return true;
  }

 private:
  // For the bytes 05 81 52 0D, 81 drops the 05, and CR looks up the frame 81 52.
  void answerFrames(uint8_t byte) {
    std::string& frame = state_->frame;
    if (byte >= 0x80) frame.clear();
    if (byte != '\r') {
      frame += static_cast<char>(byte);
      return;
    }
    const auto it = state_->answers.find(frame);
    frame.clear();
    if (it == state_->answers.end() || it->second.empty()) return;
    state_->input += it->second.front();
    // The last reply stays: "a", "b" answer three frames as a, b, b.
    if (it->second.size() > 1) it->second.pop_front();
  }

  std::shared_ptr<ScriptedSerialLine::State> state_;
  std::string name_;
};

}  // namespace

ScriptedSerialLine::ScriptedSerialLine() : state_(std::make_shared<State>()) {
  state_->echoOf = [](std::string_view bytes) { return std::string(bytes); };
}

std::function<std::unique_ptr<SerialPort>(const std::string&, int&)> ScriptedSerialLine::opener() {
  return [state = state_](const std::string& name, int& error) -> std::unique_ptr<SerialPort> {
    state->openedNames.push_back(name);
    if (state->refuseOpen != 0) {
      // The exchange resets the refusal, so the following opening succeeds.
      error = std::exchange(state->refuseOpen, 0);
      return nullptr;
    }
    error = 0;
    return std::make_unique<ScriptedSerialPort>(state, name);
  };
}

// Clears the record only: pending input, queued replies, faults, a half-gathered frame and the
// open-port count stay.
void ScriptedSerialLine::clearRecord() {
  state_->written.clear();
  state_->writeCalls.clear();
  state_->openedNames.clear();
  state_->lineSettings.clear();
  state_->timeouts.clear();
  state_->purges = 0;
  state_->inputPurges = 0;
  state_->outputPurges = 0;
  state_->lineStatesKept = 0;
  state_->lineStatesRestored = 0;
}

}  // namespace tavlo::testing
