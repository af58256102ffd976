// Reading the keyword colouring file into the colouring tables.
#include "app/editors/syntax_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "library/foundation/text_file.h"
#include "platform/automation_error.h"

namespace tavlo::editors {
namespace {

// Counts are 16-bit in the file format.
constexpr int kLargestCount = 32767;
// The last keyword of a line runs to the line's end, at most this long.
constexpr qsizetype kLongestLastKeyword = 1000;

// The whole number at the start of a text (blanks before it allowed, any text after it
// ignored), or none when the text does not start with one.
std::optional<int64_t> leadingNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
  return negative ? -value : value;
}

// The lines of the file in order, read one after the other as the format asks: empty lines and
// comment lines (first character "#") are passed over wherever they stand.
class SyntaxReader {
 public:
  SyntaxReader(std::string_view text, const std::string& path)
      : lines_(korrin::splitLines(text)), path_(path) {}

  // The next line that counts; `what` names it when the file ends first.
  const std::string& line(const std::string& what) {
    while (next_ < lines_.size() && (lines_[next_].empty() || lines_[next_][0] == '#'))
      ++next_;
    if (next_ >= lines_.size())
      fail(ErrorNumber::InputPastEndOfFile, static_cast<int>(lines_.size()) + 1,
           "the file ends before " + what);
    lineNumber_ = static_cast<int>(next_) + 1;
    return lines_[next_++];
  }

  // A count from 0 to 32767 at the start of the next line.
  int count(const std::string& what) {
    const std::string& text = line(what);
    const std::optional<int64_t> value = leadingNumber(text);
    if (!value) fail(ErrorNumber::TypeMismatch, "expected a number for " + what);
    if (*value < 0 || *value > kLargestCount)
      fail(ErrorNumber::Overflow,
           "the number for " + what + " must be from 0 to " + std::to_string(kLargestCount));
    return static_cast<int>(*value);
  }

  // A list of single characters: the first `count` characters of the next line; the line may
  // hold `room` characters at most.
  std::vector<QChar> characters(int count, int room, const std::string& what) {
    const QString text = QString::fromStdString(line(what));
    if (text.size() > room)
      fail(ErrorNumber::SubscriptOutOfRange,
           "the line of " + what + " holds more than " + std::to_string(room) + " characters");
    return std::vector<QChar>(text.begin(), text.begin() + std::min<qsizetype>(count, text.size()));
  }

  [[noreturn]] void fail(int number, const std::string& problem) const {
    fail(number, lineNumber_, problem);
  }
  [[noreturn]] void fail(int number, int lineNumber, const std::string& problem) const {
    throw AutomationError(number, "Keyword colouring file " + path_ + ", line " +
                                      std::to_string(lineNumber) + ": " + problem);
  }

