// A folder for a settings file that grants rights, made where the system's own trust rule holds:
// it and every folder above it belong to root and no one else may write them. Tests and
// benchmarks that start the executables with batch runs allowed keep their file there. The
// folder is made below the deepest folder above the test program that passes the rule (a build
// below /root or /opt), else below /run (a build below /tmp, which everyone may write); only root
// can make it. Removed with everything in it when the object goes away.
#pragma once

#include <string>

namespace tavlo::testing {

class RootTrustedFolder {
 public:
  RootTrustedFolder();
  ~RootTrustedFolder();
  RootTrustedFolder(const RootTrustedFolder&) = delete;
  RootTrustedFolder& operator=(const RootTrustedFolder&) = delete;

  // Whether the folder was made; otherwise whyNot() says why, for a test's skip message.
  bool made() const { return !path_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  const std::string& path() const { return path_; }
  // A path inside, made of the folder and the name ("Marrek/korrinLogins.ini").
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string whyNot_;
};

}  // namespace tavlo::testing
