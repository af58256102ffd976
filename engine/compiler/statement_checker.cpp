// The statement checks. Each parse function starts at the current token and leaves the current
// token behind what it has read; an error abandons the statement by throwing, and the statement
// loop resumes at the next line.
#include "engine/compiler/statement_checker.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace dri {
namespace {

using namespace DiagnosticCode;

constexpr int32_t kBitRates[] = {2400, 4800, 9600, 19200, 38400};
// A single "=" is missing on purpose of the grammar: it marks an assignment, so it ends an
// expression instead of joining two terms.
constexpr std::string_view kOperators[] = {"+", "-", "*",  "/",  "<",  ">",
                                           "&", "|", "!=", "==", ">=", "<="};

// Two's-complement arithmetic on 32 bits, as the motor computes.
int32_t wrap(uint32_t value) {
  return static_cast<int32_t>(value);
}
// The lowest 32-bit value has no positive counterpart and negates to itself; going through
// unsigned keeps that defined.
int32_t negated(int32_t value) {
  return wrap(0u - static_cast<uint32_t>(value));
}

// Digits whose value, as written, is a label number the compiled file's table can hold.
bool isLabelNumber(std::string_view digits) {
  // Leading zeros do not count: "00012" is tested as 12, and a word of zeros only is label 0.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return true;
  digits.remove_prefix(first);
  // With at most five digits the value stays below 100000, so the sum below cannot overflow.
  if (digits.size() > 5) return false;
  int32_t value = 0;
  for (const char c : digits)
    value = value * 10 + (c - '0');
  return value <= kMaxLabelNumber;
}

bool isOperator(const ProgramToken& t) {
  return t.kind == TokenKind::Separator &&
         std::find(std::begin(kOperators), std::end(kOperators), t.text) != std::end(kOperators);
}

// A control keyword written as itself (not a report or a numbered word).
bool isControl(const ProgramToken& t, int16_t row) {
  return t.classBits == TokenClass::Keyword && t.row == row && t.text == keywordRow(row).name;
}

}  // namespace

// Keeps references, so the lists must outlive the checker. The tokens are writable because the
// checks store their branch and block links in them; nothing here adds tokens, so a reference from
// need() stays valid while the current token moves on.
StatementChecker::StatementChecker(const std::vector<ProgramLine>& lines,
                                   std::vector<ProgramToken>& tokens, const LabelList& labels,
                                   DiagnosticList& diagnostics, int32_t endLine)
    : lines_(lines),
      tokens_(tokens),
      labels_(labels),
      diagnostics_(diagnostics),
      endLine_(endLine) {}

// The token stream.

ProgramToken& StatementChecker::need() {
  // Running out of tokens is not an error in itself. The exception unwinds to checkStatements,
  // which ends the loop and lets endChecks report open blocks and a missing END.
  if (current_ == kNoToken) throw EndOfProgram{};
  return token(current_);
}

bool StatementChecker::atSeparator(std::string_view separator) {
  return need().isSeparator(separator);
}

void StatementChecker::nextToken() {
  // Steps within the line until its tokens end or a comment starts, then goes to the next line
  // with code. A statement is therefore not bound to its line: after the last token of one line,
  // the parser already looks at the first token of the next.
  if (current_ == kNoToken) return;
  const ProgramLine& line = lines_[static_cast<size_t>(token(current_).line)];
  const TokenRef next = current_ + 1;
  if (next < line.firstToken + line.tokenCount && !token(next).isCommentStart()) {
    lastCurrent_ = current_;
    current_ = next;
  } else {
    nextLine();
  }
}

void StatementChecker::nextLine() {
  if (current_ == kNoToken) return;
  // Remembered so that an error found at the program's end, where there is no current token, still
  // has a place to be reported at.
  lastCurrent_ = current_;
  for (size_t l = static_cast<size_t>(token(current_).line) + 1; l < lines_.size(); ++l) {
    if (lines_[l].holdsCode(tokens_)) {
      current_ = lines_[l].firstToken;
      return;
    }
  }
  current_ = kNoToken;
}

