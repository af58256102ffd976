// Sealed memory files: a helper reads exactly the bytes handed to it, whatever anyone holding the
// descriptor (or opening it again through /proc) tries meanwhile.
#include "platform/memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace tavlo {
namespace {

TEST(MemoryFileTest, HoldsTheBytesAndRefusesEveryChange) {
  const std::string bytes = std::string("workbook\0bytes", 14) + std::string(70000, 'x');
  const FileDescriptor file = sealedMemoryFile(bytes, "test");
  ASSERT_GE(file.get(), 0);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 0);

  EXPECT_EQ(::pwrite(file.get(), "X", 1, 0), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(file.get(), 1), -1);
  const FileDescriptor again(
      ::open(("/proc/self/fd/" + std::to_string(file.get())).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(again.get(), 0);
  EXPECT_EQ(::write(again.get(), "X", 1), -1);
  EXPECT_EQ(::ftruncate(again.get(), 0), -1);

  EXPECT_EQ(readWhole(file.get()), bytes);
}

}  // namespace
}  // namespace tavlo
