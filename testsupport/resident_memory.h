// The resident memory of the test process, for tests that show an operation keeps it small: the
// peak resident size (VmHWM) is reset through /proc/self/clear_refs, and the growth of the peak
// above what was resident at the reset is read back after the operation.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace tavlo::testing {

class PeakResidentGrowth {
 public:
  // Resets the peak to the present resident size.
  PeakResidentGrowth() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = statusBytes("VmRSS:");
  }
  // How far the peak rose above the resident size at the start, in bytes; nothing when the
  // system does not tell.
  std::optional<uint64_t> bytes() const {
    const std::optional<uint64_t> peak = statusBytes("VmHWM:");
    if (!peak || !start_) return std::nullopt;
    return *peak > *start_ ? *peak - *start_ : 0;
  }
  uint64_t mebibytes() const { return bytes().value_or(UINT64_MAX) >> 20; }

 private:
  static std::optional<uint64_t> statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size())) * 1024;
    return std::nullopt;
  }
  std::optional<uint64_t> start_;
};

}  // namespace tavlo::testing
