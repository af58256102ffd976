// Syntax tree of a program module as the parser builds it and the compiler reads it. Names are
// kept as written; the compiler resolves them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/lexer.h"
#include "basic/value_ops.h"

namespace tavlo::basic::ast {

struct Pos {
  int line = 0;
  int column = 0;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// One argument of a call or index: omitted (no expr), positional or named ("name := expr").
struct Arg {
  ExprPtr expr;
  std::string name;
  Pos pos;
};

enum class ExprKind : uint8_t {
  Literal,   // literal value
  Name,      // a bare name
  Member,    // object.name, or .name inside With (object null)
  Call,      // callee(args): call or index
  Unary,     // - or Not
  Binary,    // operators
  New,       // New TypeName
  Paren,     // ( expr ): makes an argument a value
  TypeOfIs,  // TypeOf expr Is TypeName
};

enum class UnaryOp : uint8_t { Negate, Not };

struct Expr {
  ExprKind kind;
  Pos pos;
  // Literal
  Value literal;
  // Name, Member, New, TypeOfIs: the name; suffix of a Name
  std::string name;
  char suffix = 0;
  // Member, Call, Unary, Paren, TypeOfIs: the operand; Binary: the left operand
  ExprPtr object;
  // Binary: the right operand
  ExprPtr right;
  // Call
  std::vector<Arg> args;
  UnaryOp unary = UnaryOp::Negate;
  BinOp binary = BinOp::Add;
  // Levels of the tree below and including this node.
  int depth = 1;

  Expr(ExprKind k, Pos p) : kind(k), pos(p) {}
};

// A type as written after "As": name (built-in, record or registered), "New", array marks.
struct TypeRef {
  std::string name;  // empty: none given
  bool isNew = false;
  Pos pos;
  // String * length: a whole number, or the name of a constant.
  int64_t fixedLength = 0;
  std::string fixedLengthName;
  bool hasFixedLength() const { return fixedLength != 0 || !fixedLengthName.empty(); }
};

// Bounds of one array dimension; lower null means the Option Base default.
struct DimBounds {
  ExprPtr lower;
  ExprPtr upper;
};

struct Declarator {
  std::string name;
  char suffix = 0;
  Pos pos;
  bool isArray = false;           // "()" or bounds given
  std::vector<DimBounds> bounds;  // empty with isArray: dynamic array
  TypeRef type;
  ExprPtr init;  // Const value
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class StmtKind : uint8_t {
  Dim,  // Dim, Static, Private, Public (inside a procedure: locals)
  Const,
  ReDim,
  Erase,
  Assign,  // [Let] target = value, Set target = value
  Call,    // call statement
  If,
  Select,
  For,
  ForEach,
  Do,
  While,
  Exit,
  End,
  With,
  GoTo,
  Label,
  OnError,
  Resume,
  Open,
  Close,
  Print,  // Print #n / Debug.Print
  Write,
  LineInput,
  Input,
  GoSub,   // GoSub label
  Return,  // Return from a GoSub
  Stop,    // Stop: pauses the program
};

enum class ExitKind : uint8_t { For, Do, Sub, Function };
enum class OnErrorKind : uint8_t { GoTo, Disable, ClearHandler, ResumeNext };
enum class ResumeKind : uint8_t { Retry, Next, Label };
enum class LoopTest : uint8_t { None, While, Until };
enum class OpenMode : uint8_t { Input, Output, Append };

struct IfBranch {
  ExprPtr cond;  // null for Else
  Block body;
  Pos pos;
};

enum class CaseItemKind : uint8_t { Value, Range, Is };
struct CaseItem {
  CaseItemKind kind = CaseItemKind::Value;
  ExprPtr value;  // value, range start, or the right side of Is
  ExprPtr upper;  // range end
  BinOp op = BinOp::Eq;
  Pos pos;
};
struct CaseClause {
  std::vector<CaseItem> items;  // empty: Case Else
  Block body;
  Pos pos;
};

// One item of a print list with the separator after it (';', ',' or none).
struct PrintItem {
  ExprPtr expr;  // null for a bare separator
  char separator = 0;
};

struct Stmt {
  StmtKind kind;
  Pos pos;

  // Dim, Const, ReDim: declarators (ReDim: name and bounds); scope word of Dim
  std::vector<Declarator> decls;
  Kw scope = Kw::Dim;
  bool preserve = false;

  // Assign: target and value; Call: callee (a Name, Member or Call expression)
  ExprPtr target;
  ExprPtr value;
  bool isSet = false;
  bool parenthesisedSingleArg = false;  // "Foo (x)" as a statement

  // If: branches (the last may be Else); Select: subject and clauses
  std::vector<IfBranch> branches;
  ExprPtr subject;
  std::vector<CaseClause> clauses;

  // For: counter target, from, to, step, body; ForEach: counter, collection (value), body
  ExprPtr counter;
  ExprPtr from, to, step;
  Block body;

  // Do: tests before and after the body
  LoopTest preTest = LoopTest::None;
  LoopTest postTest = LoopTest::None;
  ExprPtr cond;

  ExitKind exit = ExitKind::Sub;
  std::string label;  // GoTo, Label, OnError GoTo, Resume label
  OnErrorKind onError = OnErrorKind::Disable;
  ResumeKind resume = ResumeKind::Retry;

  // Files: file number expression, open path and mode; print list; input targets
  ExprPtr fileNumber;  // null for Debug.Print
  ExprPtr path;
  OpenMode mode = OpenMode::Input;
  std::vector<ExprPtr> files;  // Close list
  std::vector<PrintItem> items;
  std::vector<ExprPtr> targets;

  Stmt(StmtKind k, Pos p) : kind(k), pos(p) {}
};

struct Param {
  std::string name;
  char suffix = 0;
  Pos pos;
  bool byVal = false;
  bool optional = false;
  bool isArray = false;
  bool paramArray = false;  // ParamArray: takes the remaining arguments as a Variant array
  TypeRef type;
  ExprPtr defaultValue;
};

struct Procedure {
  std::string name;
  char suffix = 0;
  Pos pos;
  bool isFunction = false;
  bool isPrivate = false;
  bool isStatic = false;
  std::vector<Param> params;
  TypeRef returnType;
  bool returnsArray = false;
  Block body;
  Pos endPos;
};

struct TypeDef {
  std::string name;
  Pos pos;
  std::vector<Declarator> fields;
};

// Enum name ... End Enum: members with their values (init null: the previous one plus one).
struct EnumDef {
  std::string name;
  Pos pos;
  std::vector<Declarator> members;
};

struct Module {
  bool optionExplicit = false;
  int optionBase = 0;
  CompareMode optionCompare = CompareMode::Binary;
  std::vector<StmtPtr> declarations;  // Dim/Private/Public/Const at module level
  std::vector<TypeDef> types;
  std::vector<EnumDef> enums;
  std::vector<Procedure> procedures;
};

}  // namespace tavlo::basic::ast
