// The compiled program file (".dvx"): the layout of a checked program in the motor's counting
// (body addresses, checksums, label table size) and the file's bytes: header, label table and
// body with every control-flow keyword and jump rewritten to carry its target's address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compiler/program_text.h"

namespace dri {

struct ProgramLayout {
  uint16_t bodyLength = 0;     // in the motor's counting
  int32_t bodyChecksum = 0;    // over the body in source form, bytes taken as signed
  int32_t labelChecksum = 0;   // low plus high byte of every label definition's address
  int32_t labelSlotCount = 0;  // entries of the label table, a multiple of 4
};

// The largest body the file can describe: addresses are 16-bit.
inline constexpr int64_t kMaxBodyLength = 0xFFFF;

// Sets the body address of every token that is written and computes the layout. Returns the
// first token that ends beyond kMaxBodyLength, or kNoToken when the body fits.
TokenRef computeLayout(const std::vector<ProgramLine>& lines, std::vector<ProgramToken>& tokens,
                       const LabelList& labels, ProgramLayout& layout);

// The file's bytes for a program checked without errors and laid out by computeLayout.
std::string programFileBytes(const std::vector<ProgramLine>& lines,
                             const std::vector<ProgramToken>& tokens, const LabelList& labels,
                             const ProgramLayout& layout);

// The compiled file's name for a source file: the file name's extension replaced by ".dvx",
// or ".dvx" appended when the file name has none.
std::string programFileNameFor(const std::string& sourceName);

}  // namespace dri
