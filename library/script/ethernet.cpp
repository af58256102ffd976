// Ethernet: the request texts of the Ethernet drive exchange and the member table.
#include "library/script/ethernet.h"

#include "platform/member_table.h"

namespace korrin {

std::string Ethernet::applyEnvelope(const std::string& cmd) const {
  return cmd;
}

std::string Ethernet::getProvisioningProtocol() const {
  return applyEnvelope("HELLO F2812?");
}

// The values "A1", "B2", "C3" and "D4" give "CONFA1B2C3D4". Nothing marks where one value ends, so
// the order here must stay as it is and the caller must supply texts that can be told apart by
// position.
std::string Ethernet::getConfigurationProtocol(const tavlo::Variant& macAddress,
                                               const tavlo::Variant& ipAddress,
                                               const tavlo::Variant& netmaskAddress,
                                               const tavlo::Variant& gatewayAddress) const {
  return applyEnvelope("CONF" + macAddress.toString() + ipAddress.toString() +
                       netmaskAddress.toString() + gatewayAddress.toString());
}

const tavlo::ClassInfo& Ethernet::classInfo() const {
  // Built once, at the first call. The quoted parameter names are separate from the C++ ones and
  // must follow the order of the method's parameters.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Ethernet>("Ethernet")
          .method("applyEnvelope", &Ethernet::applyEnvelope, {{"cmd"}})
          .method("getProvisioningProtocol", &Ethernet::getProvisioningProtocol)
          .method("getConfigurationProtocol", &Ethernet::getConfigurationProtocol,
                  {{"mac_address"}, {"ip_address"}, {"netmask_address"}, {"gateway_address"}})
          .build();
  return info;
}

}  // namespace korrin
