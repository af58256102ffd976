// Reading and writing BCD program files, and the names of their generated programs.
#include "app/editors/bcd_file.h"

#include <QString>
#include <cctype>
#include <charconv>
#include <string_view>

#include "app/editors/bcd_services.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/script/program_data.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace tavlo::editors {
namespace {

// A decimal number: an optional sign, digits, and an optional point with digits after it (at
// least one digit in all). Nothing for any other text, the empty text included.
std::optional<double> decimalNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  bool anyDigit = false;
  bool point = false;
  for (const char c : digits) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      anyDigit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!anyDigit) return std::nullopt;
  double value = 0;
  const char* begin = digits.data();
  const auto [end, error] = std::from_chars(begin, begin + digits.size(), value);
  if (error != std::errc() || end != begin + digits.size()) return std::nullopt;
  return text.front() == '-' ? -value : value;
}

// The value of a line: the text between the first "=" and the next one (or the line's end), as
// a whole number of 16 bits, fractions rounded half to even.
std::optional<int16_t> lineValue(std::string_view line) {
  const size_t start = line.find('=') + 1;
  const size_t end = line.find('=', start);
  const std::optional<double> number =
      decimalNumber(line.substr(start, end == std::string_view::npos ? end : end - start));
  if (!number) return std::nullopt;
  const double whole = tavlo::roundHalfEven(*number);
  if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
  return static_cast<int16_t>(whole);
}

void warn(const std::string& path, int32_t line, const std::string& what) {
  shell::windowLog(korrin::LogLevel::WARNING,
                   "BCD program " + path + ", line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::optional<BcdProgram> readBcdProgram(const std::string& path) {
  const std::shared_ptr<tavlo::Collection> lines = bcdUtils().fileToCollection(path, "", false);
  if (!lines || lines->count() == 0) {
    // A missing or unreadable file was logged by the reader; an empty one is said here.
    if (lines && bcdUtils().isFilePresent(path))
      shell::windowLog(korrin::LogLevel::Error, "The BCD program " + path + " is empty.");
    return std::nullopt;
  }
  BcdProgram program;
  program.breadcrumb = std::string(tavlo::trimBlanks(lines->item(1).toString()));
  program.complete = lines->count() >= 2;
  for (int32_t number = 2; number <= lines->count(); ++number) {
    const std::string text = lines->item(number).toString();
    const std::string_view line = tavlo::trimBlanks(text);
    int16_t* target = nullptr;
    bool digit = false;
    if (line.starts_with("different=") && line.size() == 11) {
      target = &program.values.different;
      digit = true;
    } else if (line.starts_with("mode=") && line.size() == 6) {
      target = &program.values.mode;
      digit = true;
    } else if (line.starts_with("V=")) {
      target = &program.values.speed;
    } else if (line.starts_with("A=")) {
      target = &program.values.acceleration;
    } else {
      continue;
    }
    const std::string key(line.substr(0, line.find('=')));
    const std::optional<int16_t> value = lineValue(line);
    if (!value) {
      warn(path, number,
           "\"" + std::string(line) + "\" holds no whole number from -32768 to 32767; " + key +
               " keeps " + std::to_string(*target) + ".");
    } else if (digit && *value != 0 && *value != 1) {
      // Only 0 and 1 have a meaning: table, point limit and generated programs all read 0.
      warn(path, number, "\"" + std::string(line) + "\" is neither 0 nor 1; " + key + " reads 0.");
      *target = 0;
    } else {
      *target = *value;
    }
  }
  return program;
}

std::string bcdProgramText(const std::string& breadcrumb, const BcdValues& values) {
  return breadcrumb + "\r\ndifferent=" + std::to_string(values.different) +
         "\r\nmode=" + std::to_string(values.mode) + "\r\nV=" + std::to_string(values.speed) +
         "\r\nA=" + std::to_string(values.acceleration);
}

bool writeBcdProgram(const std::string& path, const std::string& breadcrumb,
                     const BcdValues& values) {
  return bcdUtils().writeFileReporting(path, bcdProgramText(breadcrumb, values), false);
}

int16_t bcdPointLimit(int16_t different) {
  return different == 1 ? korrin::BCDConstants::BCD_MAX_NODES_DIFFERENT
                        : korrin::BCDConstants::BCD_MAX_NODES_SAME;
}

std::string generatedProgramPath(const std::string& bcdPath, int32_t motorIndex) {
  const QString path = QString::fromStdString(bcdPath);
  return path.left(std::max<qsizetype>(0, path.size() - 4)).toStdString() + "_" +
         std::to_string(motorIndex) + ".smp";
}

}  // namespace tavlo::editors