 private:
  std::vector<std::string> lines_;
  const std::string& path_;
  size_t next_ = 0;
  int lineNumber_ = 0;
};

bool caseFlag(SyntaxReader& reader) {
  const std::string text = reader.line("the case flag");
  const QString flag = QString::fromStdString(text).trimmed();
  if (flag.compare(u"True", Qt::CaseInsensitive) == 0) return true;
  if (flag.compare(u"False", Qt::CaseInsensitive) == 0) return false;
  bool number = false;
  const double value = flag.toDouble(&number);
  if (!number)
    reader.fail(ErrorNumber::TypeMismatch,
                "the case flag \"" + text + "\" is neither True, False nor a number");
  return value != 0;
}

// "label:red,green,blue", each 0 to 255.
QColor colourLine(SyntaxReader& reader, int group) {
  const std::string text = reader.line("the colour line of group " + std::to_string(group + 1));
  const size_t colon = text.find(':');
  const size_t first = colon == std::string::npos ? colon : text.find(',', colon + 1);
  const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  std::optional<int64_t> parts[3];
  if (second != std::string::npos) {
    parts[0] = leadingNumber(std::string_view(text).substr(colon + 1, first - colon - 1));
    parts[1] = leadingNumber(std::string_view(text).substr(first + 1, second - first - 1));
    parts[2] = leadingNumber(std::string_view(text).substr(second + 1));
  }
  for (const std::optional<int64_t>& part : parts)
    if (!part || *part < 0 || *part > 255)
      reader.fail(ErrorNumber::TypeMismatch, "the colour line \"" + text +
                                                 "\" must read label:red,green,blue with each "
                                                 "from 0 to 255");
  return QColor(static_cast<int>(*parts[0]), static_cast<int>(*parts[1]),
                static_cast<int>(*parts[2]));
}

// Writes a keyword into slot j of a row. A row holds slots only up to its last keyword: an
// empty keyword past its end is the empty slot that is not held, and a keyword past it grows the
// row with empty slots up to there.
void writeSlot(std::vector<QString>& slotsOfRow, size_t j, QString keyword) {
  if (j >= slotsOfRow.size()) {
    if (keyword.isEmpty()) return;
    slotsOfRow.resize(j + 1);
  }
  slotsOfRow[j] = std::move(keyword);
}

// One keyword line of n keywords separated by single blanks, filed under its first letter from
// slot 0 (a later line of the same letter writes over the slots it fills). The count is a limit,
// not a size: a line with fewer keywords writes empty slots after them, which clear what the row
// held there, and the row holds no slot past its last keyword, so its storage follows what the
// file holds.
void keywordLine(SyntaxReader& reader, SyntaxTables::Group& group, int groupIndex, int slotCount) {
  const std::string what = "keyword line of group " + std::to_string(groupIndex + 1);
  const int n = reader.count("the keyword count of a " + what);
  // A row holds slots 0 to W.
  if (n > slotCount + 1)
    reader.fail(ErrorNumber::SubscriptOutOfRange,
                "a " + what + " may hold at most " + std::to_string(slotCount + 1) + " keywords");
  const QString line = QString::fromStdString(reader.line("the " + what));
  const int row = keywordLetterIndex(line);
  if (row < 0) reader.fail(ErrorNumber::SubscriptOutOfRange, "the " + what + " has no letter");
  std::vector<QString>& slotsOfRow = group.rows[static_cast<size_t>(row)];
  const auto claimed = static_cast<size_t>(n);
  size_t j = 0;
  for (qsizetype start = 0; j < claimed && start <= line.size(); ++j) {
    if (j == claimed - 1) {
      writeSlot(slotsOfRow, j, line.mid(start, kLongestLastKeyword));
    } else {
      const qsizetype blank = line.indexOf(u' ', start);
      const qsizetype end = blank < 0 ? line.size() : blank;
      writeSlot(slotsOfRow, j, line.mid(start, end - start));
      start = blank < 0 ? line.size() + 1 : blank + 1;
    }
  }
  // The line has run out of keywords: slots j to n - 1 are empty.
  if (claimed >= slotsOfRow.size())
    slotsOfRow.resize(std::min(j, slotsOfRow.size()));
  else
    for (; j < claimed; ++j)
      slotsOfRow[j].clear();
  while (!slotsOfRow.empty() && slotsOfRow.back().isEmpty())
    slotsOfRow.pop_back();
}

std::shared_ptr<const SyntaxTables>& tablesInUse() {
  static std::shared_ptr<const SyntaxTables> tables;
  return tables;
}

}  // namespace

SyntaxTables parseSyntaxText(std::string_view text, const std::string& path) {
  SyntaxReader reader(text, path);
  SyntaxTables tables;
  const int n1 = reader.count("the number of separators");
  tables.separators = reader.characters(n1, n1 + 3, "the separators");
  tables.separators.push_back(QChar(u'\r'));
  tables.separators.push_back(QChar(u'\n'));
  const int n2 = reader.count("the number of end-before characters");
  if (n2 != 0) tables.endBefore = reader.characters(n2, n2 + 1, "the end-before characters");
  const int n3 = reader.count("the number of end-with characters");
  if (n3 != 0) tables.endWith = reader.characters(n3, n3 + 1, "the end-with characters");
  tables.caseSensitive = caseFlag(reader);
  const int groups = reader.count("the number of keyword groups");
  const int slotCount = reader.count("the number of keyword slots");
  // Groups, lines and slots are made as the file's lines are read: a count larger than the file
  // holds ends at the missing line, with no more made than the file has.
  for (int g = 0; g < groups; ++g) {
    SyntaxTables::Group& group = tables.groups.emplace_back();
    group.colour = colourLine(reader, g);
    const int lines = reader.count("the number of keyword lines of group " + std::to_string(g + 1));
    for (int k = 0; k < lines; ++k)
      keywordLine(reader, group, g, slotCount);
  }
  return tables;
}

void loadSyntaxFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = korrin::readFileBytes(path, korrin::FileKind::Text);
  } catch (const AutomationError& e) {
    // The system's texts ("File not found") get the file's name; a refusal names it already.
    if (e.description().find(path) != std::string::npos) throw;
    throw AutomationError(e.number(), e.description() + " (" + path + ")");
  }
  auto tables =
      std::make_shared<const SyntaxTables>(parseSyntaxText(korrin::decodeText(bytes), path));
  setSyntaxTables(std::move(tables));
}

int keywordLetterIndex(QStringView word) {
  for (const QChar c : word) {
    const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c.unicode() + 32) : c.unicode();
    if (lower >= u'a' && lower <= u'z') return lower - u'a';
  }
  return -1;
}

std::shared_ptr<const SyntaxTables> syntaxTables() {
  return tablesInUse();
}

void setSyntaxTables(std::shared_ptr<const SyntaxTables> tables) {
  tablesInUse() = std::move(tables);
}

}  // namespace tavlo::editors
