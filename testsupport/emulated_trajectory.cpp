// The emulated trajectory buffer.
#include "testsupport/emulated_trajectory.h"

namespace tavlo::testing {

void EmulatedTrajectory::enterHostMode() {
  hostMode = true;
  running = false;
  queue.clear();
  slotLog.clear();
  pendingPosition.reset();
  statusBits = 0;
  runClock = 0;
  step_ = 0;
}

void EmulatedTrajectory::start(Clock::time_point now) {
  if (running) return;
  running = true;
  runStart_ = now;
  runStartClock_ =
      queue.empty() ? (slotLog.empty() ? 0 : slotLog.back().clock) : queue.front().clock;
  runClock = runStartClock_;
}

void EmulatedTrajectory::stop() {
  running = false;
  queue.clear();
  pendingPosition.reset();
}

int64_t EmulatedTrajectory::unwrap(uint32_t clock24) const {
  // Frames carry 24 bits; the motor keeps counting past them.
  const int64_t last = slotLog.empty() ? 0 : slotLog.back().clock;
  const int64_t delta = (int64_t{clock24} - (last & 0xFFFFFF)) & 0xFFFFFF;
  return last + delta;
}

void EmulatedTrajectory::push(int32_t position, int64_t clock) {
  if (static_cast<int32_t>(queue.size()) >= capacity) {
    statusBits |= 0x20;
    return;
  }
  if (!slotLog.empty()) step_ = clock - slotLog.back().clock;
  queue.push_back({position, clock});
  slotLog.push_back({position, clock});
}

void EmulatedTrajectory::positionFrame(int32_t position) {
  if (!hostMode) return;
  // From the third slot on a motor that counts clocks takes the position as a whole slot.
  if (autoClock && slotLog.size() >= 2 && !pendingPosition) {
    push(position, slotLog.back().clock + step_);
    return;
  }
  pendingPosition = position;
}

void EmulatedTrajectory::clockFrame(uint32_t clock24) {
  if (!hostMode) return;
  if (pendingPosition) {
    const int64_t clock = slotLog.empty() ? int64_t{clock24} : unwrap(clock24);
    push(*pendingPosition, clock);
    pendingPosition.reset();
    return;
  }
  // A clock for the slot the motor closed itself: it takes the clock given.
  if (slotLog.empty()) return;
  const int64_t before = slotLog.size() >= 2 ? slotLog[slotLog.size() - 2].clock : 0;
  Slot& last = slotLog.back();
  const int64_t clock = before + ((int64_t{clock24} - (before & 0xFFFFFF)) & 0xFFFFFF);
  if (!queue.empty() && queue.back() == last) queue.back().clock = clock;
  last.clock = clock;
  step_ = clock - before;
}

void EmulatedTrajectory::advance(Clock::time_point now, double timeScale) {
  if (!running || !drains || samplePeriodMs <= 0.0) return;
  const double motorMs =
      std::chrono::duration<double, std::milli>(now - runStart_).count() * timeScale;
  runClock = runStartClock_ + static_cast<int64_t>(motorMs / samplePeriodMs);
  while (!queue.empty() && queue.front().clock <= runClock) {
    queue.pop_front();
    ++slotsRun;
  }
  // In host mode the motor needs a slot beyond the last one it has run: its buffer ran dry.
  if (queue.empty() && hostMode && detectUnderflow && !slotLog.empty() &&
      runClock > slotLog.back().clock) {
    statusBits |= 0x40;
    running = false;
  }
}

std::string EmulatedTrajectory::statusReply() const {
  const char first = static_cast<char>(firstByte.value_or(0xF9));
  const uint8_t bits = faultBits | statusBits;
  const int32_t free = freeSlots();
  if (bits != 0 || statusForm)
    return {first, static_cast<char>(bits), static_cast<char>(free), 0, 0};
  const int64_t clock = runClock & 0xFFFFFF;
  return {first, static_cast<char>(0x80 | (free & 0x7F)), static_cast<char>(clock >> 16),
          static_cast<char>(clock >> 8), static_cast<char>(clock)};
}

}  // namespace tavlo::testing
