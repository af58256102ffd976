// The process-wide table of registered window messages and the recorder seam.
#include "platform/window_messages.h"

#include <map>
#include <mutex>

#include "platform/text_case.h"

namespace tavlo {
namespace {

// Gives each message name a number and reports registrations, broadcasts and posts to the
// innermost recorder. One registry holds the names, the numbers and the current recorder, and its
// mutex also guards each recorder's list of calls. A registration finds or adds the name and then
// records; a broadcast or a post looks the name up and records, delivering nothing. The mutex is
// not recursive, so it must be released before calling another function here that locks it.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;

struct Registry {
  std::mutex mutex;
  // By the name folded to lower case; the names as first registered by number.
  std::map<std::string, uint32_t> numbers;
  std::map<uint32_t, std::string> names;
  WindowMessageRecorder* recorder = nullptr;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void recordWindowMessageCall(const WindowMessageCall& call) {
  Registry& r = registry();
  WindowMessageRecorder* recorder = nullptr;
  {
    std::lock_guard lock(r.mutex);
    recorder = r.recorder;
    if (recorder) recorder->calls_.push_back(call);
  }
  // Runs after the lock is released, so that the observer may itself call calls() or register a
  // message without deadlock.
  if (recorder && recorder->observer_) recorder->observer_(call);
}

uint32_t registerWindowMessage(std::string_view name) {
  uint32_t message = 0;
  if (!name.empty()) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::string key = foldCase(name);
    const auto found = r.numbers.find(key);
    if (found != r.numbers.end()) {
      message = found->second;
    } else {
      // Entries are never removed, so the table's size yields an unused number: the first name
      // gets 0xC000, the second 0xC001.
      message = kFirstRegisteredMessage + static_cast<uint32_t>(r.numbers.size());
      r.numbers.emplace(key, message);
      r.names.emplace(message, std::string(name));
    }
  }
  // Recorded outside the locked block and in the caller's spelling, whereas a broadcast carries
  // the spelling first registered.
  recordWindowMessageCall({WindowMessageCall::Kind::Register, message, std::string(name), 0, 0});
  return message;
}

std::string windowMessageName(uint32_t message) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto found = r.names.find(message);
  return found == r.names.end() ? std::string() : found->second;
}

void broadcastWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  recordWindowMessageCall(
      {WindowMessageCall::Kind::Broadcast, message, windowMessageName(message), wParam, lParam});
}

void postWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  recordWindowMessageCall(
      {WindowMessageCall::Kind::Post, message, windowMessageName(message), wParam, lParam});
}

WindowMessageRecorder::WindowMessageRecorder() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Keeps the outer recorder for the destructor to put back, so nested recorders must end in
  // reverse order of their creation.
  previous_ = r.recorder;
  r.recorder = this;
}

WindowMessageRecorder::~WindowMessageRecorder() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.recorder = previous_;
}

std::vector<WindowMessageCall> WindowMessageRecorder::calls() const {
  std::lock_guard lock(registry().mutex);
  return calls_;
}

std::vector<std::string> WindowMessageRecorder::sentNames() const {
  std::vector<std::string> names;
  for (const WindowMessageCall& call : calls())
    if (call.kind != WindowMessageCall::Kind::Register) names.push_back(call.name);
  return names;
}

void WindowMessageRecorder::clear() {
  std::lock_guard lock(registry().mutex);
  calls_.clear();
}

void WindowMessageRecorder::onCall(std::function<void(const WindowMessageCall&)> observer) {
  std::lock_guard lock(registry().mutex);
  observer_ = std::move(observer);
}

}  // namespace tavlo
