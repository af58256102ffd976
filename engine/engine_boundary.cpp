// Reporting engine failures at the public interfaces.
#include "engine/engine_boundary.h"

#include "engine/engine_log.h"

namespace dri {

uint32_t logSourceOf(EngineInterface iface) {
  switch (iface) {
    case EngineInterface::IDRIComm:
      return LogSource::Link;
    case EngineInterface::IDRICMotion:
      return LogSource::HostMode;
    case EngineInterface::IDRIPath:
      return LogSource::Path;
    case EngineInterface::IDRIScan:
    case EngineInterface::IDRIErrors:
      return LogSource::Compiler;
    case EngineInterface::IDRIMotor:
      return LogSource::Motor;
  }
  return 0;
}

int32_t helpContextOf(const CDRIException& e) {
  const uint32_t context = ((static_cast<uint32_t>(e.motor()) & 0xFFFFu) << 16) |
                           (static_cast<uint32_t>(e.code()) & 0xFFFFu);
  return static_cast<int32_t>(context);
}

tavlo::AutomationError reportError(EngineInterface iface, const CDRIException& e) {
  // The log adds its own line end, so the line is followed by an empty one.
  EngineLog::instance().write(logSourceOf(iface), "****** Exception:" + e.message() + "\n");
  return tavlo::AutomationError(kEngineFailure, e.message(), kEngineErrorSource, helpContextOf(e),
                                kEngineHelpFile);
}

}  // namespace dri
