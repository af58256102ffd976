// Motor: name and the motor type read lazily from the configuration.
#include "library/motorlink/motor.h"

#include "library/foundation/library_links.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {

int16_t Motor::motorType() {
  if (motorType_ != NO_VALUE) return motorType_;
  try {
    const std::shared_ptr<Configuration> configuration = loadedConfiguration();
    if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const auto record = configuration->motorsData()->itemAs<MotorData>(index_);
    if (!record || !record->slideData())
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    motorType_ = record->slideData()->motorType();
    return motorType_;
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Failed to get type for motor " + name_ + " ->" + e.description());
    return 0;
  }
}

const tavlo::ClassInfo& Motor::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<Motor>("Motor")
                                           .property("name", &Motor::name, &Motor::setName)
                                           .get("motorType", &Motor::motorType)
                                           .let("motorType", &Motor::setMotorType)
                                           .build();
  return info;
}

}  // namespace korrin
