// The root-trusted folder of tests: found by asking the system's own trust check.
#include "testsupport/trusted_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/trusted_file.h"

namespace tavlo::testing {

namespace {

namespace fs = std::filesystem;

// Whether a file below the folder would pass the system's rule: the check of a missing name
// there fails for no other reason than that it is missing.
bool passesTheRule(const std::string& folder) {
  const TrustedFile probe = TrustedFile::open(folder + "/.tavlo-trust-probe");
  return probe.missing();
}

// Where the folder may be made, the best first: the deepest folder above the test program that
// passes the rule (never the root folder itself), then /run.
std::vector<std::string> candidates() {
  std::vector<std::string> places;
  std::error_code error;
  fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  for (; !error && folder.has_relative_path(); folder = folder.parent_path()) {
    if (passesTheRule(folder.string())) {
      places.push_back(folder.string());
      break;
    }
  }
  if (passesTheRule("/run")) places.push_back("/run");
  return places;
}

}  // namespace

RootTrustedFolder::RootTrustedFolder() {
  if (::geteuid() != 0) {
    whyNot_ =
        "the settings file that grants rights must belong to root, and these tests run as "
        "user " +
        std::to_string(::geteuid());
    return;
  }
  for (const std::string& place : candidates()) {
    std::string pattern = place + "/tavlo-rights-XXXXXX";
    if (!::mkdtemp(pattern.data())) continue;
    ::chmod(pattern.c_str(), 0755);
    if (passesTheRule(pattern)) {
      path_ = pattern;
      return;
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
  }
  whyNot_ =
      "no folder here passes the trust rule of the settings file that grants rights "
      "(root owns it and every folder above it, no one else may write them): not the "
      "folders above the test program, not /run";
}

RootTrustedFolder::~RootTrustedFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace tavlo::testing
