// A stand-in for an outside tool in the launcher's tests. With TAVLO_STUB_DEVICE it opens that
// serial device and takes its lock, as a tool using the motor chain's port would, and writes
// "opened" (or "busy") into the file TAVLO_STUB_REPORT; with TAVLO_STUB_HOLD it keeps running
// until that file exists (at most 30 s).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main() {
  const char* device = std::getenv("TAVLO_STUB_DEVICE");
  const char* report = std::getenv("TAVLO_STUB_REPORT");
  const char* hold = std::getenv("TAVLO_STUB_HOLD");
  std::string result = "started";
  int fd = -1;
  if (device && *device) {
    fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    result = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "opened" : "busy";
  }
  if (report && *report) {
    const std::string temporary = std::string(report) + ".part";
    std::ofstream(temporary) << result;
    std::filesystem::rename(temporary, report);
  }
  if (hold && *hold) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(hold) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (fd >= 0) ::close(fd);
  return 0;
}
