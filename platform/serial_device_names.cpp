// Mapping of "COMn" port names to devices.
#include "platform/serial_device_names.h"

#include <cstdint>

#include "platform/settings_store.h"
#include "platform/text_case.h"

namespace tavlo {

// Turns a port name into a device path: a path passes through untouched, while a COM name is
// reduced to its number, looked up in the settings and, failing that, given the default device.
std::optional<std::string> serialDeviceFor(std::string_view portName) {
  if (portName.starts_with('/')) return std::string(portName);
  if (portName.starts_with("\\\\.\\")) portName.remove_prefix(4);
  if (portName.size() < 4 || !equalsNoCase(portName.substr(0, 3), "COM")) return std::nullopt;
  uint32_t number = 0;
  for (char c : portName.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so number is at most 9999 before it is multiplied and a long digit
    // string cannot wrap.
    if (number > 9999) return std::nullopt;
  }
  if (number == 0) return std::nullopt;
  // Rebuilt from the number, so "com03" looks up "COM3".
  const std::string name = "COM" + std::to_string(number);
  if (auto key = SettingsStore::openUserThenMachine(kSerialPortsSettingsKey)) {
    if (auto device = key->text(name); device && !device->empty()) return device;
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace tavlo
