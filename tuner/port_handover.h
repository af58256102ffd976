// The hand-over of the serial port between the tuner and other programs around every command
// that touches the motors: DRISuspendMsg is broadcast to every top-level window, then the port
// is opened and closed directly until it is free (every handoverPollMs, giving up after more
// than handoverGiveUpMs and going on all the same); after the command DRIResumeMsg is broadcast.
#pragma once

#include <cstdint>
#include <string>

#include "tuner/link_limits.h"

namespace tuner {

class CSerialDevice;

inline constexpr const char* kSuspendMessageName = "DRISuspendMsg";
inline constexpr const char* kResumeMessageName = "DRIResumeMsg";

class PortHandover {
 public:
  // Registers the two messages.
  PortHandover(CSerialDevice& device, LinkLimits limits = {});

  // Broadcasts DRISuspendMsg and waits, bounded, for the named port to be free.
  void suspend(const std::string& portName);
  // Broadcasts DRIResumeMsg.
  void resume();

  // False when a message could not be registered (its broadcasts then carry number 0).
  bool registered() const { return suspendMessage_ != 0 && resumeMessage_ != 0; }

 private:
  CSerialDevice& device_;
  LinkLimits limits_;
  uint32_t suspendMessage_;
  uint32_t resumeMessage_;
};

}  // namespace tuner
