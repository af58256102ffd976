// The host-mode engine of one host object: turns positions and clocks into the binary frames of
// the motors' trajectory buffers (slots of one position per axis and one clock), keeps an
// estimate of the free slots of each axis motor, waits while the fullest buffer is full, starts
// the motion with one "G" and ends the trajectory with closing slots. Every frame goes through
// the host's link. Every wait for the motors is bounded: a motor that stops draining fails with
// code 26 naming that motor.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/motor_link.h"

namespace dri {

class CHostModeEngine {
 public:
  static constexpr int32_t kMaxAxes = 6;
  // The smallest slot budget and buffer with which the waits of the trajectory can end.
  static constexpr int32_t kMinTrajectorySlots = 3;
  static constexpr int32_t kMinBufferSize = 4;

  explicit CHostModeEngine(CMotorLink& link);
  virtual ~CHostModeEngine() = default;
  CHostModeEngine(const CHostModeEngine&) = delete;
  CHostModeEngine& operator=(const CHostModeEngine&) = delete;

  void initialize(int32_t axisCount);
  void writePosition(int32_t motor, int32_t position);
  void writeClock(int32_t motor, int32_t clock);
  int32_t slotsNeeded(int32_t motor);
  int32_t currentClock(int32_t motor);
  int32_t checkStatus(int32_t motor);
  void endHostMode();
  void run() { startTrajectory(); }
  void syncMotors();

  bool initialized() const { return initialized_; }
  int32_t trajectorySlots() const { return trajectorySlots_; }
  // Below kMinTrajectorySlots: code 19 (the waits could never end).
  void setTrajectorySlots(int32_t slots);
  int32_t pidFactor() const { return pidFactor_; }
  // 1, 2, 4 or 8, else code 19.
  void setPidFactor(int32_t factor);
  // 1000 / sample period: samples per second (infinite once syncMotors has cleared the period).
  double sampleRate() const;
  // The free slots of the fullest axis buffer (of the last status reply before the axes are
  // known).
  int32_t freeSlots() const;
  // The free slots of one axis motor's buffer, 1..axis count.
  int32_t freeSlotsOf(int32_t axis) const { return axisFreeSlots_.at(static_cast<size_t>(axis)); }
  int32_t bufferSize() const { return bufferSize_; }
  int32_t clockStep() const { return clockStep_; }
  bool started() const { return started_; }
  bool directMode() const { return directMode_; }
  bool autoClock() const { return autoClock_; }

  // The allowance without progress before a wait for draining slots fails: twice the longest
  // slot the engine makes (at least 1024 clocks) plus a margin for the polls. The sample period
  // it is timed by is held within what motors report (kShortestPeriodMs..kLongestPeriodMs), so
  // that no reply makes the allowance vanish or overflow.
  std::chrono::milliseconds drainAllowance() const;
  static constexpr double kShortestPeriodMs = 0.01;
  static constexpr double kLongestPeriodMs = 2.5;

 private:
  void pollStatus(int32_t motor);
  void pollNextMotor();
  // Polls the axes in turn (pausing between polls when asked) until every axis buffer has at
  // least leastFree free slots; code 26 for an axis below that whose free slots do not grow
  // within the drain allowance, however the others drain.
  void waitForFreeSlots(int32_t leastFree, std::chrono::milliseconds pause);
  // A slot has gone to every axis.
  void slotClosed();
  void sendToAxes(std::string_view command);
  void startTrajectory();
  void closeSlot();
  void sendPositionFrame(int32_t address, int32_t position);
  void sendClockFrame(int32_t address, int32_t clock);
  void statusQuery(int32_t motor);
  void resetTrajectory();
  void readBufferSize();
  bool axisWritten(int32_t axis) const { return (writtenMask_ >> axis) & 1u; }

  CMotorLink& link_;
  int32_t axisCount_ = 0;
  std::array<int32_t, kMaxAxes + 1> slotPositions_{};  // index 1..6
  uint32_t writtenMask_ = 0;
  int32_t clockStep_ = 128;
  int32_t nextClock_ = 0;
  int32_t lastClock_ = 0;
  bool autoClock_ = false;
  bool directMode_ = false;
  bool started_ = false;
  int32_t bufferSize_ = 0;
  // Per axis (index 1..6): set from that motor's status reply, lowered by 1 for every slot
  // closed. The slot goes to every axis, so the fullest buffer decides when to wait.
  std::array<int32_t, kMaxAxes + 1> axisFreeSlots_{};
  // The free slots of the last status reply, whichever motor gave it.
  int32_t replyFreeSlots_ = 0;
  int32_t trajectorySlots_ = 19;
  int32_t nextMotorToPoll_ = 1;
  double samplePeriodMs_ = 0.0;
  // The period the waits are timed by; unlike the reported one, syncMotors keeps it.
  double drainPeriodMs_ = 0.0;
  bool initialized_ = false;
  int32_t currentClock_ = 0;
  int32_t pidFactor_ = 1;
  bool statusConsumed_ = false;
};

}  // namespace dri
