// Reading the Ethernet drives' replies.
#include "app/shell/drive_reply.h"

#include "platform/automation_error.h"

namespace tavlo::shell {

DriveReply readDriveReply(std::string_view datagram) {
  DriveReply reply;
  if (datagram.starts_with("MAC")) {
    // The address is bytes 3 to 8, counted from 0.
    constexpr size_t first = 3;
    if (datagram.size() < first + reply.macAddress.size())
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    for (size_t i = 0; i < reply.macAddress.size(); ++i)
      reply.macAddress[i] = static_cast<uint8_t>(datagram[first + i]);
    reply.kind = DriveReply::Kind::Drive;
  } else if (datagram.starts_with("CONF OK!")) {
    reply.kind = DriveReply::Kind::Configured;
  }
  return reply;
}

}  // namespace tavlo::shell
