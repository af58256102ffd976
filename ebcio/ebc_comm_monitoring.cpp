// Input monitoring of the EBC control: the monitored list, the scan timer and the change event.
#include "ebcio/ebc_comm.h"
#include "platform/automation_error.h"

namespace vrel {
namespace {

constexpr int16_t kFreeEntry = -1;  // 65535 as a 16-bit pattern

// Clears the flag when the tick ends, however it ends.
class ScanGuard {
 public:
  explicit ScanGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScanGuard() { flag_ = false; }
  ScanGuard(const ScanGuard&) = delete;
  ScanGuard& operator=(const ScanGuard&) = delete;

 private:
  bool& flag_;
};

uint8_t byteAt(const std::vector<uint8_t>& bytes, size_t index) {
  if (index >= bytes.size()) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return bytes[index];
}

}  // namespace

void EBCComm::MonitorDeviceForInputChanges(int16_t device) {
  try {
    if (device >= NumberDevices()) return;
    monitored_.push_back(device);
    timer1_.start();
  } catch (const std::exception&) {
  }
}

tavlo::Variant EBCComm::IsMonitoredForInputChanges(int16_t device) const {
  for (int16_t entry : monitored_) {
    if (entry == device) return tavlo::Variant(true);
  }
  return tavlo::Variant(false);
}

void EBCComm::StopMonitoringDeviceForInputChanges(int16_t device) {
  bool inUse = false;
  for (int16_t& entry : monitored_) {
    if (entry == kFreeEntry) continue;
    if (entry == device) {
      entry = kFreeEntry;
    } else {
      inUse = true;
    }
  }
  if (!inUse) timer1_.stop();
}

void EBCComm::scanMonitoredDevices() {
  if (scanning_) return;
  ScanGuard guard(scanning_);
  // Any error ends the tick quietly; the entries after it wait for the next tick. Handlers may
  // change the list, so each entry is read when it is reached.
  try {
    for (size_t i = 0; i < monitored_.size(); ++i) {
      const int16_t device = monitored_[i];
      if (device == kFreeEntry) continue;
      // An entry that names no listed device (a later discovery lists fewer) is passed over.
      if (device < 0 || device >= NumberDevices()) continue;
      scanDevice(device);
    }
  } catch (const std::exception&) {
  }
}

void EBCComm::scanDevice(int16_t device) {
  const Module fresh = HostParseIOData(device);
  // An empty image (a failed read) has no slot to walk: it ends the tick.
  if (fresh.MySlot.empty()) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  bool changed = false;
  for (size_t s = 0; s < fresh.MySlot.size(); ++s) {
    if (byteAt(fresh.MySlotData, s) != 0x31) continue;
    EnsureDeviceImage(device, false);
    // The stored bytes are read afresh at each step: a handler may replace the stored image.
    const std::pair<const std::vector<uint8_t> Module::*, int> halves[] = {
        {&Module::MySlotStatesA, 0}, {&Module::MySlotStatesB, 8}};
    for (const auto& [states, firstPoint] : halves) {
      const uint8_t now = byteAt(fresh.*states, s);
      const uint8_t before = byteAt(images_.at(static_cast<size_t>(device)).*states, s);
      if (now == before) continue;
      changed = true;
      for (int b = 0; b < 8; ++b) {
        const int32_t mask = bitMask_[static_cast<size_t>(b)];
        if ((now & mask) != (before & mask)) {
          Q_EMIT NotifyInputChanged(device, static_cast<int16_t>(s),
                                    static_cast<int16_t>(b + firstPoint), (now & mask) != 0);
        }
      }
    }
  }
  if (changed) images_.at(static_cast<size_t>(device)) = fresh;
}

}  // namespace vrel
