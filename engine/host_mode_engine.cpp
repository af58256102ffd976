// Host mode: slots, position and clock frames, status polls, the start, and the end of a
// trajectory.
#include "engine/host_mode_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "engine/dri_exception.h"
#include "engine/reply_numbers.h"
#include "platform/event_pump.h"

namespace dri {
namespace {

using std::chrono::milliseconds;

constexpr uint8_t kPositionFrame = 0xFA;
constexpr uint8_t kClockFrame = 0xFB;
constexpr uint8_t kStatusReply = 0xF9;
// The longest slot the engine makes itself: the closing slots of endHostMode.
constexpr int32_t kLongestEngineStep = 1024;
// Time for the status exchanges of a wait beside the motors' own time.
constexpr milliseconds kPollMargin{500};

// Builds a five-byte frame: the kind, then the value with its high byte first. Position -2 under
// kind 0xFA becomes FA FF FF FF FE.
std::string frame(uint8_t kind, uint32_t value) {
  return {static_cast<char>(kind), static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The code of a status-form reply once the trajectory has started.
int32_t statusCode(uint8_t status) {
  // The bits are tested from the lowest up, so a status with several set reports only the first
  // match: 0x14 gives MotorInvalidTimeDelta, not MotorInvalidDataSpace. A status with none of the
  // tested bits ends in MotorHostModeFailed.
  if (status == 0) return EngineCode::MotorHostModeFailed;
  if (status & 0x04) return EngineCode::MotorInvalidTimeDelta;
  if (status & 0x08) return EngineCode::MotorInvalidPosDelta;
  if (status & 0x10) return EngineCode::MotorInvalidDataSpace;
  if (status & 0x20) return EngineCode::MotorBufferOverflow;
  if (status & 0x40) return EngineCode::MotorBufferUnderflow;
  return EngineCode::MotorHostModeFailed;
}

}  // namespace

CHostModeEngine::CHostModeEngine(CMotorLink& link) : link_(link) {}

// Initialize and syncMotors both overwrite this budget with the buffer size, so a smaller budget
// has to be set again after either of them.
void CHostModeEngine::setTrajectorySlots(int32_t slots) {
  if (slots < kMinTrajectorySlots) throw CDRIException(EngineCode::InvalidData);
  trajectorySlots_ = slots;
}

void CHostModeEngine::setPidFactor(int32_t factor) {
  if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
    throw CDRIException(EngineCode::InvalidData);
  pidFactor_ = factor;
}

double CHostModeEngine::sampleRate() const {
  if (samplePeriodMs_ <= 0.0) return std::numeric_limits<double>::infinity();
  return 1000.0 / samplePeriodMs_;
}

int32_t CHostModeEngine::freeSlots() const {
  if (axisCount_ == 0) return replyFreeSlots_;
  // Index 0 is skipped because axes count from 1. The minimum counts because each slot goes to
  // every axis, so the fullest buffer limits them all.
  return *std::min_element(axisFreeSlots_.begin() + 1, axisFreeSlots_.begin() + 1 + axisCount_);
}

std::chrono::milliseconds CHostModeEngine::drainAllowance() const {
  // With a period of 0.25 ms and a step of 128, the longest slot is 1024 * 0.25 = 256 ms, so the
  // allowance is 512 + 500 = 1012 ms.
  const double slotMs = std::max(clockStep_, kLongestEngineStep) * drainPeriodMs_;
  return milliseconds(static_cast<int64_t>(std::ceil(2 * slotMs))) + kPollMargin;
}

void CHostModeEngine::sendPositionFrame(int32_t address, int32_t position) {
  link_.sendFrame(address, frame(kPositionFrame, static_cast<uint32_t>(position)), FrameKind::Raw);
}

void CHostModeEngine::sendClockFrame(int32_t address, int32_t clock) {
  // The clock is cut to 24 bits, so the byte after the kind is zero; status replies carry the
  // clock in 24 bits too.
  link_.sendFrame(address, frame(kClockFrame, static_cast<uint32_t>(clock) & 0xFFFFFFu),
                  FrameKind::Raw);
}

void CHostModeEngine::pollStatus(int32_t motor) {
  // Marks the coming reply as unused, so that the next slotsNeeded or currentClock can answer from
  // it without another exchange.
  statusConsumed_ = false;
  const std::string reply = link_.sendFrame(motor, "Q", FrameKind::Text, 5, false);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(reply[i]); };
  if (byte(0) != kStatusReply) throw CDRIException(EngineCode::MotorCannotGetStatus, motor);
  const bool clockForm = byte(1) & 0x80;
  // With the top bit of byte 1 set, its low seven bits are the free slots and bytes 2 to 4 the
  // clock: F9 A0 00 04 00 means 32 free at clock 1024. Otherwise byte 1 holds status bits and byte
  // 2 a signed free count.
  replyFreeSlots_ = clockForm ? byte(1) & 0x7F : static_cast<int8_t>(byte(2));
  if (motor >= 1 && motor <= axisCount_)
    axisFreeSlots_[static_cast<size_t>(motor)] = replyFreeSlots_;
  if (clockForm) {
    currentClock_ = (int32_t{byte(2)} << 16) | (int32_t{byte(3)} << 8) | byte(4);
    return;
  }
  // Before the start, a status-form reply is a normal answer that only supplies the free slots.
  // After it, the same form means the trajectory has ended, so both flags are cleared before the
  // throw and initialize is needed again.
  if (!started_) return;
  started_ = false;
  initialized_ = false;
  throw CDRIException(statusCode(byte(1)), motor);
}

void CHostModeEngine::pollNextMotor() {
  pollStatus(nextMotorToPoll_);
  nextMotorToPoll_ = nextMotorToPoll_ >= axisCount_ ? 1 : nextMotorToPoll_ + 1;
}

void CHostModeEngine::waitForFreeSlots(int32_t leastFree, milliseconds pause) {
  const milliseconds allowance = drainAllowance();
  // Progress is measured against the highest count seen for each axis, so a count that merely
  // falls and recovers does not renew that axis's allowance.
  std::array<int32_t, kMaxAxes + 1> mostFree = axisFreeSlots_;
  std::array<tavlo::MonotonicClock::time_point, kMaxAxes + 1> deadline;
  deadline.fill(tavlo::MonotonicClock::now() + allowance);
  while (freeSlots() < leastFree) {
    if (pause.count() > 0) link_.sleep(pause);
    const auto polled = static_cast<size_t>(nextMotorToPoll_);
    const auto asked = tavlo::MonotonicClock::now();
    pollNextMotor();
    if (axisFreeSlots_[polled] > mostFree[polled]) {
      // This motor drains: its allowance starts again.
      mostFree[polled] = axisFreeSlots_[polled];
      deadline[polled] = tavlo::MonotonicClock::now() + allowance;
    } else if (axisFreeSlots_[polled] < leastFree && asked > deadline[polled]) {
      // Only a reply asked for after the allowance ran out shows a motor that stopped: a count
      // from before a stall of this workstation (another axis's poll, a busy machine) may be
      // long out of date.
      throw CDRIException(EngineCode::MotorHostModeFailed, static_cast<int32_t>(polled));
    }
  }
}

// Lowers the estimates without asking the motors; the next status reply from an axis replaces its
// estimate.
void CHostModeEngine::slotClosed() {
  for (int32_t a = 1; a <= axisCount_; ++a)
    axisFreeSlots_[static_cast<size_t>(a)] -= 1;
}

void CHostModeEngine::sendToAxes(std::string_view command) {
  // Only the axes are awake when the command reaches every motor.
  for (int32_t a = axisCount_ + 1; a <= link_.motorCount(); ++a)
    link_.sendCommand("SLEEP", a, false);
  link_.sendCommand(command, 0, false);
  for (int32_t a = axisCount_ + 1; a <= link_.motorCount(); ++a)
    link_.sendCommand("WAKE", a, false);
}

void CHostModeEngine::startTrajectory() {
  if (started_) return;
  sendToAxes("G");
  // Set only after the command has gone out, so a failed send leaves the start to be tried again.
  // From here on pollStatus treats a status-form reply as a failure.
  started_ = true;
}

// Clears the clocks and positions but keeps clockStep_, so a new trajectory continues with the
// previous step. As the positions become 0, an axis not written in the first slot is sent position
// 0.
void CHostModeEngine::resetTrajectory() {
  nextClock_ = lastClock_ = 0;
  writtenMask_ = 0;
  slotPositions_.fill(0);
  started_ = false;
  nextMotorToPoll_ = 1;
  samplePeriodMs_ = 0.0;
}

void CHostModeEngine::readBufferSize() {
  pollStatus(1);
  // A buffer this small could never let the waits of the trajectory end.
  if (replyFreeSlots_ < kMinBufferSize)
    throw CDRIException(EngineCode::MotorHostModeNotSupported, 1);
  bufferSize_ = trajectorySlots_ = replyFreeSlots_;
  // Every axis starts with the empty buffer that motor 1 reports.
  axisFreeSlots_.fill(replyFreeSlots_);
}

void CHostModeEngine::initialize(int32_t axisCount) {
  if (axisCount < 1 || axisCount > kMaxAxes) throw CDRIException(EngineCode::InvalidData);
  // A failed initialization leaves the engine unusable until one succeeds.
  initialized_ = false;
  axisCount_ = axisCount;
  resetTrajectory();
  autoClock_ = true;
  directMode_ = false;
  for (int32_t m = 1; m <= axisCount; ++m) {
    link_.sendCommand("MP", m, false);
    link_.sendCommand("PID" + std::to_string(pidFactor_), m, false);
    const std::string reply = link_.sendCommandGetReply("RSP", m, false);
    const size_t slash = reply.find('/');
    // Without a slash the whole reply serves as both rate and version, since substr accepts npos
    // as a length.
    const std::string_view ratePart = std::string_view(reply).substr(0, slash);
    const std::string_view version = slash == std::string::npos
                                         ? std::string_view(reply)
                                         : std::string_view(reply).substr(slash + 1);
    const double rateNumber = leadingDecimal(ratePart);
    // A rate number of 0 would make the sample rate infinite and every timing meaningless.
    if (!(rateNumber > 0.0) || !std::isfinite(rateNumber))
      throw CDRIException(EngineCode::MotorHostModeNotSupported, m);
    // A rate number of 24576 with PID factor 1 gives 0.24576 ms, about 4069 samples per second;
    // factor 2 halves the period.
    const double period = rateNumber * 1e-5 / pidFactor_;
    if (m == 1) {
      samplePeriodMs_ = period;
      drainPeriodMs_ = std::clamp(period, kShortestPeriodMs, kLongestPeriodMs);
    } else if (std::abs(samplePeriodMs_ - period) > 1e-6) {
      // All axes share one clock, so each period must match motor 1's to within 1e-6 ms.
      throw CDRIException(EngineCode::DifferentSampleRates);
    }
    if (version.starts_with("416") || version.starts_with("476")) {
      link_.sendCommand("MD", m, false);
    } else if (version.starts_with("415") || version.starts_with("475")) {
      // One axis with such a version turns automatic clocks off for all axes, because autoClock_
      // is never set back to true within the loop.
      autoClock_ = false;
      link_.sendCommand("MD", m, false);
    } else {
      autoClock_ = false;
      link_.sendCommand("Zs", m, false);
      link_.sendCommand("MD", m, false);
      const std::string status = link_.sendCommandGetReply("RBs", m, false);
      if (!status.starts_with('0')) throw CDRIException(EngineCode::MotorHostModeNotSupported, m);
    }
  }
  readBufferSize();
  initialized_ = true;
}

void CHostModeEngine::writePosition(int32_t motor, int32_t position) {
  if (motor < 0 || motor > axisCount_) throw CDRIException(EngineCode::InvalidData);
  if (directMode_) {
    sendPositionFrame(motor, position);
    return;
  }
  // Writing an axis a second time closes the slot first; a write to all axes does so if any axis
  // is already written.
  if ((motor != 0 && axisWritten(motor)) || (motor == 0 && writtenMask_ != 0)) closeSlot();
  if (writtenMask_ == 0) {
    // A new slot: start once the budget is nearly used, wait while it is used up.
    if (!started_) {
      // With a buffer of 32 and a budget of 20, motion starts once fewer than 15 slots are free,
      // that is after 18 closed slots. Once started, a new slot waits until at least 14 are free.
      if (freeSlots() < bufferSize_ - trajectorySlots_ + 3) startTrajectory();
    } else {
      waitForFreeSlots(bufferSize_ - trajectorySlots_ + 2, milliseconds(5));
    }
  }
  sendPositionFrame(motor, position);
  if (motor == 0) {
    std::fill(slotPositions_.begin() + 1, slotPositions_.begin() + 1 + axisCount_, position);
    // For three axes this is (8 - 1) << 1 = 14, which sets bits 1 to 3; bit 0 stays unused.
    writtenMask_ = ((1u << axisCount_) - 1u) << 1;
  } else {
    slotPositions_[static_cast<size_t>(motor)] = position;
    writtenMask_ |= 1u << motor;
  }
}

void CHostModeEngine::closeSlot() {
  if (!autoClock_) {
    writeClock(0, nextClock_);
    return;
  }
  if (clockStep_ < 1) throw CDRIException(EngineCode::InvalidTimeDelta);
  // Each slot needs a position for every axis, so unwritten axes repeat their last one. These
  // calls cannot close the slot again, as they only touch axes whose bit is clear. No clock frame
  // is sent in this mode; the clock only advances in the engine's own count.
  for (int32_t a = 1; a <= axisCount_; ++a)
    if (!axisWritten(a)) writePosition(a, slotPositions_[static_cast<size_t>(a)]);
  lastClock_ = nextClock_;
  nextClock_ += clockStep_;
  slotClosed();
  writtenMask_ = 0;
}

void CHostModeEngine::writeClock(int32_t motor, int32_t clock) {
  // Direct mode stays on until the next initialize, and from then on frames bypass the slot
  // accounting.
  if (motor != 0) directMode_ = true;
  if (directMode_) {
    sendClockFrame(motor, clock);
    return;
  }
  if (clock == 0) {
    // Clock 0 is accepted only while no later clock has been recorded, and it leaves the step as
    // it was.
    if (lastClock_ != 0) throw CDRIException(EngineCode::InvalidTimeDelta);
  } else {
    clockStep_ =
        static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(lastClock_));
    // Exactly one bit may be set, so a step of 64 passes and 96 is refused. The subtraction is
    // unsigned to avoid signed overflow.
    if (std::popcount(static_cast<uint32_t>(clockStep_)) != 1)
      throw CDRIException(EngineCode::InvalidTimeDelta);
    nextClock_ = lastClock_ = clock;
  }
  // The missing positions go out before the clock frame, because the clock completes the slot.
  for (int32_t a = 1; a <= axisCount_; ++a)
    if (!axisWritten(a)) writePosition(a, slotPositions_[static_cast<size_t>(a)]);
  sendClockFrame(0, clock);
  slotClosed();
  writtenMask_ = 0;
  nextClock_ += clockStep_;
}

void CHostModeEngine::statusQuery(int32_t motor) {
  // A reply already fetched answers one query; the next query polls again. Direct mode polls each
  // time.
  if (directMode_ || statusConsumed_) pollStatus(motor);
  statusConsumed_ = true;
}

int32_t CHostModeEngine::slotsNeeded(int32_t motor) {
  statusQuery(motor);
  // Direct mode keeps no slots: the reply answers.
  const int32_t free = directMode_ ? replyFreeSlots_ : freeSlots();
  // With a buffer of 32, a budget of 20 and 30 free, two slots are in use and 20 - 32 + 30 = 18
  // remain.
  return std::max(0, trajectorySlots_ - bufferSize_ + free);
}

int32_t CHostModeEngine::currentClock(int32_t motor) {
  try {
    statusQuery(motor);
  } catch (const CDRIException&) {
    // A failed poll leaves the flag clear, which would let the next query trust an old reply. The
    // error is swallowed, but a trajectory failure has still cleared initialized_.
    statusConsumed_ = true;
  }
  return currentClock_;
}

int32_t CHostModeEngine::checkStatus(int32_t motor) {
  pollStatus(motor);
  return replyFreeSlots_;
}

void CHostModeEngine::endHostMode() {
  if (directMode_) throw CDRIException(EngineCode::InvalidOperationMode);
  // Four slots are about to be written. Buffers drain only while the motion runs, so it is started
  // before waiting.
  if (freeSlots() < 4) {
    startTrajectory();
    waitForFreeSlots(4, milliseconds(0));
  }
  const int32_t step = clockStep_;
  try {
    // The slot being filled closes 1024 clocks after the last one; three more repeat the final
    // positions, 1024 clocks apart.
    writeClock(0, nextClock_ - step + kLongestEngineStep);
    for (int i = 0; i < 3; ++i)
      writeClock(0, nextClock_);
    clockStep_ = step;
    startTrajectory();
    sendToAxes("MP");
    for (int32_t a = 1; a <= axisCount_; ++a)
      link_.sendCommand("P=" + std::to_string(slotPositions_[static_cast<size_t>(a)]), a, false);
    waitForFreeSlots(bufferSize_ - 4, milliseconds(0));
    sendToAxes("G");
  } catch (...) {
    // The closing slots changed clockStep_ to 1024; the caller's step must return on failure as
    // well.
    clockStep_ = step;
    throw;
  }
}

void CHostModeEngine::syncMotors() {
  if (directMode_) throw CDRIException(EngineCode::InvalidOperationMode);
  if (freeSlots() < 2) {
    startTrajectory();
    waitForFreeSlots(2, milliseconds(0));
  }
  const int32_t step = clockStep_;
  try {
    // From a last clock of 1280 and a step of 128 this sends 1792 and then 2304, two slots of 512
    // clocks that hold the final positions.
    writeClock(0, nextClock_ - step + 512);
    writeClock(0, nextClock_);
  } catch (...) {
    clockStep_ = step;
    throw;
  }
  clockStep_ = step;
  startTrajectory();
  // Every axis must have run its slots, not just the one polled last.
  waitForFreeSlots(bufferSize_ - 2, milliseconds(0));
  sendToAxes("S");
  // Must precede readBufferSize: with started_ still set, a status-form reply would throw there
  // instead of giving the free slots.
  resetTrajectory();
  sendToAxes("MD");
  readBufferSize();
}

}  // namespace dri