void StatementChecker::add(int32_t code, TokenRef at, std::optional<std::string> text) {
  const ProgramToken& t = token(at);
  diagnostics_.add(CError::make(code, t.line, t.column, std::move(text)));
}

// The statement loop.

void StatementChecker::checkStatements() {
  current_ = kNoToken;
  // Only the token count is tested here, so the first token may start a comment; the loop below
  // has a case that passes over it.
  for (const ProgramLine& line : lines_) {
    if (line.tokenCount > 0) {
      current_ = line.firstToken;
      break;
    }
  }
  while (current_ != kNoToken && !diagnostics_.full()) {
    try {
      ProgramToken& t = token(current_);
      if (t.is(TokenClass::NameWithNumber)) {
        // A value out of range adds a diagnostic without throwing, so the rest of the statement is
        // still checked.
        checkRange({t.number, t.number}, keywordRow(t.row).codes[0], current_);
        markStatement();
        checkWrittenText(current_);
        nextToken();
      } else if (t.isCommentStart()) {
        nextLine();
      } else if (t.is(TokenClass::UserVariable)) {
        markStatement();
        nextToken();
        if (atSeparator("=")) {
          nextToken();
          // The range of the result is dropped: a user variable is not tested against limits here,
          // while an array element is, below.
          parseExpression(false);
        } else if (need().is(TokenClass::Number) || atSeparator("-")) {
          readNumberRun(std::nullopt);
        }
      } else if (t.is(TokenClass::ArrayName)) {
        markStatement();
        const uint8_t valueCode = keywordRow(t.row).codes[0];
        parseIndex();
        if (atSeparator("=")) {
          nextToken();
          // need() ensures there is a token before its place is saved, and the place is saved
          // before parseExpression moves on, so that a range message points at the start of the
          // value.
          need();
          const TokenRef value = current_;
          checkRange(parseExpression(true), valueCode, value);
        } else if (need().is(TokenClass::Number) || atSeparator("-")) {
          readNumberRun(valueCode);
        }
      } else if (t.is(TokenClass::ArrayReport)) {
        markStatement();
        parseIndex();
      } else if (t.is(TokenClass::VariableReport)) {
        markStatement();
        nextToken();
      } else if (t.is(TokenClass::KeywordReport)) {
        markStatement();
        checkStatement(false);
      } else if (t.row == kNoRow) {
        throw StatementError{SyntaxError};
      } else {
        markStatement();
        checkStatement(false);
      }
    } catch (StatementError& e) {
      TokenRef at = e.at;
      // An error that names no place is put at the current token or, at the program's end, at the
      // last one passed.
      if (at == kNoToken) at = current_ != kNoToken ? current_ : lastCurrent_;
      add(e.code, at, std::move(e.text));
      // Errors in this band end the checks at once; endChecks is skipped, so no open block or
      // missing END is reported after them.
      if (e.code >= TooDeeplyNested && e.code < FirstWarning) return;
      // Goes on after the line of the current token. When the error was found at the first token
      // of a following line, that line is passed over too.
      nextLine();
      if (diagnostics_.limitReached()) {
        current_ = kNoToken;
        // Checking stopped early, so whether an END follows is unknown; setting the flag keeps
        // endChecks from reporting it as missing.
        endSeen_ = true;
      }
    } catch (const EndOfProgram&) {
      current_ = kNoToken;
    }
  }
  endChecks();
}

void StatementChecker::endChecks() {
  // Open blocks are reported from the innermost outwards.
  while (stack_.depth() > 0) {
    reportOpenBlock(stack_.top().opening);
    stack_.pop();
  }
  if (!endSeen_) diagnostics_.add(CError::make(EndExpected, endLine_, 0));
}

// A run of numbers and minus signs behind a variable; each number is tested against the code
// when there is one.
void StatementChecker::readNumberRun(std::optional<uint8_t> rangeCode) {
  // The run ends at the first token that is neither a number nor a minus sign, and that token is
  // left for the next statement. For "-5 3" the values tested are -5, reported at its minus sign,
  // and 3. A run that reaches the program's end leaves through need().
  while (true) {
    if (atSeparator("-")) {
      const TokenRef minus = current_;
      nextToken();
      if (!need().is(TokenClass::Number)) throw StatementError{NumberExpected};
      const int32_t value = negated(need().number);
      if (rangeCode) checkRange({value, value}, *rangeCode, minus);
      nextToken();
    } else if (need().is(TokenClass::Number)) {
      const int32_t value = need().number;
      if (rangeCode) checkRange({value, value}, *rangeCode, current_);
      nextToken();
    } else {
      return;
    }
  }
}

