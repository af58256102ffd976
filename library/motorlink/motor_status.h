// MotorStatus: one motor's status as the scripts read it. The script commands hold one such
// object and bind it to a motor at every call of their MotorStatus (index), taking a fresh
// snapshot of its status word; the bits are read from the snapshot, while the homed state, the
// current limit and the position-error limit are asked from the motor at each access.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dispatch.h"

namespace korrin {

class IMotor;

class MotorStatus final : public tavlo::Dispatch {
 public:
  // Binds the motor at this position of the chain's motors (checked by the caller) and its
  // status word ("RW"). A failing read leaves the earlier binding whole.
  void setMotor(int32_t motorIndex);

  // Bits of the snapshot; an object never bound fails with object variable not set (91).
  bool Bt() const;
  bool Be() const;
  bool Bh() const;
  bool Bo() const;
  bool Bp() const;
  bool Bm() const;
  bool Bd() const;
  bool Bu() const;
  bool Bs() const;
  bool Ba() const;
  bool Bk() const;
  // Asked from the motor now.
  bool Calibration() const;
  // Checked (0 to 1023, 1 to 32000) before anything is sent.
  void setMaxCurrent(int16_t value);
  int16_t MaxCurrent() const;
  void setMaxPositionError(int16_t value);
  int16_t MaxPositionError() const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  IMotor& motor() const;
  bool bit(int16_t bit) const;

  int32_t status_ = 0;
  std::shared_ptr<IMotor> motor_;
};

}  // namespace korrin
