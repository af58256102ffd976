// The load step of the hidden host frmInvisible: it makes the EBC control ("Vrel.EBCComm") that
// the host carries, looks on the network for the module whose address is the configured one,
// selects it in the control and tells the library's I/O object whether it was found.
#pragma once

#include <memory>
#include <string>

namespace korrin {

class HiddenHost;
class IIOData;

// The name under which the host keeps the control.
inline constexpr const char* kEbcControlPart = "ebcComm";

// True when every part of the device's dotted address equals, trimmed and compared as text, the
// part of the configured address at the same place ("010" is not "10"). Parts of the configured
// address beyond the device's are not looked at; a configured address with fewer parts fails with
// subscript out of range (9).
bool deviceAddressMatches(const std::string& deviceIp, const std::string& configuredIp);

// With a configured address: makes the control, keeps it on the host and searches the module for
// ioData (a plant without an address gets no control and no search). Any
// failure is logged ("Error encountered while initializing controls (check VrelEBCComm.ocx) -> "
// and the description) and leaves the module not found; nothing is raised.
void loadExternalIOHost(HiddenHost& host, const std::shared_ptr<IIOData>& ioData);

}  // namespace korrin
