// The keyword table against the language reference: every row's name, form, flags, argument
// count and range codes, and the range codes with their warnings.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/diagnostics.h"
#include "engine/compiler/keyword_table.h"

namespace dri {
namespace {

// The reference's table, grouped by equal columns as the reference writes it: form, flags,
// argument count, argument codes, value code ("x" when an expression is allowed), names.
struct Group {
  // One of the names in formNamed; another text makes its lookup throw.
  std::string form;
  // Letters read by flagsNamed: A for assignable, R for reportable, E for readable, "-" for none.
  std::string flags;
  int32_t argumentCount;
  // Codes separated by commas, "-" for none. Each may end in "x" by itself: in "8, 15x" only the
  // second argument takes an expression.
  std::string argumentCodes;
  std::string valueCode;
  std::vector<std::string> names;
};

// clang-format off
const std::vector<Group> kReference = {
    {"command", "-", 0, "-", "-",
     {"!", "BON", "BOFF", "BREAK", "BRKC", "BRKENG", "BRKF", "BRKG", "BRKI", "BRKRLS", "BRKSRV", "BRKTRJ", "CASE", "CI", "CMD", "CMD1", "DAT", "DAT1", "DD0", "DD1", "DE0", "DE1", "DEFAULT", "ECHO", "ECHO1", "ECHO_OFF", "ECHO_OFF1", "ELSE", "ELSEIF", "ENC0", "ENC1", "END", "ENDS", "ENDIF", "ES400", "ES1000", "FLON", "FLOFF", "G", "IF", "KGOFF", "KGON", "LIMD", "LIMH", "LIML", "LIMN", "LOAD", "LOCKP", "LOCKPROM", "LOOP", "MC", "MC2", "MC4", "MC8", "MD", "MD50", "MF0", "MF1", "MF2", "MF4", "MFR", "MP", "MS", "MS0", "MSR", "MT", "MTB", "MV", "MLC", "MLI", "MLO", "MLX", "OFF", "PID1", "PID2", "PID4", "PID8", "Q", "RCKS", "RCS", "RCS1", "RETURN", "RETURNF", "RETURNI", "RMODE", "RS2", "RS4", "RSP", "RUN", "RUN?", "RW", "SILENT", "SILENT1", "SLD", "SLE", "SLEEP", "SLEEP1", "STACK", "STUBA", "STUBB", "STUBC", "STUBD", "SWITCH", "TALK", "TALK1", "TWAIT", "UCP", "UDM", "ULIMDISABLE", "ULIMENABLE", "UP", "UPLOAD", "WAKE", "WAKE1", "WHILE", "X", "Z", "ZS", "Za", "Zb", "Zc", "Zd", "Ze", "Zf", "Zh", "Zl", "Zr", "Zs", "Zu", "Zv", "Zw", "Zy", "Zz"}},
    {"register", "E", 0, "-", "22",
     {"@P", "@PE", "TS", "VER", "VOLTS"}},
    {"register", "E", 0, "-", "19",
     {"@V", "PWM"}},
    {"register", "A R E", 0, "-", "21x",
     {"A", "CLK", "E"}},
    {"register", "A E", 0, "-", "11x",
     {"ADDR"}},
    {"numbered", "R E", 1, "5", "15",
     {"AINA", "AINB", "AINC", "AIND", "AINE", "AINF", "AING", "AINH"}},
    {"register", "A R", 0, "-", "17",
     {"AMPS"}},
    {"comma", "-", 1, "8", "-",
     {"AOUTA", "AOUTB", "AOUTC", "AOUTD", "AOUTE", "AOUTF", "AOUTG", "AOUTH"}},
    {"register", "A", 0, "-", "23x",
     {"BAUD"}},
    {"register", "A", 0, "-", "18x",
     {"BASE", "SIZE"}},
    {"register", "R E", 0, "-", "3",
     {"Ba", "Bb", "Bc", "Bd", "Be", "Bf", "Bh", "Bi", "Bk", "Bl", "Bm", "Bo", "Bp", "Br", "Bs", "Bt", "Bu", "Bv", "Bx", "Bw", "By", "Bz", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11", "I12", "OF"}},
    {"numbered", "-", 1, "16", "-",
     {"C", "GOSUB", "GOTO"}},
    {"register", "A E", 0, "-", "22x",
     {"CC", "CF", "CUR", "FD", "FDB", "FLIM", "FMB", "LLA", "LLB", "LWA", "LWB", "MFRATIO"}},
    {"call", "-", 2, "25, 4", "-",
     {"CCHN"}},
    {"command", "E", 0, "-", "6",
     {"CHN0", "CHN1", "LEN", "LEN1"}},
    {"register", "R E", 0, "-", "22",
     {"CTR", "I"}},
    {"register", "E", 0, "-", "9",
     {"CX"}},
    {"register", "A R E", 0, "-", "22x",
     {"D", "KF", "KG", "P", "V"}},
    {"numbered", "R E", 1, "8", "15",
     {"DINA", "DINB", "DINC", "DIND", "DINE", "DINF", "DING", "DINH"}},
    {"numbered with values", "-", 2, "8, 15x", "-",
     {"DOUTA", "DOUTB", "DOUTC", "DOUTD", "DOUTE", "DOUTF", "DOUTG", "DOUTH"}},
    {"register", "A", 0, "-", "20x",
     {"EPTR", "THD"}},
    {"command", "A R E", 0, "-", "15x",
     {"F"}},
    {"command", "E", 0, "-", "14",
     {"GETCHR", "GETCHR1"}},
    {"register", "R E", 0, "-", "18",
     {"IA"}},
    {"register", "A R E", 0, "-", "18x",
     {"KA", "KD", "KI", "KL", "KP", "KV"}},
    {"register", "A R E", 0, "-", "15x",
     {"KS"}},
    {"register", "A E", 0, "-", "19x",
     {"MFDIV", "MFMUL"}},
    {"register", "A R E", 0, "-", "29x",
     {"MOD"}},
    {"register", "A", 0, "-", "22x",
     {"O"}},
    {"register", "A R E", 0, "-", "3",
     {"O1", "O2", "O3", "O4", "O5", "O6", "O7", "O8"}},
    {"register", "A R E", 0, "-", "15",
     {"OA"}},
    {"call", "-", 7, "25, 4, 26, 23, 3, 24, 27", "-",
     {"OCHN"}},
    {"print", "-", 0, "-", "-",
     {"PRINT", "PRINT1", "PRINTA", "PRINTB", "PRINTC", "PRINTD", "PRINTE", "PRINTF", "PRINTG", "PRINTH"}},
    {"register", "A", 0, "-", "15x",
     {"RES"}},
    {"command", "R E", 0, "-", "15",
     {"S"}},
    {"numbered", "-", 1, "11", "-",
     {"SADDR"}},
    {"register", "A E", 0, "-", "22",
     {"SLN", "SLP"}},
    {"register", "A R E", 0, "-", "19x",
     {"T"}},
    {"register", "E", 0, "-", "14",
     {"TEMP"}},
    {"register", "A E", 0, "-", "20x",
     {"THS"}},
    {"register", "A E", 0, "-", "15x",
     {"TH"}},
    {"register", "R E", 0, "-", "12",
     {"U"}},
    {"register", "A R", 0, "-", "3x",
     {"UA", "UB", "UC", "UD", "UE", "UF"}},
    {"register", "R E", 0, "-", "17",
     {"UAA", "UBA", "UCA", "UDA", "UEA", "UFA", "UGA"}},
    {"command", "E", 0, "-", "3",
     {"UAI", "UAO", "UBI", "UBO", "UCI", "UCO", "UDI", "UDO", "UEI", "UEO", "UFI", "UFO", "UGI", "UGO"}},
    {"command", "-", 0, "-", "3x",
     {"UG"}},
    {"register", "E", 0, "-", "17",
     {"UHA", "UIA", "UJA", "UKA", "ULA"}},
    {"register", "A", 0, "-", "21",
     {"VD"}},
    {"register", "A", 0, "-", "17",
     {"VL"}},
    {"call", "-", 2, "28, 20", "-",
     {"VLD", "VST"}},
    {"register", "A", 0, "-", "21x",
     {"WAIT"}},
};
// clang-format on

KeywordForm formNamed(const std::string& name) {
  // Built once, on the first call. at() throws for an unknown name, so a misspelt form in the
  // reference fails the test rather than matching some default.
  static const std::map<std::string, KeywordForm> forms = {
      {"call", KeywordForm::Call},
      {"comma", KeywordForm::Comma},
      {"numbered", KeywordForm::Numbered},
      {"numbered with values", KeywordForm::NumberedWithValues},
      {"command", KeywordForm::Command},
      {"print", KeywordForm::Print},
      {"register", KeywordForm::Register}};
  return forms.at(name);
}

uint32_t flagsNamed(const std::string& text) {
  // Blanks and "-" match no letter and add nothing: "A E" gives Assignable and Readable, "-" gives
  // 0.
  uint32_t flags = 0;
  for (const char c : text) {
    if (c == 'A') flags |= KeywordFlag::Assignable;
    if (c == 'R') flags |= KeywordFlag::Reportable;
    if (c == 'E') flags |= KeywordFlag::Readable;
  }
  return flags;
}

// Turns one code of the reference into the table's byte: "22x" becomes 22 with the
// kExpressionAllowed bit, "22" stays 22. The text must hold a number; "-" would make std::stoi
// throw, so codesOf filters it out first.
uint8_t codeNamed(std::string text) {
  uint8_t code = 0;
  if (!text.empty() && text.back() == 'x') {
    code = kExpressionAllowed;
    text.pop_back();
  }
  // The number and the flag share one byte, so a code must leave the flag's bit clear. The cast is
  // needed because the OR yields an int.
  return static_cast<uint8_t>(code | std::stoi(text));
}

// Builds the twelve slots of a row: the argument codes in order, then the value code, then zeros.
// AINA with "5" and "15" gives 5, 15, 0 and so on; DOUTA with "8, 15x" and no value code gives 8,
// 15 with the flag, 0 and so on.
std::array<uint8_t, 12> codesOf(const Group& g) {
  std::array<uint8_t, 12> codes{};
  size_t i = 0;
  if (g.argumentCodes != "-") {
    std::stringstream in(g.argumentCodes);
    std::string code;
    // Splitting at commas leaves a blank before the second and later codes (" 15x"), which is cut
    // off before the conversion.
    while (std::getline(in, code, ','))
      codes[i++] = codeNamed(code.substr(code.find_first_not_of(' ')));
  }
  // By now i is the number of argument codes, so the value code lands right behind them, or in
  // slot 0 for a row without arguments.
  if (g.valueCode != "-") codes[i] = codeNamed(g.valueCode);
  return codes;
}

TEST(CompilerKeywordTableTest, MatchesTheReferenceRowByRow) {
  const auto table = keywordTable();
  // Three nameless variable rows plus 328 named ones. The check is fatal because the loops below
  // index the table on the strength of it.
  ASSERT_EQ(table.size(), 331u);

  // The three variable rows come first.
  struct VariableRow {
    uint8_t valueCode;
    uint8_t indexCode;
  };
  // The value codes stand for 32, 16 and 8 bit ranges, the index codes for 0 to 50, 0 to 101 and 0
  // to 203. The number of elements doubles, 51, 102, 204, each time the width halves.
  const VariableRow variables[] = {
      {22 | kExpressionAllowed, 7}, {19 | kExpressionAllowed, 9}, {14 | kExpressionAllowed, 13}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(table[i].name.empty());
    EXPECT_EQ(table[i].form, KeywordForm::Register);
    EXPECT_EQ(table[i].flags, KeywordFlag::Assignable | KeywordFlag::Readable);
    // The index code in slot 1 does not count as an argument, so the count stays 0 although two
    // slots are filled.
    EXPECT_EQ(table[i].argumentCount, 0);
    const std::array<uint8_t, 12> codes{variables[i].valueCode, variables[i].indexCode};
    EXPECT_EQ(table[i].codes, codes) << i;
  }

  std::map<std::string, const KeywordRow*> byName;
  // Starts behind the variable rows, whose equal empty names would collide in the map.
  for (size_t i = 3; i < table.size(); ++i) {
    // emplace refuses a name already present, so a repeated row is reported here instead of hiding
    // behind the first.
    EXPECT_TRUE(byName.emplace(std::string(table[i].name), &table[i]).second)
        << "duplicate " << table[i].name;
    // findKeyword returns the position in the whole table, variable rows included, so the first
    // named row is 3, not 0.
    EXPECT_EQ(findKeyword(table[i].name), static_cast<int16_t>(i));
  }
  size_t referenceRows = 0;
  for (const Group& g : kReference) {
    for (const std::string& name : g.names) {
      ++referenceRows;
      const auto it = byName.find(name);
      // Must be fatal, since the next line dereferences the iterator.
      ASSERT_NE(it, byName.end()) << name;
      const KeywordRow& row = *it->second;
      EXPECT_EQ(row.form, formNamed(g.form)) << name;
      EXPECT_EQ(row.flags, flagsNamed(g.flags)) << name;
      EXPECT_EQ(row.argumentCount, g.argumentCount) << name;
      // Compares all twelve slots, so a stray code behind the used ones fails too.
      EXPECT_EQ(row.codes, codesOf(g)) << name;
    }
  }
  EXPECT_EQ(referenceRows, 328u);
  // Each reference name was found above. With equal counts, and no name listed twice in the
  // reference, the table has no keyword the reference lacks.
  EXPECT_EQ(byName.size(), 328u);
  // The variable rows have empty names, yet an empty word must not find them.
  EXPECT_EQ(findKeyword(""), kNoRow);
  // Names are case-sensitive: IF is a keyword, "if" is not.
  EXPECT_EQ(findKeyword("if"), kNoRow);
}

TEST(CompilerKeywordTableTest, RangeCodesAndTheirWarnings) {
  struct Case {
    uint8_t code;
    int32_t min;
    int32_t max;
    const char* warning;
  };
  // Code 22 spans the whole int32_t range, so no constant can fall outside it; its message is the
  // fallback for unknown warnings. The minimum is written as -2147483647 - 1 because 2147483648
  // does not fit an int before the minus applies.
  const Case cases[] = {
      {3, 0, 1, "Constant out of range. (0 or 1)."},
      {4, 0, 2, "Constant out of range. (0 .. 2)."},
      {5, 1, 4, "Constant out of range. (1 .. 4)."},
      {6, 0, 15, "Constant out of range. (0 .. 15)."},
      {7, 0, 50, "Constant out of range. (0 .. 50)."},
      {8, 0, 63, "Constant out of range. (0 .. 63)."},
      {9, 0, 101, "Constant out of range. (0 .. 101)."},
      {10, 2, 100, "Constant out of range. (2 .. 100)."},
      {11, 0, 120, "Constant out of range. (0 .. 120)."},
      {12, 0, 127, "Constant out of range. (0 .. 127)."},
      {13, 0, 203, "Constant out of range. (0 .. 203)."},
      {14, -128, 127, "Constant out of range. (-128 .. 127)."},
      {15, 0, 255, "Constant out of range. (0 .. 255)."},
      {16, 0, 999, "Constant out of range. (0 .. 999)."},
      {17, 0, 1023, "Constant out of range. (0 .. 1023)."},
      {18, 0, 32767, "Constant out of range. (0 .. 32767)."},
      {19, -32768, 32767, "Constant out of range. (-32768 .. 32767)."},
      {20, 0, 65535, "Constant out of range. (0 .. 65535)."},
      {21, 0, 2147483647, "Constant out of range. (0 .. 2147483647)."},
      {22, -2147483647 - 1, 2147483647, "Unknown Warning! (Code:122)"},
      {23, 2400, 38400, "A bitrate value expected."},
      {24, 8, 8, "Constant out of range. (Only 8)."},
      {29, 0, 16777215, "Constant out of range. (0 .. 16777215)."},
  };
  for (const Case& c : cases) {
    // Each code is tried plain and with the expression flag, which must not change the range.
    for (const uint8_t code : {c.code, static_cast<uint8_t>(c.code | kExpressionAllowed)}) {
      const auto range = rangeOfCode(code);
      // Without the conversion to int the stream would print the uint8_t as a character.
      ASSERT_TRUE(range.has_value()) << int(code);
      EXPECT_EQ(range->min, c.min) << int(code);
      EXPECT_EQ(range->max, c.max) << int(code);
    }
    // A range warning is numbered 100 plus its range code: code 8 (0 to 63) gives warning 108.
    EXPECT_EQ(diagnosticMessage(100 + c.code), c.warning);
  }
  // Codes with no numeric range yield an empty optional, not a range of 0 to 0. The codes 25 to 27
  // among them stand for lists of words instead.
  for (const uint8_t code : {0, 1, 2, 25, 26, 27, 28, 30})
    EXPECT_FALSE(rangeOfCode(code).has_value()) << int(code);
  // Code 25 is the first argument of CCHN and OCHN in the reference, where a word is expected
  // instead of a number.
  EXPECT_EQ(wordsOfCode(25).size(), 3u);
  // The expression flag is ignored here as well.
  EXPECT_EQ(wordsOfCode(26 | kExpressionAllowed).size(), 4u);
  EXPECT_EQ(wordsOfCode(27)[2], "M");
}

}  // namespace
}  // namespace dri
