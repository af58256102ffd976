// Whether this user may open a serial port, and what to tell a user who may not: on Debian the
// serial devices belong to the group dialout, and only its members may open them.
#pragma once

#include <string>
#include <string_view>

namespace tavlo {

// What a failed open of a port's device means for a refused permission (EACCES, EPERM): the
// port, its device, the device's group (dialout on Debian) and how an administrator lets the user
// in. Empty for every other error, whose usual text stands.
std::string serialPermissionProblem(std::string_view portName, int error);

// The group that may open the port's device (dialout when the device names none but root's).
std::string serialPortGroup(std::string_view portName);

// The same text when the port's device exists and this user may not open it for reading and
// writing; empty when the user may, or when the port names no device that exists.
std::string serialPortAccessProblem(std::string_view portName);

// The check behind serialPortAccessProblem: 0 when the device may be read and written, else the
// system's error. Tests that run as root (who may open every device) replace it and get the one
// before back.
using DeviceAccessCheck = int (*)(const char* device);
DeviceAccessCheck replaceDeviceAccessCheck(DeviceAccessCheck check);

}  // namespace tavlo
