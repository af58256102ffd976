// Reading program text: RTF stripping, line splitting, tokens with their columns, word
// classification and number wrap-around.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/program_text.h"

namespace dri {
namespace {

struct TokenView {
  std::string text;
  int32_t column;
  uint16_t classBits;
  bool operator==(const TokenView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TokenView& t) {
  return out << "{\"" << t.text << "\", " << t.column << ", 0x" << std::hex << t.classBits
             << std::dec << "}";
}

std::vector<TokenView> tokensOf(std::string_view lineText, LabelList* labels = nullptr) {
  ProgramLine line{lineText, 0, 0, 0};
  std::vector<ProgramToken> tokens;
  LabelList own;
  tokenizeLine(line, tokens, labels ? *labels : own);
  std::vector<TokenView> out;
  for (const ProgramToken& t : tokens)
    out.push_back({std::string(t.text), t.column, t.classBits});
  EXPECT_EQ(line.tokenCount, static_cast<int32_t>(tokens.size()));
  return out;
}

ProgramToken classified(std::string_view word) {
  ProgramToken token;
  token.text = word;
  classifyToken(token);
  return token;
}

TEST(CompilerTextTest, StripsRtfToProgramText) {
  struct Case {
    std::string rtf;
    std::string plain;
  };
  const Case cases[] = {
      // Paragraphs become CR LF lines; the font table group leaves nothing.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 P=100\\par\nEND\\par\n}",
       "P=100\r\nEND\r\n"},
      // A hexadecimal escape leaves its last digit; \tab writes a TAB.
      {"{\\rtf1 PRINT(\"caf\\'e9\")\\tab a=1}", "PRINT(\"caf9\")\ta=1"},
      // Escaped braces and backslash are written; "\*" drops up to the next "}".
      {"{\\rtf1 \\{x\\}\\\\{\\*\\generator Riched20;}y}", "{x}\\y"},
      // Parameters with a sign and one blank are dropped, a second blank stays.
      {"{\\rtf1\\li-120  a\\b0 b}", " ab"},
      // Destinations drop the rest of their group only.
      {"{\\rtf1{\\info{\\title T}\\author A}c{\\colortbl;\\red0;}d}", "cd"},
      // An unterminated group ends the stripping with what was written.
      {"{\\rtf1 a=1\\par{\\stylesheet{\\s0 Normal;}", "a=1\r\n"},
      {"{\\rtf1 x\\*abc", "x"},
      {"{\\rtf1 x\\", "x"},
      {"{\\rtf1 y\\'4", "y"},
      // A control word cut by the end of the text.
      {"{\\rtf1 z\\pa", "z"},
  };
  for (const Case& c : cases) {
    std::string text = c.rtf;
    stripRtf(text);
    EXPECT_EQ(text, c.plain) << c.rtf;
  }
  // Text that does not begin with "{\rtf" is unchanged, braces and backslashes included.
  for (const std::string plain : {"{rtf1 a}", "P=1\\par\n{x}", " {\\rtf1 x}", ""}) {
    std::string text = plain;
    stripRtf(text);
    EXPECT_EQ(text, plain);
  }
}

TEST(CompilerTextTest, SplitsLinesAtLineFeedsAndCutsAtCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    int32_t endLine;
  };
  const Case cases[] = {
      {"A\nB\n", {"A", "B", ""}, 2},
      {"A\r\nB\r\n", {"A", "B", ""}, 2},
      {"A\nB", {"A", "B"}, 2},
      // A bare CR ends the line's text; the rest up to the next LF is not compiled.
      {"A\rB\nC", {"A", "C"}, 2},
      {"", {""}, 1},
      {"\n", {"", ""}, 1},
      {"END", {"END"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<ProgramLine> lines;
    EXPECT_EQ(splitLines(c.text, lines), c.endLine) << c.text;
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << c.text;
      EXPECT_EQ(lines[i].number, static_cast<int32_t>(i));
    }
  }
}

TEST(CompilerTextTest, CutsTokensWithTheirColumns) {
  using C = std::vector<TokenView>;
  constexpr uint16_t kw = TokenClass::Keyword, var = TokenClass::UserVariable,
                     num = TokenClass::Number, str = TokenClass::StringText,
                     com = TokenClass::CommentText;
  struct Case {
    std::string line;
    C tokens;
  };
  const Case cases[] = {
      {"  P=100 'move",
       {{"P", 2, kw}, {"=", 3, 0}, {"100", 4, num}, {"'", 8, 0}, {"move", 9, com}}},
      {"IF a>=10", {{"IF", 0, kw}, {"a", 3, var}, {">=", 4, 0}, {"10", 6, num}}},
      {"a!=b", {{"a", 0, var}, {"!=", 1, 0}, {"b", 3, var}}},
      {"! a", {{"!", 0, kw}, {"a", 2, var}}},
      {"a==b<=c", {{"a", 0, var}, {"==", 1, 0}, {"b", 3, var}, {"<=", 4, 0}, {"c", 6, var}}},
      {"PRINT(\"x y\")",
       {{"PRINT", 0, kw}, {"(", 5, 0}, {"\"", 6, 0}, {"x y", 7, str}, {"\"", 10, 0}, {")", 11, 0}}},
      // An empty string is a token of its own.
      {"PRINT(\"\")",
       {{"PRINT", 0, kw}, {"(", 5, 0}, {"\"", 6, 0}, {"", 7, str}, {"\"", 7, 0}, {")", 8, 0}}},
      // A string left open takes the rest of the line.
      {"PRINT(\"abc", {{"PRINT", 0, kw}, {"(", 5, 0}, {"\"", 6, 0}, {"abc", 7, str}}},
      // Blanks inside a string stay; a quote inside a string starts no comment.
      {"\" 'a \"b", {{"\"", 0, 0}, {" 'a ", 1, str}, {"\"", 5, 0}, {"b", 6, var}}},
      {"\tal[ 3 ]\t=\t-5",
       {{"al", 1, TokenClass::ArrayName},
        {"[", 3, 0},
        {"3", 5, num},
        {"]", 7, 0},
        {"=", 9, 0},
        {"-", 11, 0},
        {"5", 12, num}}},
      {"x~y&z|w",
       {{"x", 0, var},
        {"~", 1, 0},
        {"y", 2, var},
        {"&", 3, 0},
        {"z", 4, var},
        {"|", 5, 0},
        {"w", 6, var}}},
      // A backslash ends the last word, an open string and a comment...
      {"P=1\\2", {{"P", 0, kw}, {"=", 1, 0}, {"1", 2, num}}},
      {"\"ab\\cd", {{"\"", 0, 0}, {"ab", 1, str}}},
      {"END 'x\\y", {{"END", 0, kw}, {"'", 4, 0}, {"x", 5, com}}},
      // ...but is an ordinary character elsewhere.
      {"a\\b c", {{"a\\b", 0, 0}, {"c", 4, var}}},
      {"\"a\\b\"", {{"\"", 0, 0}, {"a\\b", 1, str}, {"\"", 4, 0}}},
      {"'", {{"'", 0, 0}, {"", 1, com}}},
      {"   ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tokensOf(c.line), c.tokens) << c.line;
}

TEST(CompilerTextTest, CollectsLabelDefinitionsOutsideStringsAndComments) {
  LabelList labels;
  tokensOf("C0 GOTO12 C999 \"C5\" C 'C7", &labels);
  ASSERT_EQ(labels.definitions().size(), 2u);
  EXPECT_EQ(labels.find(0), 0);
  EXPECT_EQ(labels.find(999), 2);
  EXPECT_EQ(labels.find(5), kNoToken);
  EXPECT_EQ(labels.find(12), kNoToken);
}

TEST(CompilerTextTest, ClassifiesWords) {
  struct Case {
    std::string word;
    uint16_t classBits;
    std::string_view row;  // the row's name; "" for the variable rows, "-" for none
    int32_t number;
    bool numbered;
  };
  constexpr uint16_t kw = TokenClass::Keyword;
  const Case cases[] = {
      {"P", kw, "P", 0, false},
      {"GOTO12", kw, "GOTO", 12, true},
      {"C0", kw, "C", 0, true},
      {"C999", kw, "C", 999, true},
      {"C", kw, "C", 0, false},
      {"AINA1", kw, "AINA", 1, true},
      {"CMD1", kw, "CMD1", 1, true},  // a name of its own wins over the numbered form
      {"Za", kw, "Za", 0, false},
      {"za", 0, "-", 0, false},  // names are case-sensitive
      {"a", TokenClass::UserVariable, "", 0, false},
      {"zz", TokenClass::UserVariable, "", 0, false},
      {"www", TokenClass::UserVariable, "", 0, false},
      {"xxx", 0, "-", 0, false},
      {"ab", TokenClass::ArrayName, "", 0, false},
      {"aab", 0, "-", 0, false},
      {"12", TokenClass::Number, "-", 12, false},
      {"R", 0, "-", 0, false},
      {"RP", TokenClass::KeywordReport, "P", 0, false},
      {"RAINA1", TokenClass::KeywordReport, "AINA", 1, true},
      {"RSADDR1", 0, "-", 1, true},  // SADDR cannot be reported
      {"Ra", TokenClass::VariableReport, "", 0, false},
      {"Ral", TokenClass::ArrayReport, "", 0, false},
      {"RVER", 0, "-", 0, false},  // VER has no report
      {"P1000", TokenClass::NameWithNumber, "P", 1000, true},
      {"a5", TokenClass::NameWithNumber, "", 5, true},
      {"a1b2", TokenClass::NameWithNumber, "", 0, false},
      {"VER1", 0, "-", 1, true},  // VER is not assignable
      {"4P", 0, "-", 0, false},
  };
  for (const Case& c : cases) {
    const ProgramToken t = classified(c.word);
    EXPECT_EQ(t.classBits, c.classBits) << c.word;
    EXPECT_EQ(t.number, c.number) << c.word;
    EXPECT_EQ(t.numbered, c.numbered) << c.word;
    if (c.row == "-") {
      EXPECT_EQ(t.row, kNoRow) << c.word;
    } else {
      ASSERT_NE(t.row, kNoRow) << c.word;
      EXPECT_EQ(keywordRow(t.row).name, c.row) << c.word;
    }
  }
  EXPECT_EQ(classified("al").row, kVariableRow);
  EXPECT_EQ(classified("aw").row, kWordArrayRow);
  EXPECT_EQ(classified("Rab").row, kByteArrayRow);
}

TEST(CompilerTextTest, NumbersWrapModulo2To32) {
  struct Case {
    std::string digits;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967295", -1},
      {"4294967296", 0},
      {"4294967301", 5},
      {"00000000000000000000042", 42},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classified(c.digits).number, c.value) << c.digits;
    EXPECT_EQ(classified("GOTO" + c.digits).number, c.value) << c.digits;
  }
}

}  // namespace
}  // namespace dri
