// The motor type lookup of the motor objects.
#include "library/motorlink/motor_type_lookup.h"

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"

namespace korrin {

// Finds a motor's type through the loaded configuration, the motor record at its index and that
// record's slide, keeping the result in the caller's cache; a second function turns a type into a
// family name.
int16_t cachedMotorType(int16_t& cache, int32_t index, const std::string& name) {
  if (cache != NO_VALUE) return cache;
  try {
    const std::shared_ptr<Configuration> configuration = loadedConfiguration();
    if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const auto record = configuration->motorsData()->itemAs<MotorData>(index);
    // The record is tested first, so slideData() is not called on a null one.
    if (!record || !record->slideData())
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    cache = record->slideData()->motorType();
    return cache;
  } catch (const tavlo::AutomationError& e) {
    // Other exception types pass through to the caller.
    logMessage(LogLevel::Error, "Failed to get type for motor " + name + " ->" + e.description());
    return 0;
  }
}

std::string motorTypeName(int16_t type) {
  // Compares the whole value, not single bits: a type of 3 gives "Motor", although isDrivonType(3)
  // is true.
  switch (type) {
    case MotorConstants::TYPE_DV:
      return "Drivon";
    case MotorConstants::TYPE_VD:
      return "Vandry";
    case MotorConstants::TYPE_OZ:
      return "Oskel";
    default:
      return "Motor";
  }
}

}  // namespace korrin
