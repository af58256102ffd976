// The host-mode trajectory buffer of one emulated motor: slots arrive as position and clock
// frames (or with the motor counting clocks itself), run at the motor's sample period on the
// emulator's time scale once started, and are reported by the status reply in its clock or
// status form, with overflow, underflow and scripted fault bits.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tavlo::testing {

struct EmulatedTrajectory {
  using Clock = std::chrono::steady_clock;
  struct Slot {
    int32_t position = 0;
    int64_t clock = 0;
    friend bool operator==(const Slot&, const Slot&) = default;
  };

  // --- Knobs ---
  int32_t capacity = 30;
  // False: a motor that stops running its slots.
  bool drains = true;
  bool detectUnderflow = true;
  // Status bits reported on every status request (0x01..0x40).
  uint8_t faultBits = 0;
  // Answer in the status form even without faults.
  bool statusForm = false;
  // The first byte of the status reply instead of 0xF9.
  std::optional<uint8_t> firstByte;

  // --- State and record ---
  bool hostMode = false;
  bool running = false;
  // The motor counts slot clocks itself (firmware 416 and 476).
  bool autoClock = true;
  double samplePeriodMs = 0.0;
  std::deque<Slot> queue;
  // Every slot received since host mode began, with its final clock (not named "slots", which
  // is a keyword macro of Qt).
  std::vector<Slot> slotLog;
  int32_t slotsRun = 0;
  // Found by the motor: 0x20 overflow, 0x40 underflow.
  uint8_t statusBits = 0;
  int64_t runClock = 0;
  std::optional<int32_t> pendingPosition;

  void enterHostMode();
  void leaveHostMode() { hostMode = false; }
  void start(Clock::time_point now);
  void stop();
  void positionFrame(int32_t position);
  void clockFrame(uint32_t clock24);
  // Runs the slots whose time has come; timeScale is motor milliseconds per real millisecond.
  void advance(Clock::time_point now, double timeScale);
  // The 5 bytes of the reply to "Q".
  std::string statusReply() const;
  int32_t freeSlots() const { return capacity - static_cast<int32_t>(queue.size()); }

 private:
  void push(int32_t position, int64_t clock);
  int64_t unwrap(uint32_t clock24) const;
  Clock::time_point runStart_{};
  int64_t runStartClock_ = 0;
  int64_t step_ = 0;
};

}  // namespace tavlo::testing
