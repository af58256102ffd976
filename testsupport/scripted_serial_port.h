// A scripted serial line for tests that need exact control of the port: it records every byte and
// setting the code under test writes, echoes or answers as the test scripts it, and injects what a
// pseudo-terminal cannot carry (write failures, short writes, parity, framing and break errors).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

namespace tavlo::testing {

class ScriptedSerialLine {
 public:
  // What one write call does instead of succeeding: moves `written` bytes and fails with `error`
  // (error 0: a short write that succeeds).
  struct WriteFault {
    size_t written = 0;
    int error = 0;
  };

  ScriptedSerialLine();

  // Opens scripted ports on this line, for code that opens ports by name.
  std::function<std::unique_ptr<SerialPort>(const std::string&, int&)> opener();

  // --- What the code under test did ---
  // Every byte written, in order, and the bytes of each write call.
  std::string written() const { return state_->written; }
  std::vector<std::string> writeCalls() const { return state_->writeCalls; }
  std::vector<std::string> openedNames() const { return state_->openedNames; }
  std::vector<SerialLineSettings> lineSettings() const { return state_->lineSettings; }
  std::vector<SerialTimeouts> timeouts() const { return state_->timeouts; }
  int purges() const { return state_->purges; }
  int inputPurges() const { return state_->inputPurges; }
  int outputPurges() const { return state_->outputPurges; }
  // How often the line's settings were kept and put back.
  int lineStatesKept() const { return state_->lineStatesKept; }
  int lineStatesRestored() const { return state_->lineStatesRestored; }
  bool isOpen() const { return state_->openPorts > 0; }
  void clearRecord();

  // --- Script ---
  // Bytes the port holds for reading.
  void feed(std::string_view bytes) { state_->input.append(bytes); }
  std::string pendingInput() const { return state_->input; }
  // What comes back for the bytes of each write call; by default the bytes themselves. Null: no
  // echo at all.
  void setEcho(std::function<std::string(std::string_view)> echoOf) {
    state_->echoOf = std::move(echoOf);
  }
  // Replies fed, one each, after a write call that ends a frame with CR.
  void queueReply(std::string reply) { state_->replies.push_back(std::move(reply)); }
  // The reply to a frame (its bytes without the CR, the address byte included), replacing what
  // was given for it before; it answers every such frame. A byte from 0x80 up starts a new
  // frame, so program bytes before it do not count.
  void answer(std::string frame, std::string reply) { answerInTurn(std::move(frame), {reply}); }
  // Replies taken in turn by the frames that match; the last one stays for further frames.
  void answerInTurn(std::string frame, std::vector<std::string> replies) {
    state_->answers[std::move(frame)] = {replies.begin(), replies.end()};
  }
  // Called after every write call (after its echo), for replies that depend on what was written.
  void onWrite(std::function<void(std::string_view)> hook) { state_->onWrite = std::move(hook); }
  // Faults taken by the next write calls, one each.
  void queueWriteFault(WriteFault fault) { state_->writeFaults.push_back(fault); }
  // Line errors (SerialLineError bits) reported at the next takeLineErrors.
  void addLineErrors(uint32_t mask) { state_->lineErrors |= mask; }
  // Refusals: the next opening with this error number, every line setting, every time-out.
  void refuseNextOpen(int error) { state_->refuseOpen = error; }
  void refuseLineSettings(bool refuse) { state_->refuseLineSettings = refuse; }
  void refuseTimeouts(bool refuse) { state_->refuseTimeouts = refuse; }
  // Bytes the port reports as written and not yet sent; an output purge empties them.
  void setBytesUnsent(size_t count) { state_->unsent = count; }

  struct State {
    std::string written;
    std::vector<std::string> writeCalls;
    std::vector<std::string> openedNames;
    std::vector<SerialLineSettings> lineSettings;
    std::vector<SerialTimeouts> timeouts;
    int purges = 0;
    int inputPurges = 0;
    int outputPurges = 0;
    int lineStatesKept = 0;
    int lineStatesRestored = 0;
    size_t unsent = 0;
    int openPorts = 0;
    std::string input;
    std::function<std::string(std::string_view)> echoOf;
    std::deque<std::string> replies;
    std::map<std::string, std::deque<std::string>> answers;
    std::string frame;
    std::function<void(std::string_view)> onWrite;
    std::deque<WriteFault> writeFaults;
    uint32_t lineErrors = 0;
    int refuseOpen = 0;
    bool refuseLineSettings = false;
    bool refuseTimeouts = false;
  };

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavlo::testing
