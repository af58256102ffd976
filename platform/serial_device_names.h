// Port names as the system stores them ("COM3") mapped to Linux devices. "COMn" (any case) maps
// through the setting "COMn" of the key "SOFTWARE\Tavlo\SerialPorts" and defaults to
// /dev/ttyS(n-1); a name that begins with "/" is a device path used as it stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

inline constexpr const char* kSerialPortsSettingsKey = "SOFTWARE\\Tavlo\\SerialPorts";

// The device path of a port name, or nullopt when the name is neither "COMn" (n >= 1, also in
// the form "\\.\COMn") nor a path.
std::optional<std::string> serialDeviceFor(std::string_view portName);

}  // namespace tavlo