// One statement by the form of its keyword; inExpression when a keyword stands as a term.
void StatementChecker::checkStatement(bool inExpression) {
  const TokenRef self = current_;
  ProgramToken& t = need();
  const KeywordRow& row = keywordRow(t.row);
  const bool report = t.is(TokenClass::AnyReport);
  const ControlRows& rows = controlRows();

  // Control keywords are handled first because they also link tokens and use the nesting stack;
  // each of these branches returns. Other keywords fall through to the switch on their form. Links
  // are set before checkTail, which may throw when the program ends there.
  if (isControl(t, t.row)) {
    const int16_t r = t.row;
    if (r == rows.ifRow) {
      pushBlock(self);
      nextToken();
      parseExpression(false);
      return checkTail(row, inExpression, report);
    }
    if (r == rows.endifRow) {
      if (!closeTo(rows.ifRow)) throw StatementError{EndifWithoutIf};
      nextToken();
      // Called after nextToken(), so the links lead to the token behind ENDIF, or to kNoToken when
      // ENDIF is the last token.
      popClose(current_);
      return checkTail(row, inExpression, report);
    }
    if (r == rows.elseifRow) {
      if (!closeTo(rows.ifRow)) throw StatementError{ElseifWithoutIf};
      // The previous branch is linked to the ELSEIF word itself, so that its own condition comes
      // next; for ELSE the link goes to the token behind the word.
      linkElseif(self);
      nextToken();
      parseExpression(false);
      return checkTail(row, inExpression, report);
    }
    if (r == rows.elseRow) {
      if (!closeTo(rows.ifRow)) throw StatementError{ElseWithoutIf};
      nextToken();
      linkElse(self, current_);
      return checkTail(row, inExpression, report);
    }
    if (r == rows.switchRow || r == rows.caseRow) {
      if (r == rows.switchRow) {
        pushBlock(self);
        nextToken();
        parseExpression(false);
        // The first CASE belongs to the SWITCH statement.
        if (!isControl(need(), rows.caseRow)) throw StatementError{CaseExpected};
        // The current token is the CASE here, not the SWITCH in self, so the first CASE is linked
        // just as the later ones are.
        linkCase(current_);
      } else {
        if (!closeTo(rows.switchRow)) throw StatementError{CaseWithoutSwitch};
        linkCase(self);
      }
      nextToken();
      // Only the form of the value is checked: an optional minus sign and a number, without a
      // range test.
      if (atSeparator("-")) nextToken();
      if (!need().is(TokenClass::Number)) throw StatementError{NumberExpected};
      nextToken();
      return checkTail(row, inExpression, report);
    }
    if (r == rows.defaultRow) {
      if (!closeTo(rows.switchRow)) throw StatementError{DefaultWithoutSwitch};
      linkDefault(self);
      nextToken();
      return checkTail(row, inExpression, report);
    }
    if (r == rows.breakRow) {
      TokenRef target = kNoToken;
      // All levels are searched for a SWITCH, from the innermost outwards, before any WHILE is
      // considered. A WHILE is the target only when no SWITCH is open at any level. The block
      // stays on the stack, since BREAK does not close it.
      for (const int16_t kind : {rows.switchRow, rows.whileRow}) {
        for (int32_t level = stack_.depth(); level >= 1 && target == kNoToken; --level)
          if (token(stack_.at(level).opening).row == kind) target = stack_.at(level).opening;
        if (target != kNoToken) break;
      }
      if (target == kNoToken) throw StatementError{BreakOutsideBlock};
      t.blockLink = target;
      nextToken();
      return checkTail(row, inExpression, report);
    }
    if (r == rows.endsRow) {
      if (!closeTo(rows.switchRow)) throw StatementError{EndsWithoutSwitch};
      // Called before nextToken(), so the links lead to ENDS itself, unlike those of ENDIF.
      popClose(self);
      nextToken();
      return checkTail(row, inExpression, report);
    }
    if (r == rows.whileRow) {
      pushBlock(self);
      nextToken();
      parseExpression(false);
      return checkTail(row, inExpression, report);
    }
    if (r == rows.loopRow) {
      if (!closeTo(rows.whileRow)) throw StatementError{LoopWithoutWhile};
      nextToken();
      // LOOP and WHILE are linked both ways: LOOP back to its WHILE, and WHILE to the token behind
      // LOOP, which is kNoToken when the program ends there. The opening is copied before the pop
      // takes the level away.
      const TokenRef opening = stack_.top().opening;
      t.blockLink = opening;
      token(opening).blockLink = current_;
      stack_.pop();
      return checkTail(row, inExpression, report);
    }
    if (r == rows.endRow) {
      // This only records that an END was met; the loop goes on to check the statements behind it.
      endSeen_ = true;
      nextToken();
      return checkTail(row, inExpression, report);
    }
  }

  switch (row.form) {
    case KeywordForm::Call: {
      nextToken();
      if (!atSeparator("(")) throw StatementError{OpenParenExpected};
      // A negative count means that arguments after the first may be left out. With -3, one, two
      // or three arguments are accepted; with 3, a closing parenthesis after the second is an
      // error.
      const int32_t count = std::abs(row.argumentCount);
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
          if (atSeparator(")")) {
            if (row.argumentCount < 0) break;
            throw StatementError{InvalidParameterCount};
          }
          if (!atSeparator(",")) throw StatementError{CommaExpected};
        }
        // Steps over the "(" before the first argument and over the "," before each later one.
        nextToken();
        parseArgument(row.codes[static_cast<size_t>(i)]);
      }
      if (!atSeparator(")")) throw StatementError{CloseParenExpected};
      nextToken();
      return checkTail(row, inExpression, report);
    }
    case KeywordForm::Numbered:
      checkNumber(self, row, true);
      // checkNumber leaves the current token on the last one of the number: the keyword itself for
      // GOTO12, the digits for a number behind a minus sign. One step passes either.
      nextToken();
      return checkTail(row, inExpression, report);
    case KeywordForm::NumberedWithValues:
      checkNumber(self, row, false);
      nextToken();
      // Starts at 1 because code 0 belongs to the keyword's own number, tested by checkNumber.
      for (int32_t i = 1; i < row.argumentCount; ++i) {
        if (!atSeparator(",")) throw StatementError{CommaExpected};
        nextToken();
        parseArgument(row.codes[static_cast<size_t>(i)]);
      }
      return checkTail(row, inExpression, report);
    case KeywordForm::Comma:
      nextToken();
      for (int32_t i = 0; i < row.argumentCount; ++i) {
        if (!atSeparator(",")) throw StatementError{CommaExpected};
        nextToken();
        parseArgument(row.codes[static_cast<size_t>(i)]);
      }
      return checkTail(row, inExpression, report);
    case KeywordForm::Register:
      nextToken();
      // Inside an expression a "-" behind the register is the subtraction operator, so it must be
      // left for parseExpression and not read as a negative value below.
      if (inExpression) return;
      if (!row.has(KeywordFlag::Assignable)) return checkTail(row, inExpression, report);
      if (report) return;
      if (atSeparator("-")) {
        const TokenRef minus = current_;
        nextToken();
        if (!need().is(TokenClass::Number)) throw StatementError{NumberExpected};
        const int32_t value = negated(need().number);
        checkRange({value, value}, row.codes[0], minus);
        nextToken();
      }
      return checkTail(row, inExpression, report);
    case KeywordForm::Command:
      nextToken();
      return checkTail(row, inExpression, report);
    case KeywordForm::Print:
      nextToken();
      if (!atSeparator("(")) throw StatementError{OpenParenExpected};
      while (true) {
        // Passes the "(" on the first round and the "," on later ones. Each item is a "#" with a
        // number, a quoted string or an expression.
        nextToken();
        if (atSeparator("#")) {
          parseArgument(1);
        } else if (atSeparator("\"")) {
          parseString();
        } else {
          parseExpression(false);
        }
        if (atSeparator(")")) {
          nextToken();
          return checkTail(row, inExpression, report);
        }
        if (!atSeparator(",")) throw StatementError{CommaExpected};
      }
  }
}

