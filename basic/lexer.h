// Lexer: turns program text into tokens with their line and column. Words are case-insensitive;
// reserved words carry their keyword, other words are identifiers with an optional type
// character; line continuations and comments are dropped here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::basic {

enum class Tok : uint8_t {
  End,
  Newline,
  Colon,
  Word,     // identifier or keyword
  Integer,  // whole-number literal
  Float,    // literal with a fraction or exponent
  String,
  DateLit,
  LParen,
  RParen,
  Comma,
  Dot,
  Semicolon,
  Hash,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Plus,
  Minus,
  Star,
  Slash,
  Backslash,
  Caret,
  Amp,
  Assign,  // :=
  Bang,
};

// Reserved words. Type names (Integer, String, Date...) are not reserved: they double as
// function names.
enum class Kw : uint8_t {
  None,
  And,
  As,
  ByRef,
  ByVal,
  Call,
  Case,
  Close,
  Const,
  Declare,
  Dim,
  Do,
  Each,
  Else,
  ElseIf,
  Empty,
  End,
  Eqv,
  Erase,
  Exit,
  False,
  For,
  Function,
  Global,
  GoSub,
  GoTo,
  If,
  Imp,
  In,
  Is,
  Let,
  Like,
  Loop,
  Me,
  Mod,
  New,
  Next,
  Not,
  Nothing,
  Null,
  On,
  Open,
  Option,
  Optional,
  Or,
  ParamArray,
  Preserve,
  Private,
  Property,
  Public,
  ReDim,
  Rem,
  Resume,
  Return,
  Select,
  Set,
  Static,
  Step,
  Stop,
  Sub,
  Then,
  To,
  True,
  Type,
  TypeOf,
  Until,
  Wend,
  While,
  With,
  Xor,
};

struct Token {
  Tok kind = Tok::End;
  Kw kw = Kw::None;
  char suffix = 0;           // type character of a word or number: % & ! # @ $
  bool spaceBefore = false;  // blank or line start before the token
  bool lineStart = false;    // first token of a line
  int line = 1;
  int column = 1;
  std::string text;  // word as written, string contents
  int64_t whole = 0;
  double number = 0;  // float literal, or date serial
};

// The reserved word of a name, or Kw::None.
Kw keywordOf(std::string_view word);
bool isReservedWord(std::string_view word);

// Tokenises the whole text; throws CompileError on a bad character, an unterminated string or
// an out-of-range literal.
std::vector<Token> tokenize(std::string_view text);

}  // namespace tavlo::basic
