// Ethernet: the request texts of the Ethernet drive discovery and configuration exchange, and
// EthernetConstants, the ports of that exchange. The login dialog sends the texts over UDP and
// handles the replies; this class is the one home of the texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"
#include "platform/variant.h"

namespace korrin {

namespace EthernetConstants {
enum : int32_t {
  UDP_DSP_PORT = 2003,
  TCP_DSP_PORT = 2001,
  UDP_HOST_PORT = 2007,
};
}  // namespace EthernetConstants

class Ethernet final : public tavlo::Dispatch {
 public:
  // Every request passes through here: the one place where an envelope around the request
  // texts would go. Today the text goes out unchanged.
  std::string applyEnvelope(const std::string& cmd) const;
  // The discovery request: "HELLO F2812?".
  std::string getProvisioningProtocol() const;
  // The configuration request: "CONF" followed by the four values as text, with no separators.
  // The caller checks and formats the addresses before.
  std::string getConfigurationProtocol(const tavlo::Variant& macAddress,
                                       const tavlo::Variant& ipAddress,
                                       const tavlo::Variant& netmaskAddress,
                                       const tavlo::Variant& gatewayAddress) const;

  const tavlo::ClassInfo& classInfo() const override;
};

}  // namespace korrin