// The end of every statement form: an assignment when the keyword takes one.
void StatementChecker::checkTail(const KeywordRow& row, bool inExpression, bool report) {
  // A keyword used as a term or a report takes no assignment, so a "=" behind it is left to the
  // caller.
  if (inExpression || report) return;
  // Without a "=" the statement is complete and the current token already belongs to the next one.
  if (!atSeparator("=")) return;
  if (!row.has(KeywordFlag::Assignable)) throw StatementError{LvalueRequired};
  nextToken();
  need();
  const TokenRef value = current_;
  checkRange(parseExpression(true), row.valueCode(), value);
}

// The number of a numbered keyword: written into the word (GOTO12) or, for a negative number,
// as "-" and a number behind it.
void StatementChecker::checkNumber(TokenRef keyword, const KeywordRow& row, bool lookUpLabel) {
  const ControlRows& rows = controlRows();
  const ProgramToken& t = token(keyword);
  // Only these two look up a label, and only when the caller asks for it; other numbered keywords
  // just have their number tested.
  const bool jump = lookUpLabel && (t.row == rows.gotoRow || t.row == rows.gosubRow);
  if (t.numbered) {
    checkRange({t.number, t.number}, row.codes[0], keyword);
    // Label numbers count by their digits as written, not wrapped to 32 bits.
    const bool labelNumber = isLabelNumber(t.text.substr(t.text.find_first_of("0123456789")));
    if (jump) {
      // Digits that do not form a valid label number are not looked up, since the stored number
      // may have wrapped: GOTO4294967297 holds 1 and would otherwise find C1.
      const TokenRef definition = labelNumber ? labels_.find(t.number) : kNoToken;
      if (definition == kNoToken) throw StatementError{LabelNotFound};
      token(keyword).nextBranch = definition;
    }
    if (t.row == rows.labelRow) {
      // The compiled file holds a table slot for every label number up to the highest.
      if (!labelNumber)
        throw StatementError{
            SyntaxError, keyword,
            "Label number out of range. (0 .. " + std::to_string(kMaxLabelNumber) + ")."};
      // The list takes no more definitions once it is full, so a valid label that is absent from
      // it came after the limit.
      if (!labels_.contains(keyword))
        throw StatementError{
            SyntaxError, keyword,
            "Too many labels. (At most " + std::to_string(LabelList::kMaxDefinitions) + ")."};
    }
    return;
  }
  try {
    nextToken();
    if (!atSeparator("-")) throw StatementError{SyntaxError};
    const TokenRef minus = current_;
    nextToken();
    if (!need().is(TokenClass::Number)) throw StatementError{NumberExpected};
    const int32_t value = negated(need().number);
    checkRange({value, value}, row.codes[0], minus);
  } catch (const EndOfProgram&) {
    // A jump cut off by the program's end has no label either.
    if (jump) throw StatementError{LabelNotFound, keyword};
    throw;
  }
  // A jump to a negative label number has no label to go to.
  if (jump) throw StatementError{LabelNotFound, keyword};
}

