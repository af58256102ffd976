// The fixed programs and replies of program transfer: the built-in compiled programs the link
// downloads on its own, and the RCKS report by which a motor shows its program memory.
#pragma once

#include <string_view>

namespace dri {

using namespace std::string_view_literals;

// Leaves a motor with an empty program: header, four empty label slots, "END", LF, LF, then the
// end bytes FF FF 20 (51 bytes).
inline constexpr std::string_view kEmptyProgram =
    "$40000000EB00000500000000040000000000000000END\n\n\xFF\xFF\x20"sv;
// Answers "a=a" and CR when run (67 bytes with the end bytes).
inline constexpr std::string_view kProbeProgram =
    "$40000004BF00001500000000040000000000000000PRINT(\"a=a\",#13)\nEND\n\xFF\xFF\x20"sv;
// Ends an aborted load (18 bytes).
inline constexpr std::string_view kAbortFiller = "123456789012345\xFF\xFF\x20"sv;
// Ends every downloaded program.
inline constexpr std::string_view kProgramEnd = "\xFF\xFF\x20"sv;

// Exactly 15 characters: six hexadecimal digits (either case), a space, six hexadecimal digits,
// a space, and "P" (checksum passed) or "F" (failed).
bool isRcksReport(std::string_view reply);

}  // namespace dri
