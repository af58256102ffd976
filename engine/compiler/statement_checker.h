// The statement checks: walks the tokens of a program statement by statement against the
// grammar of each statement's keyword, records findings in the diagnostic list, marks the first
// token of every statement and links control-flow keywords and jumps to their targets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/diagnostics.h"
#include "engine/compiler/keyword_table.h"
#include "engine/compiler/program_text.h"

namespace dri {

// The highest label number the compiled file's label table may hold: its slot count, a
// multiple of four, must fit the header's four hexadecimal digits.
inline constexpr int32_t kMaxLabelNumber = 0xFFFB;

// The open IF, WHILE and SWITCH blocks, at most 50 deep.
class NestingStack {
 public:
  static constexpr int32_t kMaxDepth = 50;
  struct Level {
    TokenRef opening = kNoToken;     // the IF, SWITCH or WHILE
    TokenRef openBranch = kNoToken;  // the branch whose next branch is still to be linked
  };

  int32_t depth() const { return depth_; }
  bool full() const { return depth_ == kMaxDepth; }
  void push(TokenRef opening) { levels_[static_cast<size_t>(depth_++)] = {opening, opening}; }
  void pop() { --depth_; }
  Level& top() { return levels_[static_cast<size_t>(depth_ - 1)]; }
  Level& at(int32_t level) { return levels_[static_cast<size_t>(level - 1)]; }  // from 1

 private:
  std::array<Level, kMaxDepth> levels_{};
  int32_t depth_ = 0;
};

class StatementChecker {
 public:
  StatementChecker(const std::vector<ProgramLine>& lines, std::vector<ProgramToken>& tokens,
                   const LabelList& labels, DiagnosticList& diagnostics, int32_t endLine);

  // The statement loop and the end checks.
  void checkStatements();

 private:
  // A value range; min equal to max is one known value.
  struct Range {
    int32_t min;
    int32_t max;
  };
  // Abandons the current statement; stored at the given token, or else at the current one.
  struct StatementError {
    int32_t code;
    TokenRef at = kNoToken;
    std::optional<std::string> text = std::nullopt;
  };
  // The statement needed a token beyond the last one of the program.
  struct EndOfProgram {};

  void checkStatement(bool inExpression);
  void checkTail(const KeywordRow& row, bool inExpression, bool report);
  void checkNumber(TokenRef keyword, const KeywordRow& row, bool lookUpLabel);
  void readNumberRun(std::optional<uint8_t> rangeCode);
  Range parseExpression(bool unionOfTerms);
  Range parseTerm(bool negate);
  void parseArgument(uint8_t code);
  void parseString();
  void parseIndex();
  void checkWrittenText(TokenRef ref);
  void checkRange(Range range, uint8_t code, TokenRef at);

  void pushBlock(TokenRef opening);
  bool closeTo(int16_t openingRow);
  void popClose(TokenRef closing);
  void linkElseif(TokenRef elseif);
  void linkElse(TokenRef elseToken, TokenRef after);
  void linkCase(TokenRef caseToken);
  void linkDefault(TokenRef defaultToken);
  void reportOpenBlock(TokenRef opening);
  void endChecks();

  ProgramToken& token(TokenRef ref) { return tokens_[static_cast<size_t>(ref)]; }
  // The current token; a statement that needs it past the program's end ends there.
  ProgramToken& need();
  bool atSeparator(std::string_view separator);
  void nextToken();
  void nextLine();
  void markStatement() { need().statementStart = true; }
  void add(int32_t code, TokenRef at, std::optional<std::string> text = std::nullopt);

  const std::vector<ProgramLine>& lines_;
  std::vector<ProgramToken>& tokens_;
  const LabelList& labels_;
  DiagnosticList& diagnostics_;
  const int32_t endLine_;
  TokenRef current_ = kNoToken;
  TokenRef lastCurrent_ = kNoToken;
  bool endSeen_ = false;
  NestingStack stack_;
};

}  // namespace dri
