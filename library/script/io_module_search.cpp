// The module search of frmInvisible's load: the configured address against every EBC device on
// the network.
#include "library/script/io_module_search.h"

#include <exception>
#include <vector>

#include "library/foundation/hidden_host.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/io_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/object_factory.h"
#include "platform/value_rules.h"
#include "platform/variant.h"

namespace korrin {

namespace {

// Finds the configured I/O module on the network when the hidden host loads, and records the
// result in the I/O object. loadExternalIOHost makes the control and keeps it on the host, then
// searchModule walks the control's device list and compares addresses part by part. A match is
// selected in the control, which later point reads and writes rely on. Errors from creation,
// search or comparison end in one catch that logs them.
std::vector<std::string_view> dottedParts(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The text after the last dot is a part too, so there is at least one: "10." gives "10" and an
  // empty part, and an empty text gives one empty part.
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Finds the configured module among the devices the control lists; selects it when found.
bool searchModule(tavlo::Dispatch& control, const std::string& configuredIp) {
  std::vector<tavlo::Variant> none;
  const int32_t count =
      tavlo::invokeMember(control, "BrowseDevices", tavlo::MemberKind::Method, none).toLong();
  logMessage(LogLevel::info, std::to_string(count) + " external IODevice(s) detected.");
  for (int32_t device = 0; device < count; ++device) {
    std::vector<tavlo::Variant> index = {tavlo::Variant(device)};
    const std::string ip =
        tavlo::invokeMember(control, "GetDeviceIP", tavlo::MemberKind::Method, index).toString();
    if (deviceAddressMatches(ip, configuredIp)) {
      logMessage(LogLevel::info, "Configured IP address " + configuredIp +
                                     " is same as a device IP found on the network. Using the "
                                     "device for external IOs.");
      // Devices are numbered from 0. The first match wins, and the devices after it are not
      // queried.
      tavlo::assignMember(control, "SelectedDevice", tavlo::Variant(device));
      return true;
    }
    logMessage(LogLevel::WARNING, "Configured IP address " + configuredIp +
                                      " is not same as the device IP " + ip +
                                      " found on the network.");
  }
  return false;
}

}  // namespace

bool deviceAddressMatches(const std::string& deviceIp, const std::string& configuredIp) {
  const std::vector<std::string_view> device = dottedParts(deviceIp);
  const std::vector<std::string_view> configured = dottedParts(configuredIp);
  for (size_t part = 0; part < device.size(); ++part) {
    if (part >= configured.size())
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    if (tavlo::trimBlanks(device[part]) != tavlo::trimBlanks(configured[part])) return false;
  }
  return true;
}

void loadExternalIOHost(HiddenHost& host, const std::shared_ptr<IIOData>& ioData) {
  logMessage(LogLevel::DEVELOPER, "Initializing External IO Subsystem");
  bool found = false;
  try {
    // Without a configured address no module is searched, and none is ever used: the control
    // (and the HEI library it loads) is made only for a plant that has a module.
    const std::string configuredIp = ioData ? ioData->ioIP() : std::string();
    if (!configuredIp.empty()) {
      const std::shared_ptr<tavlo::Dispatch> control = tavlo::createObject("Vrel.EBCComm");
      if (!control) throw tavlo::AutomationError(tavlo::ErrorNumber::CantCreateObject);
      // The host gets the control before the search, so it carries one even when no device
      // matches. The found flag, not the control's presence, tells whether a module was found.
      host.keep(kEbcControlPart, control);
      found = searchModule(*control, configuredIp);
    }
  } catch (const std::exception& e) {
    logMessage(LogLevel::Error,
               "Error encountered while initializing controls (check VrelEBCComm.ocx) -> " +
                   tavlo::descriptionOf(e));
    found = false;
  }
  // This runs after a match, a failure and a skipped search alike, so a true left from an earlier
  // load does not survive.
  if (ioData) ioData->setExternalDeviceFound(found);
}

}  // namespace korrin
