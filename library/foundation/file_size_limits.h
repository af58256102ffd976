// The most bytes that the program reads of one file, by kind of file. Read from the settings key
// "SOFTWARE\Marrek\korrin\Files" (per user, else machine-wide) at every read, in MiB:
// "ProgramFileMiB" (program files .mmp, .smp and .bcd texts, compiled programs), "ImportFileMiB"
// (DXF drawings, text tables and workbooks of the point import) and "TextFileMiB" (files read
// through Utils: templates, BCD files, the keyword colouring file, scripts' reads and copies);
// each 64 MiB unless set to a whole number of at least 1.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

inline constexpr const char* kFileSettingsKey = "SOFTWARE\\Marrek\\korrin\\Files";
inline constexpr uint64_t kDefaultFileSizeLimit = uint64_t{64} << 20;

enum class FileKind { Program, Import, Text };

// The limit in force for the kind, in bytes.
uint64_t fileSizeLimit(FileKind kind);
// What sets it, as the error texts name it: "the setting ProgramFileMiB in section [Files] of
// Marrek/korrin.ini in the user's configuration folder ... or the machine's ...".
std::string fileSizeLimitName(FileKind kind);

}  // namespace korrin
