// The resident memory of the test process: how much its peak grew over a call. The peak is set
// back to the present resident size before the call (Linux's clear_refs), so an earlier test's
// peak does not count.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace tuner::testing {

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it is not there.
inline int64_t statusKilobytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    int64_t kilobytes = -1;
    value >> kilobytes;
    return kilobytes;
  }
  return -1;
}

// Bytes by which the peak resident memory rose above the resident memory before the call.
inline int64_t peakResidentGrowth(const std::function<void()>& call) {
  const int64_t before = statusKilobytes("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";
  call();
  return (statusKilobytes("VmHWM") - before) * 1024;
}

}  // namespace tuner::testing
