// BCD program files (".bcd", and the customer program ".cus"): the breadcrumb of the stored
// points they use, the common mode, speed and acceleration or per-point values, and the names of
// the single-motor programs generated from them, one per motor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo::editors {

// The values a BCD program holds besides its breadcrumb.
struct BcdValues {
  int16_t different = 0;  // 1: each point's own mode, speed and acceleration
  int16_t mode = 0;       // common mode: 0 absolute, 1 relative
  int16_t speed = 10;     // common speed, percent
  int16_t acceleration = 10;
};

struct BcdProgram {
  std::string breadcrumb;
  BcdValues values;
  // False for a file of the breadcrumb alone: its editor writes the complete file at once.
  bool complete = false;
};

// Reads the file through the library's line reader (CR LF, CR and LF end a line). Nothing when
// it is missing, unreadable or empty (the reader or this function logged why). A value that is no
// decimal whole number from -32768 to 32767 keeps its default, with a WARNING naming the file and
// the line; a fraction rounds half to even. A "different" or "mode" digit other than 0 or 1 reads
// as 0, with a WARNING.
std::optional<BcdProgram> readBcdProgram(const std::string& path);

// The complete file's text: the breadcrumb and the four values, one a line, each line but the
// last followed by CR LF (the library's writer ends the last).
std::string bcdProgramText(const std::string& breadcrumb, const BcdValues& values);
// Writes the complete file through the library's writer; false after its log line.
bool writeBcdProgram(const std::string& path, const std::string& breadcrumb,
                     const BcdValues& values);

// The point limit: 12 with per-point values, else 100.
int16_t bcdPointLimit(int16_t different);

// The single-motor program generated for the motor (chain index from 1): the program's path
// without its last four characters, "_", the index and ".smp".
std::string generatedProgramPath(const std::string& bcdPath, int32_t motorIndex);

}  // namespace tavlo::editors
