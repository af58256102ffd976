// Motor: one motor of the connected chain, as the library's other parts see it. It holds the
// motor's chain index, its name and its motor type; a type still to be read is taken from the
// motor's record in the configuration (the motor type of its slide). The motor link adds the
// commands, moves and status of a motor here.
#pragma once

#include <cstdint>
#include <string>

#include "library/foundation/no_value.h"
#include "platform/dispatch.h"

namespace korrin {

class Motor : public tavlo::Dispatch {
 public:
  // index: the motor's position on the chain, 1 to 8 (0 addresses all motors).
  explicit Motor(int16_t index = 0) : index_(index) {}

  int16_t index() const { return index_; }

  std::string name() const { return name_; }
  // Stores the name; nothing is sent to the motor.
  void setName(const std::string& value) { name_ = value; }

  // The kept type; when it is NO_VALUE, first takes it from the configuration's record at the
  // motor's index (its slide's motorType) and keeps it. When that fails it logs "Failed to get
  // type for motor <name> -><description>" and returns 0, the type staying NO_VALUE.
  int16_t motorType();
  // NO_VALUE marks the type as still to be read.
  void setMotorType(int16_t value) { motorType_ = value; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int16_t index_ = 0;
  std::string name_;
  int16_t motorType_ = NO_VALUE;
};

}  // namespace korrin
