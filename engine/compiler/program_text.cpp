// Lines, tokens and their classification against the keyword table.
#include "engine/compiler/program_text.h"

#include <algorithm>
#include <array>

namespace dri {
namespace {

// Built at compile time with one entry for each byte value. The backslash has no entry, so it does
// not split words; cutAtBackslash deals with it.
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(" \t()[]#,\"=+-/*><!'~&|"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isSeparatorChar(char c) {
  // A plain char may be signed, so without the cast a byte above 0x7F could become a negative
  // index.
  return kSeparators[static_cast<unsigned char>(c)];
}
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits taken as a 32-bit number that wraps modulo 2^32.
int32_t digitsValue(std::string_view digits) {
  // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1, and no digits give 0.
  uint32_t value = 0;
  for (const char c : digits)
    value = value * 10u + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(value);
}

// The row is written only on a match; otherwise the caller's value stays.
bool isArrayName(std::string_view word, int16_t& row) {
  if (word == "al") {
    row = kVariableRow;
  } else if (word == "aw") {
    row = kWordArrayRow;
  } else if (word == "ab") {
    row = kByteArrayRow;
  } else {
    return false;
  }
  return true;
}

bool isNumberedForm(int16_t row) {
  const KeywordForm form = keywordRow(row).form;
  return form == KeywordForm::Numbered || form == KeywordForm::NumberedWithValues;
}

bool isLabelDefinition(std::string_view word) {
  return word.size() > 1 && word[0] == 'C' && std::all_of(word.begin() + 1, word.end(), isDigit);
}

// The text before the first backslash: a backslash ends a line's last word, an open string
// and a comment.
std::string_view cutAtBackslash(std::string_view text) {
  return text.substr(0, text.find('\\'));
}

}  // namespace

bool isUserVariable(std::string_view word) {
  if (word.empty() || word.size() > 3) return false;
  const char c = word[0];
  if (c < 'a' || c > 'z') return false;
  if (word.size() == 3 && c > 'w') return false;
  return std::all_of(word.begin(), word.end(), [c](char x) { return x == c; });
}

// The tests run in a fixed order and the first match wins, so moving one can change the class of a
// word. A word that matches none keeps class 0 and kNoRow, which the statement checks refuse.
// GOTO12, for example, has its first digit at position 4, so it is numbered with number 12, and
// its keyword is looked up as GOTO.
void classifyToken(ProgramToken& token) {
  const std::string_view word = token.text;
  // The numbered part: a first digit after position 0 and only digits from there on.
  const size_t firstDigit = std::find_if(word.begin(), word.end(), isDigit) - word.begin();
  token.numbered =
      firstDigit > 0 && firstDigit < word.size() &&
      std::all_of(word.begin() + static_cast<ptrdiff_t>(firstDigit), word.end(), isDigit);
  token.number = token.numbered ? digitsValue(word.substr(firstDigit)) : 0;
  token.classBits = 0;
  token.row = kNoRow;
  if (word.empty()) return;
  const std::string_view beforeDigits = word.substr(0, firstDigit);

  // The whole word is looked up first, so a keyword whose own name ended in digits would not be
  // split into a shorter name and a number.
  if (const int16_t row = findKeyword(word); row != kNoRow) {
    token.classBits = TokenClass::Keyword;
    token.row = row;
    return;
  }
  if (token.numbered) {
    if (const int16_t row = findKeyword(beforeDigits); row != kNoRow && isNumberedForm(row)) {
      token.classBits = TokenClass::Keyword;
      token.row = row;
      return;
    }
  }
  if (isUserVariable(word)) {
    token.classBits = TokenClass::UserVariable;
    token.row = kVariableRow;
    return;
  }
  if (int16_t row; isArrayName(word, row)) {
    token.classBits = TokenClass::ArrayName;
    token.row = row;
    return;
  }
  // A plain number is not "numbered", because its first digit is at position 0, so its value is
  // set separately here.
  if (firstDigit == 0 && std::all_of(word.begin(), word.end(), isDigit)) {
    token.classBits = TokenClass::Number;
    token.number = digitsValue(word);
    return;
  }
  // A leading R asks for a report of what follows: if Raa is not itself a keyword, the rest is the
  // variable aa and the word becomes a VariableReport.
  if (word.size() > 1 && word[0] == 'R') {
    const std::string_view rest = word.substr(1);
    int16_t row = kNoRow;
    if (isUserVariable(rest)) {
      token.classBits = TokenClass::VariableReport;
      token.row = kVariableRow;
      return;
    }
    if (isArrayName(rest, row)) {
      token.classBits = TokenClass::ArrayReport;
      token.row = row;
      return;
    }
    row = findKeyword(rest);
    if (row != kNoRow && keywordRow(row).has(KeywordFlag::Reportable)) {
      token.classBits = TokenClass::KeywordReport;
      token.row = row;
      return;
    }
    if (token.numbered) {
      // A numbered word has at least one character before its digits, here the R, so substr(1)
      // stays in range; it is empty for a word such as R5.
      row = findKeyword(beforeDigits.substr(1));
      if (row != kNoRow && keywordRow(row).has(KeywordFlag::Reportable) && isNumberedForm(row)) {
        token.classBits = TokenClass::KeywordReport;
        token.row = row;
        return;
      }
    }
  }
  // Other characters may follow the first digit here. A word such as a1x is not numbered, so it
  // gets this class with number 0.
  if (!beforeDigits.empty() && firstDigit < word.size()) {
    if (isUserVariable(beforeDigits)) {
      token.classBits = TokenClass::NameWithNumber;
      token.row = kVariableRow;
      return;
    }
    const int16_t row = findKeyword(beforeDigits);
    if (row != kNoRow && keywordRow(row).has(KeywordFlag::Assignable)) {
      token.classBits = TokenClass::NameWithNumber;
      token.row = row;
      return;
    }
  }
}

void LabelList::clear() {
  definitions_.clear();
  firstByNumber_.clear();
}

bool LabelList::add(TokenRef token, int32_t number) {
  // A refused definition enters neither container, so find() does not see it and contains() is
  // false for it; checkNumber relies on that to report too many labels.
  if (definitions_.size() >= kMaxDefinitions) return false;
  definitions_.push_back(token);
  // emplace leaves an existing entry alone, so with C5 defined twice the number 5 keeps leading to
  // the first, while definitions_ holds both.
  firstByNumber_.emplace(number, token);
  return true;
}

bool LabelList::contains(TokenRef token) const {
  // The binary search needs ascending order, which holds because tokenizeLine adds each label just
  // after appending its token to a growing list.
  return std::binary_search(definitions_.begin(), definitions_.end(), token);
}

TokenRef LabelList::find(int32_t number) const {
  const auto it = firstByNumber_.find(number);
  return it == firstByNumber_.end() ? kNoToken : it->second;
}

int32_t splitLines(std::string_view text, std::vector<ProgramLine>& lines) {
  lines.clear();
  int32_t number = 0;
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    line = line.substr(0, line.find('\r'));
    // The number equals the line's index in the vector; the statement checks use a token's line to
    // index the lines.
    lines.push_back(ProgramLine{line, number++, 0, 0});
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  // There is always at least one line. "a\nb" has two lines and one LF and returns 2; "a\n" also
  // has two lines, the second empty, but returns 1. An empty text gives one empty line and returns
  // 1.
  const auto lineFeeds = static_cast<int32_t>(lines.size() - 1);
  return text.ends_with('\n') ? lineFeeds : lineFeeds + 1;
}

void tokenizeLine(ProgramLine& line, std::vector<ProgramToken>& tokens, LabelList& labels) {
  const std::string_view text = line.text;
  const size_t n = text.size();
  line.firstToken = static_cast<TokenRef>(tokens.size());

  // The returned reference holds only until the next token is appended, since the vector may then
  // move its storage.
  auto add = [&](size_t start, std::string_view tokenText, TokenKind kind) -> ProgramToken& {
    ProgramToken& token = tokens.emplace_back();
    token.text = tokenText;
    token.line = line.number;
    token.column = static_cast<int32_t>(start);
    token.kind = kind;
    return token;
  };
  auto addWord = [&](size_t start, std::string_view word) {
    ProgramToken& token = add(start, word, TokenKind::Word);
    classifyToken(token);
    // This comes after classifyToken, which sets the number. The result of add is not used here: a
    // label refused by a full list is reported by the statement checks.
    if (isLabelDefinition(word)) labels.add(static_cast<TokenRef>(tokens.size() - 1), token.number);
  };
  auto skipBlanks = [&](size_t pos) {
    while (pos < n && isBlank(text[pos]))
      ++pos;
    return pos;
  };

  size_t pos = 0;
  // Each pass takes the word before the next separator, if there is one, and then the separator
  // itself. Every branch either moves pos past the separator or leaves the loop. Blanks only part
  // words and give no token.
  while (pos < n) {
    size_t sep = pos;
    while (sep < n && !isSeparatorChar(text[sep]))
      ++sep;
    if (sep == n) {
      const std::string_view last = cutAtBackslash(text.substr(pos));
      if (!last.empty()) addWord(pos, last);
      break;
    }
    if (sep > pos) addWord(pos, text.substr(pos, sep - pos));
    const char c = text[sep];
    const bool followedByEquals = sep + 1 < n && text[sep + 1] == '=';
    if (isBlank(c)) {
      pos = skipBlanks(sep + 1);
    } else if (c == '!' && !followedByEquals) {
      // A lone "!" is the keyword "!".
      addWord(sep, text.substr(sep, 1));
      pos = skipBlanks(sep + 1);
    } else if (c == '"') {
      add(sep, text.substr(sep, 1), TokenKind::Separator);
      const size_t close = text.find('"', sep + 1);
      if (close == std::string_view::npos) {
        // The string is left open: the rest of the line is its text.
        add(sep + 1, cutAtBackslash(text.substr(sep + 1)), TokenKind::StringText).classBits =
            TokenClass::StringText;
        break;
      }
      // Two adjacent quotes still give a text token, an empty one, so a closed string is three
      // tokens in a row.
      add(sep + 1, text.substr(sep + 1, close - sep - 1), TokenKind::StringText).classBits =
          TokenClass::StringText;
      add(close, text.substr(close, 1), TokenKind::Separator);
      pos = close + 1;
    } else if (c == '\'') {
      add(sep, text.substr(sep, 1), TokenKind::Separator);
      add(sep + 1, cutAtBackslash(text.substr(sep + 1)), TokenKind::CommentText).classBits =
          TokenClass::CommentText;
      break;
    } else {
      // The second character is taken only when it is "=", so ">=" is one token but "=>" is two.
      const bool pair = followedByEquals && (c == '>' || c == '<' || c == '!' || c == '=');
      const size_t length = pair ? 2 : 1;
      add(sep, text.substr(sep, length), TokenKind::Separator);
      pos = skipBlanks(sep + length);
    }
  }
  line.tokenCount = static_cast<int32_t>(tokens.size()) - line.firstToken;
}

}  // namespace dri
