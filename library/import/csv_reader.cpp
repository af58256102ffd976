// The comma-separated text reader: one pass over the text, no recursion, nothing read beyond
// its end.
#include "library/import/csv_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation_error.h"

namespace korrin {

namespace {

constexpr int kFileFormatError = tavlo::ErrorNumber::AutomationErrorGeneric;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Walks the text field by field.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  size_t line() const { return line_; }

  // Reads one line's fields; at its end the scanner stands at the start of the next line.
  // An empty line gives no field.
  std::vector<std::optional<std::string>> readRecord() {
    std::vector<std::optional<std::string>> fields;
    if (atLineEnd()) {
      skipLineEnd();
      return fields;
    }
    for (;;) {
      fields.push_back(readField());
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      skipLineEnd();
      return fields;
    }
  }

 private:
  bool atLineEnd() const { return atEnd() || text_[pos_] == '\r' || text_[pos_] == '\n'; }

  void skipLineEnd() {
    if (atEnd()) return;
    if (text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
      ++pos_;
    }
    ++line_;
  }

  // One field up to the next comma or line end (not consumed).
  std::optional<std::string> readField() {
    while (pos_ < text_.size() && isBlank(text_[pos_]))
      ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') return readQuoted();
    const std::string_view rest = readUntilSeparator();
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }

  // The text up to the next comma or line end (not consumed), without trailing blanks.
  std::string_view readUntilSeparator() {
    const size_t start = pos_;
    while (!atLineEnd() && text_[pos_] != ',')
      ++pos_;
    size_t end = pos_;
    while (end > start && isBlank(text_[end - 1]))
      --end;
    return text_.substr(start, end - start);
  }

  // A quoted field; characters between the closing quote and the next separator are kept, as
  // lenient readers of such files do.
  std::string readQuoted() {
    const size_t openingLine = line_;
    ++pos_;
    std::string value;
    for (;;) {
      if (atEnd()) {
        throw tavlo::AutomationError(kFileFormatError, "The quoted field that starts on line " +
                                                           std::to_string(openingLine) +
                                                           " is not closed");
      }
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          value += '"';
          ++pos_;
          continue;
        }
        break;
      }
      if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) ++line_;
      value += c;
    }
    value.append(readUntilSeparator());
    return value;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

}  // namespace

SheetTable parseCsv(std::string_view text) {
  SheetTable table;
  CsvScanner scanner(text);
  bool headingRead = false;
  while (!scanner.atEnd()) {
    std::vector<std::optional<std::string>> fields = scanner.readRecord();
    if (fields.empty()) continue;
    if (!headingRead) {
      for (auto& field : fields)
        table.headings.push_back(field.value_or(std::string()));
      headingRead = true;
      continue;
    }
    const size_t kept = std::min(fields.size(), table.columnCount());
    std::vector<SheetCell> cells;
    for (size_t i = 0; i < kept; ++i)
      if (fields[i]) cells.push_back({i, tavlo::Variant(std::move(*fields[i]))});
    table.records.push_back(std::move(cells));
  }
  return table;
}

}  // namespace korrin
