// Compound files read apart from the program. Their bytes are first checked by the program's own
// reader of the structure (compound_file_check.h); a file that passes has its tree read by the
// compound-file library in the history reader process (tuner-history-reader, beside the
// program), which gets exactly the checked bytes. A crash or a run past the deadline there ends
// in an error message naming the fault, not in the end of the program, and the program takes no
// more from the reader than the file itself holds.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tuner/compound_file.h"

namespace tuner {

inline constexpr std::chrono::milliseconds kCompoundReadDeadline{60000};
inline constexpr const char* kCompoundReaderName = "tuner-history-reader";

// The tree of a file's bytes, or why there is none.
struct CompoundLoad {
  std::optional<CompoundElement> tree;
  // A clause for "The file NAME cannot be read: FAULT." ("it is not a compound file").
  std::string fault;
  // False when the fault is not the file's: the reader program could not be run.
  bool damaged = true;
};

// The bytes checked, then read by the reader program.
CompoundLoad loadCompoundFile(std::string_view bytes);
// The tree as the given program reads the bytes (given as its input), within the deadline.
CompoundLoad readCompoundTreeApart(std::string_view bytes, const std::string& program,
                                   std::chrono::milliseconds deadline);

// The reader program: kCompoundReaderName beside the running program, unless one was set (tests,
// whose programs lie elsewhere).
std::string compoundReaderProgram();
void setCompoundReaderProgram(std::string path);

// The reader program's exit codes, beside 0 for a tree on its output.
inline constexpr int kReaderNoCompoundFile = 2;
inline constexpr int kReaderInputUnreadable = 3;

}  // namespace tuner
