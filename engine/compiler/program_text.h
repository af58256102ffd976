// The front of the compiler: a program text cut into lines and classified tokens, and the
// label definitions found among them. Lines and tokens refer into the text they were cut from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/compiler/keyword_table.h"

namespace dri {

namespace TokenClass {
inline constexpr uint16_t Keyword = 0x1;
inline constexpr uint16_t UserVariable = 0x2;
inline constexpr uint16_t ArrayName = 0x4;
inline constexpr uint16_t KeywordReport = 0x8;
inline constexpr uint16_t VariableReport = 0x10;
inline constexpr uint16_t ArrayReport = 0x20;
inline constexpr uint16_t Number = 0x40;
inline constexpr uint16_t StringText = 0x200;
inline constexpr uint16_t NameWithNumber = 0x400;
inline constexpr uint16_t CommentText = 0x800;
inline constexpr uint16_t AnyReport = KeywordReport | VariableReport | ArrayReport;
}  // namespace TokenClass

// What a token was cut as; separators and unrecognised words both have class 0.
enum class TokenKind : uint8_t { Word, Separator, StringText, CommentText };

// A token's place in the program's token list; kNoToken for none.
using TokenRef = int32_t;
inline constexpr TokenRef kNoToken = -1;

struct ProgramToken {
  std::string_view text;           // as written; two characters for ">=", "<=", "!=", "=="
  int32_t number = 0;              // a number's value or a numbered word's trailing number
  int32_t line = 0;                // number of its ProgramLine
  int32_t column = 0;              // from 0, a tab counting as one
  TokenRef nextBranch = kNoToken;  // control flow and labels, set by the statement checks
  TokenRef blockLink = kNoToken;   // control flow, set by the statement checks
  uint16_t classBits = 0;
  int16_t row = kNoRow;      // keyword row
  uint16_t bodyAddress = 0;  // set by the layout of the compiled file
  TokenKind kind = TokenKind::Word;
  bool numbered = false;  // a first digit after position 0 and only digits from there on
  bool statementStart = false;

  bool is(uint16_t classBit) const { return (classBits & classBit) != 0; }
  bool isSeparator(std::string_view separator) const {
    return kind == TokenKind::Separator && text == separator;
  }
  // The single quote that starts a comment.
  bool isCommentStart() const { return kind == TokenKind::Separator && text == "'"; }
};

struct ProgramLine {
  std::string_view text;  // without its LF, cut at its first CR
  int32_t number = 0;     // from 0
  TokenRef firstToken = 0;
  int32_t tokenCount = 0;

  // A line that is compiled: it has tokens and does not begin with a comment.
  bool holdsCode(const std::vector<ProgramToken>& tokens) const {
    return tokenCount > 0 && !tokens[static_cast<size_t>(firstToken)].isCommentStart();
  }
};

// The label definitions ("C" followed by digits) in text order; at most 999 are kept.
class LabelList {
 public:
  static constexpr size_t kMaxDefinitions = 999;

  void clear();
  // Appends a definition; false when the list is already full.
  bool add(TokenRef token, int32_t number);
  const std::vector<TokenRef>& definitions() const { return definitions_; }
  bool contains(TokenRef token) const;
  // The first definition of the label number, or kNoToken.
  TokenRef find(int32_t number) const;

 private:
  std::vector<TokenRef> definitions_;
  std::unordered_map<int32_t, TokenRef> firstByNumber_;
};

// RTF to plain program text, in place; a text that does not begin with "{\rtf" is unchanged.
void stripRtf(std::string& text);

// Cuts the text at every LF into lines numbered from 0. Returns the end line: the number of LFs,
// plus 1 when the text does not end with LF.
int32_t splitLines(std::string_view text, std::vector<ProgramLine>& lines);

// Cuts a line into tokens appended to the list, and appends its label definitions.
void tokenizeLine(ProgramLine& line, std::vector<ProgramToken>& tokens, LabelList& labels);

// Sets the class bits, number, numbered flag and keyword row of a word token.
void classifyToken(ProgramToken& token);

// A user variable: a..z, aa..zz, aaa..www.
bool isUserVariable(std::string_view word);

}  // namespace dri
