// Registered window messages: a program registers a message by name and broadcasts it to every
// top-level window of the desktop, waiting until each has handled it, or posts it to them without
// waiting. The Linux desktop has no windows that listen for them, so broadcasting and posting do
// nothing beyond what a test records through WindowMessageRecorder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// The number of a registered message: the same name (without regard to case) gives the same
// number in the whole process, from 0xC000 up; an empty name cannot be registered and gives 0.
uint32_t registerWindowMessage(std::string_view name);
// The name a message number was registered under; empty for an unregistered number.
std::string windowMessageName(uint32_t message);

// Sends the message to every top-level window and returns once all have handled it.
void broadcastWindowMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Posts the message to every top-level window and returns at once.
void postWindowMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

struct WindowMessageCall {
  enum class Kind { Register, Broadcast, Post };
  Kind kind = Kind::Register;
  uint32_t message = 0;
  // The registered name (empty for an unregistered number).
  std::string name;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// The test seam: while a recorder lives, every registration, broadcast and post of the process
// is recorded, and its observer (when set) sees each call as it is made. Recorders nest; the
// innermost one records.
class WindowMessageRecorder {
 public:
  WindowMessageRecorder();
  ~WindowMessageRecorder();
  WindowMessageRecorder(const WindowMessageRecorder&) = delete;
  WindowMessageRecorder& operator=(const WindowMessageRecorder&) = delete;

  std::vector<WindowMessageCall> calls() const;
  // The names of the broadcast and posted messages, in order.
  std::vector<std::string> sentNames() const;
  void clear();
  // Called on the calling thread with each call, after it was recorded.
  void onCall(std::function<void(const WindowMessageCall&)> observer);

 private:
  friend void recordWindowMessageCall(const WindowMessageCall& call);
  WindowMessageRecorder* previous_ = nullptr;
  std::vector<WindowMessageCall> calls_;
  std::function<void(const WindowMessageCall&)> observer_;
};

}  // namespace tavlo
