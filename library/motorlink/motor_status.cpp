// MotorStatus: the script-facing status of one motor.
#include "library/motorlink/motor_status.h"

#include "library/foundation/error.h"
#include "library/motorlink/chain_motors.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_replies.h"
#include "library/motorlink/motor_status_bits.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {

// Binds one motor to a script object and answers from two sources: the status word stored at
// binding, and the motor itself. setMotor has to succeed first, because the getters and setters
// all reach the motor through motor(), which throws while none is bound. The bit getters need the
// motor too, since its own isBitOn tests the stored word. They therefore keep giving the state at
// the last setMotor until the object is bound again.
void MotorStatus::setMotor(int32_t motorIndex) {
  std::shared_ptr<IMotor> motor = chainMotorAt(motorIndex);
  // Motor and word are bound together, only once the word has been read.
  const int32_t status = replyToInt32(motor->getResponseOf("RW"));
  // Shared ownership keeps the motor object alive while it is bound here, even if the chain's list
  // lets go of it.
  motor_ = std::move(motor);
  status_ = status;
}

// The reference is to the object held by motor_, so it must not be kept across another setMotor,
// which may release that object.
IMotor& MotorStatus::motor() const {
  if (!motor_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *motor_;
}

// The argument is a bit position, not a mask: a word of 33 (1 + 32) has bits 0 and 5 set, which
// are Bt and Be.
bool MotorStatus::bit(int16_t bit) const {
  return motor().isBitOn(status_, bit);
}

namespace B = MotorStatusWordBits;

bool MotorStatus::Bt() const {
  return bit(B::Bt);
}
bool MotorStatus::Be() const {
  return bit(B::Be);
}
bool MotorStatus::Bh() const {
  return bit(B::Bh);
}
bool MotorStatus::Bo() const {
  return bit(B::Bo);
}
bool MotorStatus::Bp() const {
  return bit(B::Bp);
}
bool MotorStatus::Bm() const {
  return bit(B::Bm);
}
bool MotorStatus::Bd() const {
  return bit(B::Bd);
}
bool MotorStatus::Bu() const {
  return bit(B::Bu);
}
bool MotorStatus::Bs() const {
  return bit(B::Bs);
}
bool MotorStatus::Ba() const {
  return bit(B::Ba);
}
bool MotorStatus::Bk() const {
  return bit(B::Bk);
}

bool MotorStatus::Calibration() const {
  return motor().isHomed();
}

void MotorStatus::setMaxCurrent(int16_t value) {
  // The binding is tested before the value, so an unbound object reports the missing motor even
  // when the value is out of range too.
  IMotor& bound = motor();
  Error().validateMaxCurrent(value);
  bound.setMaxCurrent(value);
}

int16_t MotorStatus::MaxCurrent() const {
  return motor().MaxCurrent();
}

void MotorStatus::setMaxPositionError(int16_t value) {
  IMotor& bound = motor();
  Error().validateMaxPositionError(value);
  bound.setMaxPositionError(value);
}

int16_t MotorStatus::MaxPositionError() const {
  return motor().MaxPositionError();
}

const tavlo::ClassInfo& MotorStatus::classInfo() const {
  using S = MotorStatus;
  // Built at the first call and then shared by all MotorStatus objects. The strings are the names
  // scripts use, so changing one breaks the scripts that use it.
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<S>("MotorStatus")
                                           .get("Bt", &S::Bt)
                                           .get("Be", &S::Be)
                                           .get("Bh", &S::Bh)
                                           .get("Bo", &S::Bo)
                                           .get("Bp", &S::Bp)
                                           .get("Bm", &S::Bm)
                                           .get("Bd", &S::Bd)
                                           .get("Bu", &S::Bu)
                                           .get("Bs", &S::Bs)
                                           .get("Ba", &S::Ba)
                                           .get("Bk", &S::Bk)
                                           .get("Calibration", &S::Calibration)
                                           .let("MaxCurrent", &S::setMaxCurrent)
                                           .get("MaxCurrent", &S::MaxCurrent)
                                           .let("MaxPositionError", &S::setMaxPositionError)
                                           .get("MaxPositionError", &S::MaxPositionError)
                                           .build();
  return info;
}

}  // namespace korrin
