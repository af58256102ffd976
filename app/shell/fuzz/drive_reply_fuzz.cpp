// Fuzz target: whatever datagram arrives, reading it as a drive reply ends with one of the three
// kinds or with "Subscript out of range" for a "MAC" reply too short for its address; a drive's
// address is exactly the six bytes after "MAC".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/shell/drive_reply.h"
#include "platform/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  try {
    const tavlo::shell::DriveReply reply = tavlo::shell::readDriveReply(datagram);
    if (reply.kind == tavlo::shell::DriveReply::Kind::Drive) {
      if (size < 9 || !datagram.starts_with("MAC")) std::abort();
      for (size_t i = 0; i < 6; ++i)
        if (reply.macAddress[i] != data[3 + i]) std::abort();
    }
  } catch (const tavlo::AutomationError& e) {
    if (e.number() != tavlo::ErrorNumber::SubscriptOutOfRange || !datagram.starts_with("MAC") ||
        size >= 9)
      std::abort();
  }
  return 0;
}
