// Calibration: the library's service for what belongs to a motor as a configured axis: homing
// one motor or all motors with the offsets of their motor records and speeds in the display
// unit, clearing and asking the homed state, and moving the eight servo gains between the motor
// records and the motors. statusChanged tells its listeners (the main window's homed indicators)
// when the homed state may have changed. It sends nothing itself: every motor operation goes
// through the chain's motor objects, every stored value through the configuration.
#pragma once

#include <cstdint>

#include "library/foundation/event.h"
#include "platform/dispatch.h"
#include "platform/variant.h"

namespace korrin {

class IMotor;
class MotorData;

class Calibration final : public tavlo::Dispatch {
 public:
  Calibration();
  ~Calibration() override;
  Calibration(const Calibration&) = delete;
  Calibration& operator=(const Calibration&) = delete;

  // Homes motor motorIndex, or every motor for 0 (true only when all are homed); a speed or
  // acceleration of exactly -1 is the default (500000 and 100 native units). Failures are logged
  // and give false; statusChanged is raised in every case.
  bool homeMotor(int16_t motorIndex, int16_t direction, bool force, double speed,
                 double acceleration);
  // The motor forgets its homed state (an index beyond the motors changes nothing); then
  // statusChanged.
  void invalidateHoming(int16_t motorIndex);
  bool isHomed(int16_t motorIndex);

  // The gains kept in the motor records (which: KP 1 to KG 8).
  int32_t getTuningValue(int16_t motorIndex, int16_t which);
  void setTuningValue(int16_t motorIndex, int16_t which, int32_t value);
  // Elements 1 to the array's upper bound into the record, then the records saved; the whole
  // array is checked before anything is set.
  void downloadTuningValuesToDatabase(int16_t motorIndex, const tavlo::Variant& values);
  // Elements 1 to 8 to the motor, which applies them. A set never stored (every gain 0) is not
  // sent: the motor keeps its own gains. A set with a gain outside its range is not sent either:
  // the gain is logged with the motor's name and the call fails with INVALID_ARGUMENTS.
  void downloadTuningValuesToMotors(int16_t motorIndex, const tavlo::Variant& values);
  // Each record's gains to its own motor, in chain order.
  void downloadTuningValuesToAllMotors();

  Event<> statusChanged;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  bool homeOne(int16_t motorIndex, int16_t direction, bool force, double speed,
               double acceleration);
};

}  // namespace korrin
