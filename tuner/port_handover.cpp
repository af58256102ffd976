// Broadcasts around the port's use, and the wait for a free port.
#include "tuner/port_handover.h"

#include "platform/window_messages.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"

namespace tuner {

PortHandover::PortHandover(CSerialDevice& device, LinkLimits limits)
    : device_(device),
      limits_(limits),
      suspendMessage_(tavlo::registerWindowMessage(kSuspendMessageName)),
      resumeMessage_(tavlo::registerWindowMessage(kResumeMessageName)) {}

void PortHandover::suspend(const std::string& portName) {
  tavlo::broadcastWindowMessage(suspendMessage_);
  // The device is opened and closed directly, without the profile marker: only to learn that
  // the other program has let the port go.
  LinkClock& clock = device_.clock();
  const int64_t start = clock.now();
  for (;;) {
    if (device_.Open(portName) == 1) {
      device_.Close();
      return;
    }
    if (clock.now() - start > limits_.handoverGiveUpMs) return;
    clock.sleep(limits_.handoverPollMs);
  }
}

void PortHandover::resume() {
  tavlo::broadcastWindowMessage(resumeMessage_);
}

}  // namespace tuner
