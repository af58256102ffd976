// Lexer of Basic program text.
#include "basic/lexer.h"

#include <cmath>
#include <unordered_map>

#include "basic/compile_error.h"
#include "basic/currency.h"
#include "basic/value_ops.h"
#include "platform/automation_error.h"
#include "platform/number_text.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {

// Turns program text into a flat list of tokens in one forward pass, ending with an End token. The
// loop in run() skips blanks and joined lines, stamps a token with its position through start(),
// and picks a scanner by the first character; the scanner fills in the token and moves pos_ past
// it. Some decisions look back at the tokens already collected, so a token is appended only when
// it is complete. Words are matched against the keyword table without regard to case, and the
// first text that fits no rule ends the pass with a CompileError.
const std::unordered_map<std::string, Kw, NoCaseHash, NoCaseEqual>& keywordTable() {
  static const std::unordered_map<std::string, Kw, NoCaseHash, NoCaseEqual> table = {
      {"And", Kw::And},
      {"As", Kw::As},
      {"ByRef", Kw::ByRef},
      {"ByVal", Kw::ByVal},
      {"Call", Kw::Call},
      {"Case", Kw::Case},
      {"Close", Kw::Close},
      {"Const", Kw::Const},
      {"Declare", Kw::Declare},
      {"Dim", Kw::Dim},
      {"Do", Kw::Do},
      {"Each", Kw::Each},
      {"Else", Kw::Else},
      {"ElseIf", Kw::ElseIf},
      {"Empty", Kw::Empty},
      {"End", Kw::End},
      {"Eqv", Kw::Eqv},
      {"Erase", Kw::Erase},
      {"Exit", Kw::Exit},
      {"False", Kw::False},
      {"For", Kw::For},
      {"Function", Kw::Function},
      {"Global", Kw::Global},
      {"GoSub", Kw::GoSub},
      {"GoTo", Kw::GoTo},
      {"If", Kw::If},
      {"Imp", Kw::Imp},
      {"In", Kw::In},
      {"Is", Kw::Is},
      {"Let", Kw::Let},
      {"Like", Kw::Like},
      {"Loop", Kw::Loop},
      {"Me", Kw::Me},
      {"Mod", Kw::Mod},
      {"New", Kw::New},
      {"Next", Kw::Next},
      {"Not", Kw::Not},
      {"Nothing", Kw::Nothing},
      {"Null", Kw::Null},
      {"On", Kw::On},
      {"Open", Kw::Open},
      {"Option", Kw::Option},
      {"Optional", Kw::Optional},
      {"Or", Kw::Or},
      {"ParamArray", Kw::ParamArray},
      {"Preserve", Kw::Preserve},
      {"Private", Kw::Private},
      {"Property", Kw::Property},
      {"Public", Kw::Public},
      {"ReDim", Kw::ReDim},
      {"Rem", Kw::Rem},
      {"Resume", Kw::Resume},
      {"Return", Kw::Return},
      {"Select", Kw::Select},
      {"Set", Kw::Set},
      {"Static", Kw::Static},
      {"Step", Kw::Step},
      {"Stop", Kw::Stop},
      {"Sub", Kw::Sub},
      {"Then", Kw::Then},
      {"To", Kw::To},
      {"True", Kw::True},
      {"Type", Kw::Type},
      {"TypeOf", Kw::TypeOf},
      {"Until", Kw::Until},
      {"Wend", Kw::Wend},
      {"While", Kw::While},
      {"With", Kw::With},
      {"Xor", Kw::Xor},
  };
  return table;
}

// Bytes from 0x80 up count as letters, so a name in UTF-8 stays whole without being decoded. "_"
// cannot start a word, which leaves it free to mark a continuation.
bool isWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

