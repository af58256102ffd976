// The load step of the operator panel's slave.
#include "library/script/hmi_host.h"

#include <exception>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/hmi.h"
#include "platform/automation_error.h"

namespace korrin {

std::shared_ptr<HmiSlave> startOperatorPanel(Hmi& hmi, HmiSlave::Settings settings) {
  logMessage(LogLevel::DEVELOPER, "Initializing Modbus control");
  auto slave = std::make_shared<HmiSlave>(std::move(settings));
  try {
    slave->start();
  } catch (const std::exception& failure) {
    logMessage(LogLevel::Error,
               "Error encountered while initializing controls (HMI Modbus "
               "control) -> " +
                   tavlo::descriptionOf(failure));
    return slave;
  }
  // Hmi receives the slave after a successful start; on the failure path it is not called, so its
  // table is neither loaded nor stored. From here on, Hmi and the host share ownership of the
  // slave.
  hmi.initialize(slave);
  return slave;
}

}  // namespace korrin