// Text written into the compiled file as it stands (strings, names with a number) must not
// hold what the motor reads differently: the byte 0xFF ends a program in its memory, and "$"
// marks the compiled file's rewritten keywords (in a string only "$" and a letter does).
void StatementChecker::checkWrittenText(TokenRef ref) {
  const ProgramToken& t = token(ref);
  if (t.text.find('\xFF') != std::string_view::npos)
    throw StatementError{SyntaxError, ref, "Invalid character (0xFF)."};
  // Every "$" is tested. In a string "$5" and a "$" at the very end pass, while "$a" is refused;
  // outside strings a single "$" is enough.
  for (size_t i = t.text.find('$'); i != std::string_view::npos; i = t.text.find('$', i + 1)) {
    if (t.kind != TokenKind::StringText)
      throw StatementError{SyntaxError, ref, "Invalid character ('$')."};
    const char next = i + 1 < t.text.size() ? t.text[i + 1] : '\0';
    if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'))
      throw StatementError{SyntaxError, ref, "Invalid text ('$' followed by a letter)."};
  }
}

// Expressions: a term, optionally an operator and a second term, each term optionally negated.
StatementChecker::Range StatementChecker::parseExpression(bool unionOfTerms) {
  // Returns the range that the caller tests. Two constants give their exact result, as does a lone
  // constant. Otherwise the result is a range over the terms if unionOfTerms is set, and {0, 0} if
  // not. For "2 + -3" the second term is {-3, -3} and the sum {-1, -1}. At most two terms are
  // read, so a further operator is left to the caller.
  bool negateFirst = false;
  if (atSeparator("-")) {
    nextToken();
    negateFirst = true;
  }
  need();
  // Taken behind the minus sign, so that the tests for a constant below see the number and not its
  // sign.
  const TokenRef first = current_;
  const Range r1 = parseTerm(negateFirst);
  if (!isOperator(need())) {
    if (token(first).is(TokenClass::Number) || unionOfTerms) return r1;
    return {0, 0};
  }
  const std::string_view op = need().text;
  nextToken();
  bool negateSecond = false;
  if (atSeparator("-")) {
    nextToken();
    negateSecond = true;
  }
  need();
  const TokenRef second = current_;
  const Range r2 = parseTerm(negateSecond);
  if (token(first).is(TokenClass::Number) && token(second).is(TokenClass::Number)) {
    // Constants fold in 32-bit arithmetic that wraps.
    const auto a = static_cast<uint32_t>(r1.min);
    const auto b = static_cast<uint32_t>(r2.min);
    // Only the four arithmetic operators are folded; a comparison, "&" or "|" of two constants
    // keeps this 0.
    int32_t value = 0;
    if (op == "*") {
      value = wrap(a * b);
    } else if (op == "+") {
      value = wrap(a + b);
    } else if (op == "-") {
      value = wrap(a - b);
    } else if (op == "/") {
      need();  // a divisor at the program's end ends the statement first
      const bool byZero = r2.min == 0;
      // Both cases are undefined in C++ and must be caught before the division: the lowest value
      // divided by -1 would be 2147483648, one more than 32 bits can hold.
      if (byZero || (r1.min == std::numeric_limits<int32_t>::min() && r2.min == -1)) {
        // Refused at the divisor, where the checks then stand.
        current_ = second;
        throw StatementError{InvalidExpression, second,
                             byZero ? "Invalid expression. (Division by 0.)"
                                    : "Invalid expression. (Division overflow.)"};
      }
      // Division truncates towards zero: -7 / 2 gives -3.
      value = r1.min / r2.min;
    }
    return {value, value};
  }
  // The operator is not applied: the result spans the ranges of both terms, so {0, 255} and {300,
  // 300} give {0, 300}.
  if (unionOfTerms) return {std::min(r1.min, r2.min), std::max(r1.max, r2.max)};
  return {0, 0};
}