bool isWordChar(char c) {
  return isWordStart(c) || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isSuffixChar(char c) {
  return c == '%' || c == '&' || c == '!' || c == '#' || c == '@' || c == '$';
}

// Good for one run: run() moves the token list out. The text is only viewed and must outlive the
// object.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Each turn consumes at least one character or throws, so the loop ends. The special forms of
  // "&" and "#" are tried before punctuation(), which would take the character alone as an
  // operator.
  std::vector<Token> run() {
    while (true) {
      skipBlanksAndContinuations();
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') {
        newline();
        continue;
      }
      if (c == '\'') {
        // Stops in front of the line end, so the line still gets its Newline token.
        skipToLineEnd();
        continue;
      }
      // Must come before the scanner moves pos_, or the token would carry the column of its end.
      Token t = start();
      if (isWordStart(c)) {
        word(t);
      } else if (isDigit(c) || (c == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]) &&
                                !followsOperand())) {
        number(t);
      } else if (c == '&' && pos_ + 1 < text_.size() &&
                 (text_[pos_ + 1] == 'H' || text_[pos_ + 1] == 'h' || text_[pos_ + 1] == 'O' ||
                  text_[pos_ + 1] == 'o') &&
                 pos_ + 2 < text_.size() &&
                 std::isxdigit(static_cast<unsigned char>(text_[pos_ + 2]))) {
        radixNumber(t);
      } else if (c == '"') {
        stringLiteral(t);
      } else if (c == '#' && tryDateLiteral(t)) {
        // done
      } else {
        punctuation(t);
      }
      // Rem opens a comment only as the first word of a statement; elsewhere it stays an ordinary
      // word token. The current token is not in the list yet, so statementStart() looks at the one
      // before it.
      if (t.kind == Tok::Word && t.kw == Kw::Rem && statementStart()) {
        skipToLineEnd();
        continue;
      }
      tokens_.push_back(std::move(t));
    }
    Token end = start();
    end.kind = Tok::End;
    tokens_.push_back(end);
    return std::move(tokens_);
  }

 private:
  // Reports the place where scanning stands now, which can lie behind the start of the token.
  [[noreturn]] void fail(const std::string& message) const {
    throw CompileError(line_, column(), message);
  }
  // Counts bytes from 1, so a letter of two bytes in UTF-8 moves the column by two.
  int column() const { return static_cast<int>(pos_ - lineBegin_) + 1; }

  // Hands the pending space and line-start marks to the new token and clears them, so it has to be
  // called once per token. The first token of a line counts as having space before it.
  Token start() {
    Token t;
    t.line = line_;
    t.column = column();
    t.spaceBefore = sawSpace_ || atLineStart_;
    t.lineStart = atLineStart_;
    atLineStart_ = false;
    sawSpace_ = false;
    return t;
  }

  bool statementStart() const {
    return tokens_.empty() || tokens_.back().kind == Tok::Newline ||
           tokens_.back().kind == Tok::Colon;
  }

  // True when the previous token ends an operand, so "." starts a member name.
  bool followsOperand() const {
    if (tokens_.empty() || sawSpace_) return false;
    const Tok k = tokens_.back().kind;
    return k == Tok::Word || k == Tok::RParen || k == Tok::Integer || k == Tok::Float ||
           k == Tok::String;
  }

  void newline() {
    // Taken before line_ goes up: the Newline token belongs to the line it ends.
    Token t = start();
    // CR LF makes one line end; a lone CR or LF makes one as well.
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    t.kind = Tok::Newline;
    tokens_.push_back(t);
    ++line_;
    lineBegin_ = pos_;
    atLineStart_ = true;
  }

  void skipToLineEnd() {
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n')
      ++pos_;
  }

  void skipBlanksAndContinuations() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A zero byte is treated as a blank.
      if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0') {
        ++pos_;
        sawSpace_ = true;
        continue;
      }
      // Within a name such as a_b the "_" is taken by word(), so here it must open the line or
      // follow a blank.
      if (c == '_' && (pos_ == lineBegin_ || sawSpace_)) {
        // A continuation: "_" then only blanks up to the line end.
        size_t p = pos_ + 1;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t'))
          ++p;
        // With anything else after it, the "_" is left where it is and punctuation() rejects it.
        if (p >= text_.size() || text_[p] == '\r' || text_[p] == '\n') {
          if (p < text_.size()) {
            if (text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n') ++p;
            ++p;
            // The line is counted but no Newline token is made, so the parser sees one statement
            // running on. A "_" at the very end of the text has no next line to count.
            ++line_;
          }
          pos_ = p;
          // Columns restart on the joined line, and a further "_" may stand at its very beginning.
          lineBegin_ = p;
          sawSpace_ = true;
          continue;
        }
      }
      break;
    }
  }

  // Takes the longest run of name characters and keeps the spelling as written; a type character
  // goes to suffix, not into text.
  void word(Token& t) {
    const size_t begin = pos_;
    while (pos_ < text_.size() && isWordChar(text_[pos_]))
      ++pos_;
    t.kind = Tok::Word;
    t.text = std::string(text_.substr(begin, pos_ - begin));
    // A type character directly after the word, not followed by more of a name.
    if (pos_ < text_.size() && isSuffixChar(text_[pos_]) &&
        (pos_ + 1 >= text_.size() || !isWordChar(text_[pos_ + 1]))) {
      // The look ahead separates the two uses of these characters: in a&b the "&" stays an
      // operator, in a& it is the type of a.
      t.suffix = text_[pos_++];
    }
    // A word with a type character is not looked up, so Next% can be a name although Next is a
    // keyword.
    if (!t.suffix) t.kw = keywordOf(t.text);
  }

  // Reads digits, fraction, exponent and type character in that order, gathering in digits a form
  // that parseDecimal reads. A sign in front is a token of its own and not part of the number.
  void number(Token& t) {
    const size_t begin = pos_;
    bool isFloat = false;
    while (pos_ < text_.size() && isDigit(text_[pos_]))
      ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '.' && pos_ + 1 <= text_.size()) {
      // The point alone makes a Float, even with no digits behind it: "1." is not an Integer.
      isFloat = true;
      ++pos_;
      while (pos_ < text_.size() && isDigit(text_[pos_]))
        ++pos_;
    }
    std::string digits(text_.substr(begin, pos_ - begin));
    if (pos_ < text_.size() &&
        (text_[pos_] == 'E' || text_[pos_] == 'e' || text_[pos_] == 'D' || text_[pos_] == 'd')) {
      size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      // The exponent is taken only when a digit follows. Otherwise pos_ still stands on the
      // letter, and the check for a word start below rejects the text.
      if (p < text_.size() && isDigit(text_[p])) {
        // D and E both become "e": 1.5D+3 is gathered as "1.5e+3" and gives 1500.
        digits += 'e';
        digits.append(text_.substr(pos_ + 1, p - pos_ - 1));
        pos_ = p;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
          digits += text_[pos_++];
        isFloat = true;
      }
    }
    // "$" cannot type a number. As with words, a name character behind the sign makes it an
    // operator, so 2&3 is three tokens.
    if (pos_ < text_.size() && isSuffixChar(text_[pos_]) && text_[pos_] != '$' &&
        (pos_ + 1 >= text_.size() || !isWordChar(text_[pos_ + 1]))) {
      t.suffix = text_[pos_++];
    }
    // Without this, 12abc would pass as a number followed by a name.
    if (pos_ < text_.size() && isWordStart(text_[pos_])) fail("Expected: end of statement");
    if (t.suffix == '@') t.text = digits;  // read exactly, not through a double
    // The scan above took a decimal form only, so it always reads.
    const double value = tavlo::parseDecimal(digits).value();
    if (!std::isfinite(value)) fail("Overflow");
    // The bound lies below 2^63, so the cast to int64_t cannot overflow.
    if (!isFloat && value <= 9.2e18) {
      t.kind = Tok::Integer;
      t.whole = static_cast<int64_t>(value);
      t.number = value;
      // More than 18 digits, leading zeros included, make a Float even when the value passed the
      // bound above; number already holds the value.
      if (digits.size() > 18) {
        t.kind = Tok::Float;
      }
    } else {
      t.kind = Tok::Float;
      t.number = value;
    }
    checkLiteralRange(t);
  }

  // Sees the literal without its sign: 32767% passes and 32768% overflows, also when a minus
  // stands in front. A fraction or exponent is refused for % and & whatever its value, so 1.0%
  // overflows too.
  void checkLiteralRange(const Token& t) {
    const double v = t.kind == Tok::Integer ? static_cast<double>(t.whole) : t.number;
    switch (t.suffix) {
      case '%':
        if (t.kind == Tok::Float || v > 32767) fail("Overflow");
        break;
      case '&':
        if (t.kind == Tok::Float || v > 2147483647.0) fail("Overflow");
        break;
      case '!':
        if (std::fabs(v) > 3.402823466e38) fail("Overflow");
        break;
      case '@': {
        int64_t scaled = 0;
        try {
          // Works on the digits as text, which number() stores for this suffix only, so no decimal
          // is lost in a double. Text that it does not take falls through to the test of the
          // double value.
          if (parseCurrencyText(t.text, scaled)) break;
        } catch (const AutomationError&) {
          fail("Overflow");
        }
        if (!(std::fabs(v) < 922337203685477.5807)) fail("Overflow");
        break;
      }
      default:
        break;
    }
  }

  // Reads the digits as a bit pattern, so the top bit becomes the sign: &HFFFF is -1, &HFFFF& is
  // 65535 and &H10000 is 65536.
  void radixNumber(Token& t) {
    const bool hex = text_[pos_ + 1] == 'H' || text_[pos_ + 1] == 'h';
    pos_ += 2;
    const int base = hex ? 16 : 8;
    uint64_t value = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      int d = -1;
      if (isDigit(c))
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      // Ends the number at the first character that is no digit of its base, such as an 8 in an
      // octal one.
      if (d < 0 || d >= base) break;
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      // Tested after each digit, so value is at most 32 bits wide before the next multiplication
      // and cannot wrap.
      if (value > 0xFFFFFFFFull) fail("Overflow");
      ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == '&' || text_[pos_] == '%') &&
        (pos_ + 1 >= text_.size() || !isWordChar(text_[pos_ + 1]))) {
      t.suffix = text_[pos_++];
    }
    t.kind = Tok::Integer;
    // The "&" suffix or a value above 16 bits selects the 32-bit reading; the rest are read as 16
    // bits, so &H8000 is -32768.
    if (t.suffix == '&' || value > 0xFFFF) {
      t.whole = static_cast<int32_t>(static_cast<uint32_t>(value));
      if (t.suffix != '&') t.suffix = '&';
    } else {
      t.whole = static_cast<int16_t>(static_cast<uint16_t>(value));
      // A suffix is set on both paths, so the token tells its width even when the text gave none.
      t.suffix = '%';
    }
    t.number = static_cast<double>(t.whole);
  }

  // Gives the text without its outer quotes, a doubled quote inside standing for one: "a""b"
  // becomes a"b.
  void stringLiteral(Token& t) {
    ++pos_;
    std::string out;
    while (true) {
      // Tested before each character is read, so a string cannot run over a line end or past the
      // text.
      if (pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n') {
        fail("Unterminated string");
      }
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          out += '"';
          ++pos_;
          continue;
        }
        break;
      }
      out += c;
    }
    t.kind = Tok::String;
    t.text = std::move(out);
  }

  // Looks ahead with p and changes neither pos_ nor the token until the whole date is accepted. On
  // false the caller can still take the "#" as a plain sign, as in Print #1, x, where the comma
  // ends the attempt.
  bool tryDateLiteral(Token& t) {
    size_t p = pos_ + 1;
    while (p < text_.size() && text_[p] != '#' && text_[p] != '\r' && text_[p] != '\n') {
      const char c = text_[p];
      const bool allowed = isDigit(c) || c == '/' || c == ':' || c == '-' || c == ' ' || c == 'A' ||
                           c == 'a' || c == 'P' || c == 'p' || c == 'M' || c == 'm';
      if (!allowed) return false;
      ++p;
    }
    // Needs a closing "#" on the same line and something between the two signs.
    if (p >= text_.size() || text_[p] != '#' || p == pos_ + 1) return false;
    double serial = 0;
    // The character test lets through text that is no date, so parseDate decides.
    if (!parseDate(text_.substr(pos_ + 1, p - pos_ - 1), serial)) return false;
    t.kind = Tok::DateLit;
    t.number = serial;
    pos_ = p + 1;
    return true;
  }

  // Tries the operators of two characters before those of one, or "<=" would fall apart into "<"
  // and "=".
  void punctuation(Token& t) {
    const char c = text_[pos_];
    // At the end of the text this is a zero, which matches no second character below.
    const char n = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    auto one = [&](Tok k) {
      t.kind = k;
      ++pos_;
    };
    auto two = [&](Tok k) {
      t.kind = k;
      pos_ += 2;
    };
    switch (c) {
      case '(':
        return one(Tok::LParen);
      case ')':
        return one(Tok::RParen);
      case ',':
        return one(Tok::Comma);
      case '.':
        return one(Tok::Dot);
      case ';':
        return one(Tok::Semicolon);
      case '#':
        return one(Tok::Hash);
      case '+':
        return one(Tok::Plus);
      case '-':
        return one(Tok::Minus);
      case '*':
        return one(Tok::Star);
      case '/':
        return one(Tok::Slash);
      case '\\':
        return one(Tok::Backslash);
      case '^':
        return one(Tok::Caret);
      case '&':
        return one(Tok::Amp);
      case '!':
        return one(Tok::Bang);
      case '=':
        // The characters are accepted in either order: =< is the same token as <=, => as >=, and
        // >< as <>.
        if (n == '<') return two(Tok::Le);
        if (n == '>') return two(Tok::Ge);
        return one(Tok::Eq);
      case '<':
        if (n == '>') return two(Tok::Ne);
        if (n == '=') return two(Tok::Le);
        return one(Tok::Lt);
      case '>':
        if (n == '=') return two(Tok::Ge);
        if (n == '<') return two(Tok::Ne);
        return one(Tok::Gt);
      case ':':
        // The two characters must touch; with a blank between them they are a Colon and an Eq.
        if (n == '=') return two(Tok::Assign);
        return one(Tok::Colon);
      default:
        fail("Invalid character");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  // Offset of the first byte of the current physical line, from which columns are counted.
  size_t lineBegin_ = 0;
  int line_ = 1;
  // True at first, so the first token of the text counts as opening a line.
  bool atLineStart_ = true;
  // Set when blanks or a continuation are skipped, and cleared when start() passes it to a token.
  bool sawSpace_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

// Any mix of upper and lower case matches, so ELSEIF and elseif are one keyword; Kw::None means an
// ordinary name.
Kw keywordOf(std::string_view word) {
  const auto& table = keywordTable();
  const auto it = table.find(word);
  return it == table.end() ? Kw::None : it->second;
}

bool isReservedWord(std::string_view word) {
  return keywordOf(word) != Kw::None;
}

// Token texts are copies, so the source text is needed only during the call. Throws CompileError
// at the first text it cannot read, and then no tokens are returned.
std::vector<Token> tokenize(std::string_view text) {
  return Lexer(text).run();
}

}  // namespace tavlo::basic
