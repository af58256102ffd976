// Files that grant rights (who may log in as developer, who may start batch runs): opened without
// following links, and trusted only when the file and every folder above it belong to the trusted
// owner and no one else may write them, checked on the open descriptors themselves. A user who
// cannot write any of them cannot put a file of their own in that place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_descriptor.h"

namespace tavlo {

// Whose files are trusted, and from which folder down the path is checked.
struct TrustRule {
  uid_t owner = 0;  // root
  // The path must lie below this folder; it and every folder after it are checked. The system's
  // rule checks from the root folder; tests check from a folder of their own.
  std::string checkedFrom = "/";
};

// An open file that passed the checks, or why it did not.
class TrustedFile {
 public:
  // Opens an absolute path ("." and ".." refused) under the rule. Never throws.
  static TrustedFile open(const std::string& path, const TrustRule& rule = {});

  bool trusted() const { return descriptor_.get() >= 0; }
  bool missing() const { return missing_; }
  // Why the file is not trusted: it does not exist, it is a link, it or a folder above it has
  // another owner or may be written by others. Empty when trusted.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }
  // Whether the path still leads to the file that was checked (nothing replaced it since).
  bool stillAtItsPath() const;
  // The bytes of the checked file, read from its open descriptor; nothing when it is not trusted
  // or cannot be read.
  std::optional<std::string> contents() const;

 private:
  TrustedFile(std::string path, FileDescriptor descriptor, std::string problem, bool missing);

  std::string path_;
  FileDescriptor descriptor_;
  std::string problem_;
  bool missing_ = false;
};

}  // namespace tavlo
