// Whole-file reads with a bound: only a regular file is read (a link is followed to the file it
// names; a device, a pipe or a folder is refused before it is opened and again on the opened
// descriptor), and only when it holds no more bytes than the reader's limit, so that no file
// named like a program or an import can make the program read without end or allocate without
// bound.
#pragma once

#include <cstdint>
#include <string>

namespace tavlo {

enum class WholeFileProblem {
  None,
  System,           // the file cannot be opened or read: error holds errno
  NotARegularFile,  // a folder, a device, a pipe or a socket
  OverLimit,        // more bytes than the limit
};

struct WholeFileRead {
  std::string bytes;
  WholeFileProblem problem = WholeFileProblem::None;
  int error = 0;

  bool ok() const { return problem == WholeFileProblem::None; }
};

// Reads the regular file at path whole, when it holds at most limit bytes. A file that grows past
// the limit while it is read is refused as well; nothing but the limit's worth is ever held.
WholeFileRead readRegularFile(const std::string& path, uint64_t limit);

// What readRegularFile would refuse before it reads, found without opening the file: a path that
// names no regular file or one over the limit (for a reader that opens the path itself).
WholeFileRead checkRegularFile(const std::string& path, uint64_t limit);

// "64 MiB", "1.5 MiB", "512 KiB", "100 bytes": a size as the error texts give it.
std::string sizeText(uint64_t bytes);

// The sentence that tells why a file was refused, naming it and, for a file over the limit, the
// limit and what sets it (limitName, for example "the setting ProgramFileMiB"; empty: nothing
// named). Empty for a read that succeeded or failed in the system (whose errno tells why).
std::string refusalText(const std::string& path, const WholeFileRead& read, uint64_t limit,
                        const std::string& limitName = {});

}  // namespace tavlo
