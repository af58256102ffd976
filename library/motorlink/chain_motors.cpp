// chainMotorAt over the slides' live list of chain motors.
#include "library/motorlink/chain_motors.h"

#include "library/motorlink/imotor.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace korrin {

std::shared_ptr<IMotor> chainMotorAt(int32_t position) {
  // The local pointer keeps the list alive during the lookup, and the returned pointer shares
  // ownership, so the caller's motor survives even if the list drops it afterwards.
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  std::shared_ptr<IMotor> motor = motors->itemAs<IMotor>(position);
  if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return motor;
}

}  // namespace korrin
