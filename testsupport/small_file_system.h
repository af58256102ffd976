// A small file system of its own for tests of full disks: a tmpfs of a few kibibytes mounted on
// a temporary folder (root only: tests skip with the reason elsewhere), unmounted at the end.
#pragma once

#include <cstddef>
#include <string>

#include "testsupport/temp_folder.h"

namespace tavlo::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(size_t bytes = 64 * 1024);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  // Why it could not be mounted (for the skip message); empty when mounted.
  const std::string& failure() const { return failure_; }
  // The path of a file or folder inside.
  std::string file(const std::string& name) const { return folder_.file(name); }
  // Fills what is left with the file "filler", so that the next write of any size fails with
  // "no space left"; emptying it gives the room back.
  void fill() const;
  void empty() const;

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace tavlo::testing