// Reads one term and returns the values it can have. A constant gives a range of one value, while
// variables, array elements and keywords give the limits of their value code, or the whole 32-bit
// range if the code has none.
StatementChecker::Range StatementChecker::parseTerm(bool negate) {
  ProgramToken& t = need();
  Range range{};
  auto rangeOf = [](uint8_t code) {
    const auto limits = rangeOfCode(code);
    return limits ? Range{limits->min, limits->max}
                  : Range{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  };
  if (t.is(TokenClass::UserVariable)) {
    range = rangeOf(keywordRow(kVariableRow).valueCode());
    nextToken();
  } else if (t.is(TokenClass::ArrayName)) {
    range = rangeOf(keywordRow(t.row).valueCode());
    parseIndex();
  } else if (t.is(TokenClass::Number)) {
    range = {t.number, t.number};
    nextToken();
  } else if (t.is(TokenClass::AnyReport)) {
    // A report is a statement of its own, not a value.
    throw StatementError{InvalidTerm};
  } else if (t.row == kNoRow) {
    // Numbers have no row either, so they must be tested before this.
    throw StatementError{InvalidExpression};
  } else if (!keywordRow(t.row).has(KeywordFlag::Readable)) {
    throw StatementError{InvalidTerm};
  } else {
    if (t.is(TokenClass::NameWithNumber)) checkWrittenText(current_);
    range = rangeOf(keywordRow(t.row).valueCode());
    // Reads the keyword with its arguments or index; passing true keeps a "=" behind it from being
    // taken as an assignment.
    checkStatement(true);
  }
  // Negating swaps the ends, so {0, 255} becomes {-255, 0}.
  if (negate) range = {negated(range.max), negated(range.min)};
  return range;
}

void StatementChecker::parseArgument(uint8_t code) {
  // The flag bit says whether an expression may stand here. The remaining bits select the kind of
  // argument, so the switch works on the code without it.
  const uint8_t plain = code & static_cast<uint8_t>(~kExpressionAllowed);
  if ((code & kExpressionAllowed) != 0) {
    need();
    const TokenRef value = current_;
    checkRange(parseExpression(false), code, value);
    return;
  }
  switch (plain) {
    case 2:
      parseString();
      return;
    case 1:
      if (!atSeparator("#")) throw StatementError{HashExpected};
      nextToken();
      if (!need().is(TokenClass::Number)) throw StatementError{NumberExpected};
      nextToken();
      return;
    case 25:
    case 26:
    case 27: {
      const ProgramToken& t = need();
      const auto words = wordsOfCode(plain);
      if (t.kind != TokenKind::Word || std::find(words.begin(), words.end(), t.text) == words.end())
        throw StatementError{CommunicationTypeExpected + (plain - 25)};
      nextToken();
      return;
    }
    case 28:
      // This argument must name a variable or an array element; a constant or an expression is
      // refused.
      if (need().is(TokenClass::ArrayName)) {
        parseIndex();
      } else if (need().is(TokenClass::UserVariable)) {
        nextToken();
      } else {
        throw StatementError{UserVariableExpected};
      }
      return;
    default: {
      const ProgramToken& t = need();
      // Without the expression flag just a bare number is accepted; a minus sign is a separator
      // and fails here.
      if (!t.is(TokenClass::Number)) throw StatementError{NumberExpected};
      if (plain == 23) {
        // A wrong rate is added, not thrown, so the remaining arguments are still checked.
        if (std::find(std::begin(kBitRates), std::end(kBitRates), t.number) == std::end(kBitRates))
          add(BitRateExpected, current_);
      } else {
        checkRange({t.number, t.number}, code, current_);
      }
      nextToken();
    }
  }
}

// A quoted string: double quote, string text, double quote.
void StatementChecker::parseString() {
  if (!atSeparator("\"")) throw StatementError{QuoteExpected};
  nextToken();
  const ProgramToken& text = need();
  if (text.kind != TokenKind::StringText) throw StatementError{StringExpected};
  const ProgramLine& line = lines_[static_cast<size_t>(text.line)];
  // A closed string has its closing quote behind the text, so a text that is the line's last token
  // was left open. This must be tested before nextToken(), which would go on to the next line and
  // lose the distinction.
  if (current_ == line.firstToken + line.tokenCount - 1) throw StatementError{NewLineInString};
  checkWrittenText(current_);
  nextToken();
  if (!atSeparator("\"")) throw StatementError{QuoteExpected};
  nextToken();
}

// An array element: array name (or its report), "[", index expression, "]".
void StatementChecker::parseIndex() {
  // In the row of an array, code 1 limits the index and code 0 the value. The code is read while
  // the current token is still the array name.
  const uint8_t indexCode = keywordRow(need().row).codes[1];
  nextToken();
  if (!atSeparator("[")) throw StatementError{OpenBracketExpected};
  nextToken();
  need();
  const TokenRef index = current_;
  // The union form is used so that an index that is not constant is tested with all the values its
  // terms allow, not as 0.
  checkRange(parseExpression(true), indexCode, index);
  if (!atSeparator("]")) throw StatementError{CloseBracketExpected};
  nextToken();
}

void StatementChecker::checkRange(Range range, uint8_t code, TokenRef at) {
  const auto limits = rangeOfCode(code);
  // A code without limits is not tested.
  if (!limits) return;
  const int32_t plain = code & ~kExpressionAllowed;
  // A single value outside the limits gets the warning of its own code: code 5 gives FirstWarning
  // + 5. A wider range that reaches past either limit gets the general RangeMismatch. Neither
  // throws, so parsing goes on.
  if (range.min == range.max) {
    if (range.min < limits->min || range.min > limits->max) add(FirstWarning + plain, at);
  } else if (range.min < limits->min || range.max > limits->max) {
    add(RangeMismatch, at);
  }
}

// The nesting stack.

void StatementChecker::pushBlock(TokenRef opening) {
  if (stack_.full()) throw StatementError{TooDeeplyNested};
  stack_.push(opening);
}

// Pops and reports the blocks above the innermost one opened by the row; false when there is
// none.
bool StatementChecker::closeTo(int16_t openingRow) {
  // For IF, WHILE, ENDIF the WHILE is reported as open and popped, and the IF is left on top to be
  // closed. When no level matches, the stack ends up empty, with each of its blocks reported.
  while (stack_.depth() >= 1 && token(stack_.top().opening).row != openingRow) {
    reportOpenBlock(stack_.top().opening);
    stack_.pop();
  }
  return stack_.depth() >= 1;
}

void StatementChecker::popClose(TokenRef closing) {
  NestingStack::Level& top = stack_.top();
  token(top.opening).blockLink = closing;
  // A branch still waiting here is the last one of a block without ELSE or DEFAULT, so it leads to
  // the block's end. After an ELSE or DEFAULT none is waiting.
  if (top.openBranch != kNoToken) token(top.openBranch).nextBranch = closing;
  stack_.pop();
}

void StatementChecker::linkElseif(TokenRef elseif) {
  // openBranch is the latest branch that has no target yet. For IF, ELSEIF, ELSEIF the first link
  // goes from the IF to the first ELSEIF and the next from there to the second, which then waits
  // in turn.
  NestingStack::Level& top = stack_.top();
  if (top.openBranch == kNoToken) throw StatementError{ElseifAfterElse};
  token(elseif).blockLink = top.opening;
  token(top.openBranch).nextBranch = elseif;
  top.openBranch = elseif;
}

void StatementChecker::linkElse(TokenRef elseToken, TokenRef after) {
  NestingStack::Level& top = stack_.top();
  if (top.openBranch == kNoToken)
    throw StatementError{SecondElse, after != kNoToken ? after : elseToken};
  token(elseToken).blockLink = top.opening;
  token(top.openBranch).nextBranch = after;
  // Nothing waits after an ELSE, which is how a later ELSE or ELSEIF in the same block is
  // recognised.
  top.openBranch = kNoToken;
}

void StatementChecker::linkCase(TokenRef caseToken) {
  NestingStack::Level& top = stack_.top();
  // DEFAULT clears openBranch, so a CASE behind it is refused.
  if (top.openBranch == kNoToken) throw StatementError{CaseAfterDefault};
  token(top.openBranch).nextBranch = caseToken;
  top.openBranch = caseToken;
}

void StatementChecker::linkDefault(TokenRef defaultToken) {
  NestingStack::Level& top = stack_.top();
  if (top.openBranch == kNoToken) throw StatementError{SecondDefault};
  token(top.openBranch).nextBranch = defaultToken;
  top.openBranch = kNoToken;
}

void StatementChecker::reportOpenBlock(TokenRef opening) {
  const ControlRows& rows = controlRows();
  const int16_t row = token(opening).row;
  // Just IF, SWITCH and WHILE are ever pushed, so what is neither of the first two is a WHILE.
  const int32_t code = row == rows.ifRow       ? IfWithoutEndif
                       : row == rows.switchRow ? SwitchWithoutEnds
                                               : WhileWithoutLoop;
  add(code, opening);
}

}  // namespace dri
