// Serial port permissions: the words for a refused open name the port, its device and the group
// that may open it; a port file whose mode shuts out an ordinary user is found by the real check
// (run in a child process as the user nobody when the tests run as root).
#include "platform/serial_port_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

// A port file of the group dialout where that group exists (the test's own group otherwise);
// returns the group's name as the words must give it.
std::string portFileGroup(const std::string& file) {
  if (const group* dialout = ::getgrnam("dialout")) {
    if (::chown(file.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) == 0) return "dialout";
  }
  struct stat info {};
  ::stat(file.c_str(), &info);
  const group* own = ::getgrgid(info.st_gid);
  return info.st_gid == 0 || !own ? "dialout" : own->gr_name;
}

TEST(SerialPortAccess, ARefusedPermissionNamesThePortItsDeviceAndTheGroup) {
  testing::TempFolder folder;
  const std::string device = folder.write("ttyUSB7", "");
  const std::string group = portFileGroup(device);
  for (int error : {EACCES, EPERM}) {
    const std::string text = serialPermissionProblem(device, error);
    EXPECT_NE(text.find("The serial port " + device + " cannot be opened: permission denied"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Only members of the group " + group + " may open it"), std::string::npos)
        << text;
    EXPECT_NE(text.find("sudo adduser "), std::string::npos) << text;
  }
  // A port name of the system names its device too.
  testing::ScopedSettingsFolders settings;
  EXPECT_NE(serialPermissionProblem("COM3", EACCES).find("COM3 (/dev/ttyS2)"), std::string::npos);
  for (int error : {0, ENOENT, EBUSY, ENOTTY, EIO})
    EXPECT_EQ(serialPermissionProblem(device, error), "") << error;
}

TEST(SerialPortAccess, APortFileThatAnOrdinaryUserMayNotOpenIsFound) {
  testing::TempFolder folder;
  const std::string device = folder.write("ttyUSB8", "");
  const std::string group = portFileGroup(device);
  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

  // The check runs as an ordinary user: this process when it is one, else a child that becomes
  // the user nobody and hands back what it found.
  std::string found;
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(device.c_str(), 0), 0);
    found = serialPortAccessProblem(device);
  } else {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      const std::string text = serialPortAccessProblem(device);
      const bool written =
          ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(written ? 0 : 3);
    }
    ::close(pipeEnds[1]);
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
      found.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_NE(found.find("The serial port " + device + " cannot be opened"), std::string::npos)
      << found;
  EXPECT_NE(found.find("group " + group), std::string::npos) << found;

  // A port the user may open, and a port without a device, give no words.
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  EXPECT_EQ(serialPortAccessProblem(device), "");
  EXPECT_EQ(serialPortAccessProblem(folder.file("ttyUSB9")), "");
  EXPECT_EQ(serialPortAccessProblem("not a port"), "");
}

TEST(SerialPortAccess, TheAccessCheckCanBeReplacedAndPutBack) {
  testing::TempFolder folder;
  const std::string device = folder.write("ttyUSB6", "");
  const DeviceAccessCheck before = replaceDeviceAccessCheck([](const char*) { return EACCES; });
  EXPECT_NE(serialPortAccessProblem(device), "");
  replaceDeviceAccessCheck(before);
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  EXPECT_EQ(serialPortAccessProblem(device), "");
}

}  // namespace
}  // namespace tavlo
