// The boundary of the engine's public interfaces: a member runs its work inside guardMember, which
// turns any failure into the automation error callers see, after logging it. The error's help
// context carries the engine code in the low 16 bits and the motor address in the high 16 bits.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "engine/dri_exception.h"
#include "platform/automation_error.h"

namespace dri {

// The public interfaces of the engine; each logs at its own source bit.
enum class EngineInterface { IDRIComm, IDRICMotion, IDRIPath, IDRIScan, IDRIErrors, IDRIMotor };

// The error number of every engine failure: the generic failure result 0x80004005.
inline constexpr int32_t kEngineFailure = static_cast<int32_t>(0x80004005u);
inline constexpr const char* kEngineHelpFile = "DRIEngine.chm";
inline constexpr const char* kEngineErrorSource = "No Source";

uint32_t logSourceOf(EngineInterface iface);

// The help context of an engine error: (motor & 0xFFFF) * 65536 + (code & 0xFFFF).
int32_t helpContextOf(const CDRIException& e);

// Logs "****** Exception:<message>\n" at the interface's source and builds the automation error.
tavlo::AutomationError reportError(EngineInterface iface, const CDRIException& e);

// Runs a member's work; a CDRIException becomes its automation error, any other failure the
// unexpected-exception error (code 1).
template <class Body>
decltype(auto) guardMember(EngineInterface iface, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const CDRIException& e) {
    throw reportError(iface, e);
  } catch (const tavlo::AutomationError&) {
    throw;  // already reported by an inner member
  } catch (...) {
    throw reportError(iface, CDRIException(EngineCode::Unexpected));
  }
}

// The engine code and motor address carried by an engine error's help context.
inline int32_t engineCodeOf(const tavlo::AutomationError& e) {
  return e.helpContext() & 0xFFFF;
}
inline int32_t engineMotorOf(const tavlo::AutomationError& e) {
  return (e.helpContext() >> 16) & 0xFFFF;
}

}  // namespace dri
