// The replies of Ethernet drives to the login dialog's requests, read from one datagram: a
// drive announcing itself ("MAC" and its six address bytes), a drive confirming its new
// addresses ("CONF OK!"), or anything else.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavlo::shell {

struct DriveReply {
  enum class Kind { Drive, Configured, Unknown };
  Kind kind = Kind::Unknown;
  // The drive's MAC address (a Drive reply only).
  std::array<uint8_t, 6> macAddress{};
};

// Reads a datagram, one character per byte. A "MAC" reply too short to hold the six address
// bytes fails with "Subscript out of range" (9).
DriveReply readDriveReply(std::string_view datagram);

}  // namespace tavlo::shell
