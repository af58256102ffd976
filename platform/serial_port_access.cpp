// Serial port permissions: the device's group and the words for a user who is not in it.
#include "platform/serial_port_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/serial_device_names.h"

namespace tavlo {
namespace {

// The group that owns the serial devices on Debian, named when the device's own is unknown.
constexpr const char* kSerialGroup = "dialout";

int systemAccessCheck(const char* device) {
  return ::access(device, R_OK | W_OK) == 0 ? 0 : errno;
}

std::atomic<DeviceAccessCheck>& accessCheck() {
  static std::atomic<DeviceAccessCheck> check{&systemAccessCheck};
  return check;
}

// The device's group; a device that only root's group may open (as in some containers) names
// the serial group all the same, since joining root's group is no advice to give.
std::string groupOf(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0 || info.st_gid == 0) return kSerialGroup;
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return kSerialGroup;
  return found->gr_name;
}

std::string userName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user && *user ? user : "USER";
}

}  // namespace

std::string serialPortGroup(std::string_view portName) {
  return groupOf(serialDeviceFor(portName).value_or(std::string(portName)));
}

std::string serialPermissionProblem(std::string_view portName, int error) {
  if (error != EACCES && error != EPERM) return {};
  const std::string device = serialDeviceFor(portName).value_or(std::string(portName));
  const std::string port(portName);
  const std::string group = groupOf(device);
  const std::string user = userName();
  return "The serial port " + port + (device == port ? "" : " (" + device + ")") +
         " cannot be opened: permission denied. Only members of the group " + group +
         " may open it (on Debian the group dialout owns the serial ports): an administrator "
         "adds the user with \"sudo adduser " +
         user + " " + group + "\", and " + user + " logs in again.";
}

std::string serialPortAccessProblem(std::string_view portName) {
  const std::optional<std::string> device = serialDeviceFor(portName);
  if (!device) return {};
  struct stat info {};
  if (::stat(device->c_str(), &info) != 0) return {};
  return serialPermissionProblem(portName, accessCheck().load()(device->c_str()));
}

DeviceAccessCheck replaceDeviceAccessCheck(DeviceAccessCheck check) {
  return accessCheck().exchange(check ? check : &systemAccessCheck);
}

}  // namespace tavlo
