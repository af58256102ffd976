// The DXF reader: a strict scanner of group code and value pairs, then the DXF library on the
// cleaned stream of LINE entities.
#include "library/import/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace korrin {

namespace {

// The group codes of a LINE's start and end point.
constexpr int kLineCoordinateCodes[] = {10, 20, 30, 11, 21, 31};
// Group codes of the format lie between 0 and 1071; anything far outside is no group code.
constexpr int kLargestGroupCode = 9999;
// A coordinate longer than this is no number the format writes.
constexpr size_t kLongestNumberText = 64;

std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

std::optional<int> parseGroupCode(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int code = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (code < -kLargestGroupCode || code > kLargestGroupCode) return {};
  return code;
}

// A coordinate as the format writes it: a finite decimal number; a comma is taken as the
// decimal sign, as the DXF library takes it.
bool isCoordinate(std::string_view text) {
  if (text.empty() || text.size() > kLongestNumberText) return false;
  std::string number(text);
  std::replace(number.begin(), number.end(), ',', '.');
  std::string_view digits = number;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
         std::isfinite(value);
}

bool isLineCoordinateCode(int code) {
  return std::find(std::begin(kLineCoordinateCodes), std::end(kLineCoordinateCodes), code) !=
         std::end(kLineCoordinateCodes);
}

// Reads the bytes line by line as pairs of a group code and its value.
class TagScanner {
 public:
  explicit TagScanner(std::string_view bytes) : bytes_(bytes) {}

  // The next pair; false at the end of the bytes (a code without its value line included). A
  // code line that is no group code is remembered in badCodeLine and stops the scan.
  bool next(int& code, std::string_view& value) {
    std::string_view codeLine;
    if (!readLine(codeLine)) return false;
    const std::optional<int> parsed = parseGroupCode(codeLine);
    if (!parsed) {
      badCodeLine_ = lineNumber_;
      return false;
    }
    code = *parsed;
    std::string_view valueLine;
    if (!readLine(valueLine)) return false;
    value = trimmed(valueLine);
    return true;
  }

  size_t lineNumber() const { return lineNumber_; }
  std::optional<size_t> badCodeLine() const { return badCodeLine_; }

 private:
  bool readLine(std::string_view& line) {
    if (pos_ >= bytes_.size()) return false;
    const size_t end = bytes_.find('\n', pos_);
    const size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    line = bytes_.substr(pos_, stop - pos_);
    pos_ = end == std::string_view::npos ? bytes_.size() : end + 1;
    ++lineNumber_;
    return true;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  size_t lineNumber_ = 0;
  std::optional<size_t> badCodeLine_;
};

// Collects the lines that the DXF library reports.
class LineCollector : public DL_CreationAdapter {
 public:
  explicit LineCollector(std::vector<DxfLine>& lines) : lines_(lines) {}
  void addLine(const DL_LineData& data) override {
    lines_.push_back(DxfLine{data.x1, data.y1, data.z1, data.x2, data.y2, data.z2});
  }

 private:
  std::vector<DxfLine>& lines_;
};

void appendTag(std::string& out, int code, std::string_view value) {
  out += std::to_string(code);
  out += '\n';
  out += value;
  out += '\n';
}

// The cleaned stream: one ENTITIES section holding the LINE entities with their coordinates.
struct CleanedEntities {
  std::string text;
  bool sectionSeen = false;
  std::optional<std::string> failure;
};

CleanedEntities cleanEntities(std::string_view bytes) {
  CleanedEntities result;
  std::string& out = result.text;
  appendTag(out, 0, "SECTION");
  appendTag(out, 2, "ENTITIES");

  enum class Place { Outside, SectionStart, Section };
  Place place = Place::Outside;
  bool inEntities = false;
  bool entitiesClosed = false;
  bool endOfFileSeen = false;
  std::string pendingLine;  // the LINE entity being read, not yet complete
  bool inLine = false;

  TagScanner scanner(bytes);
  int code = 0;
  std::string_view value;
  while (!entitiesClosed && scanner.next(code, value)) {
    if (place == Place::SectionStart) {
      inEntities = code == 2 && value == "ENTITIES";
      place = Place::Section;
      if (code == 2) continue;
    }
    if (code == 0) {
      // A new entity (or the section's end) completes the LINE being read.
      if (inLine) {
        out += pendingLine;
        pendingLine.clear();
        inLine = false;
      }
      if (place == Place::Outside) {
        if (value == "SECTION") {
          place = Place::SectionStart;
          result.sectionSeen = true;
        } else if (value == "EOF") {
          endOfFileSeen = true;
          break;
        }
      } else if (value == "ENDSEC") {
        entitiesClosed = inEntities;
        inEntities = false;
        place = Place::Outside;
      } else if (inEntities && value == "LINE") {
        inLine = true;
        appendTag(pendingLine, 0, "LINE");
      }
      continue;
    }
    if (inLine && isLineCoordinateCode(code)) {
      if (!isCoordinate(value)) {
        result.failure = "Line " + std::to_string(scanner.lineNumber()) +
                         " of the drawing: the coordinate '" +
                         std::string(value.substr(0, kLongestNumberText)) + "' of group code " +
                         std::to_string(code) + " is not a number";
        inLine = false;
        break;
      }
      appendTag(pendingLine, code, value);
    }
  }

  if (!result.failure && result.sectionSeen) {
    if (const auto bad = scanner.badCodeLine()) {
      result.failure =
          "Line " + std::to_string(*bad) + " of the drawing does not hold a group code";
    } else if (!entitiesClosed && !endOfFileSeen) {
      result.failure = "The drawing ends before its ENTITIES section is closed";
    }
  }
  appendTag(out, 0, "ENDSEC");
  appendTag(out, 0, "EOF");
  return result;
}

}  // namespace

DxfDrawing readDxf(std::string_view bytes) {
  DxfDrawing drawing;
  CleanedEntities cleaned = cleanEntities(bytes);
  if (!cleaned.sectionSeen) return drawing;
  drawing.loadStatus = 1;
  drawing.failure = std::move(cleaned.failure);
  std::istringstream stream(std::move(cleaned.text));
  LineCollector collector(drawing.lines);
  DL_Dxf dxf;
  dxf.in(stream, &collector);
  return drawing;
}

}  // namespace korrin
