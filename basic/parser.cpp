// Recursive-descent parser of Basic modules.
#include "basic/parser.h"

#include <algorithm>

#include "basic/compile_error.h"
#include "basic/currency.h"
#include "basic/lexer.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {

using namespace ast;

// Deeper nesting than this is refused rather than risking the parser's stack.
constexpr int kMaxDepth = 200;
// Expression trees deeper than this ("1+1+...+1" with more terms, "a.b.c..." with more names)
// are refused: compiling, running and freeing a tree walks it on the stack.
constexpr int kMaxExpressionDepth = 1000;

const char* const kNotOffered =
    " is not offered: programs reach the machine only through the registered objects";

class Parser {
 public:
  Parser(std::vector<Token> tokens, const RegisteredNames& registered)
      : t_(std::move(tokens)), registered_(registered) {}

  // module -> { moduleItem separator }
  Module parseModule() {
    Module m;
    while (true) {
      skipSeparators();
      if (at(Tok::End)) break;
      moduleItem(m);
    }
    return m;
  }

 private:
  // ------------------------------------------------------------------------------------------
  // Token access.

  const Token& peek(size_t ahead = 0) const {
    const size_t i = std::min(p_ + ahead, t_.size() - 1);
    return t_[i];
  }
  const Token& next() {
    const Token& tok = t_[p_];
    if (p_ + 1 < t_.size()) ++p_;
    return tok;
  }
  bool at(Tok k, size_t ahead = 0) const { return peek(ahead).kind == k; }
  bool atKw(Kw k, size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Word && peek(ahead).kw == k;
  }
  // A word that is not reserved, compared without regard to case.
  bool atWord(std::string_view w, size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Word && equalsNoCase(peek(ahead).text, w);
  }
  // A reserved word that starts a registered dotted name ("Global.P1", "Next.Line1"): followed
  // directly by "." and registered as a first name. Such a word is a name, not a keyword.
  bool atRegisteredKeywordName(size_t ahead = 0) const {
    const Token& tok = peek(ahead);
    if (tok.kind != Tok::Word || tok.kw == Kw::None || tok.suffix) return false;
    const Token& dot = peek(ahead + 1);
    return dot.kind == Tok::Dot && !dot.spaceBefore && registered_ && registered_(tok.text);
  }
  bool accept(Tok k) {
    if (!at(k)) return false;
    next();
    return true;
  }
  bool acceptKw(Kw k) {
    if (!atKw(k)) return false;
    next();
    return true;
  }
  Pos pos() const { return Pos{peek().line, peek().column}; }

  [[noreturn]] void fail(const std::string& message) const {
    throw CompileError(peek().line, peek().column, message);
  }
  [[noreturn]] void failAt(Pos p, const std::string& message) const {
    throw CompileError(p.line, p.column, message);
  }
  void expect(Tok k, const char* what) {
    if (!accept(k)) fail(std::string("Expected: ") + what);
  }
  void expectKw(Kw k, const char* what) {
    if (!acceptKw(k)) fail(std::string("Expected: ") + what);
  }

  bool atStatementEnd() const {
    const Tok k = peek().kind;
    if (k == Tok::Newline || k == Tok::Colon || k == Tok::End) return true;
    return singleLineIf_ > 0 && atKw(Kw::Else);
  }
  void expectStatementEnd() {
    if (!atStatementEnd()) fail("Expected: end of statement");
  }
  void skipSeparators() {
    while (at(Tok::Newline) || at(Tok::Colon))
      next();
  }

  // An identifier: a word that is not reserved.
  std::string identifier(char* suffix = nullptr) {
    const Token& tok = peek();
    if (tok.kind != Tok::Word || tok.kw != Kw::None) fail("Expected: identifier");
    if (suffix) {
      *suffix = tok.suffix;
    } else if (tok.suffix) {
      fail("Expected: identifier without a type character");
    }
    return next().text;
  }
  // A member name after '.': any word, reserved or not.
  std::string memberName() {
    if (!at(Tok::Word)) fail("Expected: identifier");
    return next().text;
  }

  // Sets the depth of a node made from its operands; too deep a tree is a compile error at the
  // node's operator.
  ExprPtr measured(ExprPtr e) {
    int below = 0;
    if (e->object) below = std::max(below, e->object->depth);
    if (e->right) below = std::max(below, e->right->depth);
    for (const Arg& a : e->args) {
      if (a.expr) below = std::max(below, a.expr->depth);
    }
    e->depth = below + 1;
    if (e->depth > kMaxExpressionDepth) failAt(e->pos, "Expression too complex");
    return e;
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) parser.fail("Program is nested too deeply");
    }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
  };

  // ------------------------------------------------------------------------------------------
  // Module level.

  // moduleItem -> optionStatement | typeDefinition | procedure | declaration
  void moduleItem(Module& m) {
    if (atKw(Kw::Option)) return optionStatement(m);
    size_t scopeWords = 0;
    while (atKw(Kw::Public, scopeWords) || atKw(Kw::Private, scopeWords) ||
           atWord("Friend", scopeWords) || atKw(Kw::Global, scopeWords)) {
      ++scopeWords;
    }
    size_t k = scopeWords;
    if (atKw(Kw::Static, k)) ++k;
    if (atKw(Kw::Sub, k) || atKw(Kw::Function, k)) {
      m.procedures.push_back(procedure());
      return;
    }
    if (atKw(Kw::Property, k)) fail("Property procedures are not supported");
    if (atKw(Kw::Type, scopeWords)) {
      m.types.push_back(typeDefinition());
      return;
    }
    if (atKw(Kw::Declare, scopeWords)) fail(std::string("Declare") + kNotOffered);
    if (atWord("Enum", scopeWords)) {
      m.enums.push_back(enumDefinition());
      return;
    }
    if (atWord("Begin") && atWord("Dialog", 1)) fail("User dialog definitions are not offered");
    if (atKw(Kw::Dim) || atKw(Kw::Public) || atKw(Kw::Private) || atKw(Kw::Global) ||
        atKw(Kw::Const)) {
      m.declarations.push_back(declarationStatement(true));
      expectStatementEnd();
      return;
    }
    if (atWord("Attribute")) {
      // Exported modules carry attribute lines; they mean nothing here.
      while (!atStatementEnd())
        next();
      return;
    }
    fail("Invalid outside procedure");
  }

  // optionStatement -> Option (Explicit | Base (0|1) | Compare (Binary|Text) | Private Module)
  void optionStatement(Module& m) {
    next();
    if (atWord("Explicit")) {
      next();
      m.optionExplicit = true;
    } else if (atWord("Base")) {
      next();
      if (!at(Tok::Integer) || (peek().whole != 0 && peek().whole != 1)) {
        fail("Expected: 0 or 1");
      }
      m.optionBase = static_cast<int>(next().whole);
    } else if (atWord("Compare")) {
      next();
      if (atWord("Binary")) {
        m.optionCompare = CompareMode::Binary;
      } else if (atWord("Text")) {
        m.optionCompare = CompareMode::Text;
      } else {
        fail("Expected: Binary or Text");
      }
      next();
    } else if (atKw(Kw::Private) && atWord("Module", 1)) {
      next();
      next();
    } else {
      fail("Expected: Explicit, Base or Compare");
    }
    expectStatementEnd();
  }

  // typeDefinition -> [Public|Private] Type name NL { fieldDeclarator NL } End Type
  TypeDef typeDefinition() {
    while (!atKw(Kw::Type))
      next();
    next();
    TypeDef def;
    def.pos = pos();
    def.name = identifier();
    expectStatementEnd();
    while (true) {
      skipSeparators();
      if (atKw(Kw::End) && atKw(Kw::Type, 1)) {
        next();
        next();
        break;
      }
      if (at(Tok::End)) fail("Expected: End Type");
      Declarator d = declarator(false);
      if (d.type.name.empty() && !d.suffix) fail("Expected: As");
      def.fields.push_back(std::move(d));
      expectStatementEnd();
    }
    expectStatementEnd();
    return def;
  }

  // enumDefinition -> [Public|Private] Enum name NL { name ['=' constExpr] NL } End Enum
  EnumDef enumDefinition() {
    while (!atWord("Enum"))
      next();
    next();
    EnumDef def;
    def.pos = pos();
    def.name = identifier();
    expectStatementEnd();
    while (true) {
      skipSeparators();
      if (atKw(Kw::End) && atWord("Enum", 1)) {
        next();
        next();
        break;
      }
      if (at(Tok::End)) fail("Expected: End Enum");
      Declarator member;
      member.pos = pos();
      member.name = identifier();
      if (accept(Tok::Eq)) member.init = expression();
      def.members.push_back(std::move(member));
      expectStatementEnd();
    }
    expectStatementEnd();
    return def;
  }

  // procedure -> [Public|Private|Friend] [Static] (Sub|Function) name ['(' params ')']
  //              [As type] NL block End (Sub|Function)
  Procedure procedure() {
    Procedure proc;
    while (!atKw(Kw::Sub) && !atKw(Kw::Function)) {
      if (atKw(Kw::Private)) proc.isPrivate = true;
      if (atKw(Kw::Static)) proc.isStatic = true;
      next();
    }
    proc.isFunction = atKw(Kw::Function);
    next();
    proc.pos = pos();
    proc.name = identifier(&proc.suffix);
    if (accept(Tok::LParen)) {
      if (!at(Tok::RParen)) {
        do {
          proc.params.push_back(parameter());
        } while (accept(Tok::Comma));
      }
      expect(Tok::RParen, ")");
    }
    if (acceptKw(Kw::As)) {
      if (!proc.isFunction) fail("Expected: end of statement");
      proc.returnType = typeRef(false);
      if (at(Tok::LParen) && at(Tok::RParen, 1)) {
        next();
        next();
        proc.returnsArray = true;
      }
    }
    expectStatementEnd();
    const Kw endWord = proc.isFunction ? Kw::Function : Kw::Sub;
    proc.body = block();
    if (!(atKw(Kw::End) && atKw(endWord, 1))) {
      fail(proc.isFunction ? "Expected: End Function" : "Expected: End Sub");
    }
    proc.endPos = pos();
    next();
    next();
    expectStatementEnd();
    return proc;
  }

  // parameter -> ParamArray name '()' [As Variant]
  //            | [Optional] [ByVal|ByRef] name['()'] [As type] ['=' constExpr]
  Param parameter() {
    Param p;
    if (acceptKw(Kw::ParamArray)) {
      p.paramArray = true;
      p.isArray = true;
      p.pos = pos();
      p.name = identifier(&p.suffix);
      if (p.suffix) fail("Expected: identifier without a type character");
      expect(Tok::LParen, "(");
      expect(Tok::RParen, ")");
      if (acceptKw(Kw::As)) {
        p.type = typeRef(false);
        if (!equalsNoCase(p.type.name, "Variant")) failAt(p.type.pos, "Expected: Variant");
      }
      if (!at(Tok::RParen)) fail("Expected: ) after the ParamArray parameter");
      return p;
    }
    if (acceptKw(Kw::Optional)) p.optional = true;
    if (acceptKw(Kw::ByVal)) {
      p.byVal = true;
    } else {
      acceptKw(Kw::ByRef);
    }
    if (atKw(Kw::ParamArray)) fail("Expected: identifier");
    p.pos = pos();
    p.name = identifier(&p.suffix);
    if (at(Tok::LParen)) {
      next();
      expect(Tok::RParen, ")");
      p.isArray = true;
    }
    if (acceptKw(Kw::As)) p.type = typeRef(false);
    if (accept(Tok::Eq)) {
      if (!p.optional) fail("Expected: Optional before a default value");
      p.defaultValue = expression();
    }
    return p;
  }

  // typeRef -> [New] name {'.' name} ['*' length]
  TypeRef typeRef(bool allowNew) {
    TypeRef t;
    t.pos = pos();
    if (atKw(Kw::New)) {
      if (!allowNew) fail("Invalid use of New");
      next();
      t.isNew = true;
    }
    if (!at(Tok::Word)) fail("Expected: type name");
    t.name = next().text;
    while (at(Tok::Dot)) {
      next();
      t.name = memberName();  // a qualified name: the class is its last part
    }
    if (at(Tok::Star)) {
      next();
      if (at(Tok::Integer)) {
        t.fixedLength = next().whole;
        if (t.fixedLength <= 0) failAt(t.pos, "Invalid length for a fixed-length string");
      } else if (at(Tok::Word) && peek().kw == Kw::None && !peek().suffix) {
        t.fixedLengthName = next().text;
      } else {
        fail("Expected: length");
      }
    }
    return t;
  }

  // ------------------------------------------------------------------------------------------
  // Blocks and statements.

  // block -> { [label] statement separator }   (up to a line that ends the enclosing construct)
  Block block() {
    DepthGuard guard(*this);
    Block body;
    while (true) {
      skipSeparators();
      if (at(Tok::End) || atBlockEnd()) return body;
      statementLine(body);
    }
  }

  bool atBlockEnd() const {
    if (atRegisteredKeywordName()) return false;
    if (atKw(Kw::End)) {
      const Token& n = peek(1);
      return n.kind == Tok::Word &&
             (n.kw == Kw::Sub || n.kw == Kw::Function || n.kw == Kw::If || n.kw == Kw::Select ||
              n.kw == Kw::With || n.kw == Kw::Type || n.kw == Kw::Property);
    }
    return atKw(Kw::Else) || atKw(Kw::ElseIf) || atKw(Kw::Loop) || atKw(Kw::Next) ||
           atKw(Kw::Wend) || atKw(Kw::Case);
  }

  // Labels ("name:" or a line number at the start of a line) and the statement after them.
  void statementLine(Block& body) {
    const Token& tok = peek();
    if (tok.lineStart && tok.kind == Tok::Word && tok.kw == Kw::None && !tok.suffix &&
        at(Tok::Colon, 1)) {
      auto label = std::make_unique<Stmt>(StmtKind::Label, pos());
      label->label = next().text;
      next();
      body.push_back(std::move(label));
      return;
    }
    if (tok.lineStart && tok.kind == Tok::Integer) {
      auto label = std::make_unique<Stmt>(StmtKind::Label, pos());
      label->label = std::to_string(next().whole);
      accept(Tok::Colon);
      body.push_back(std::move(label));
      return;
    }
    body.push_back(statement());
    expectStatementEnd();
  }

  // statement -> one of the statement forms below, chosen by its first words
  StmtPtr statement() {
    DepthGuard guard(*this);
    const Token& tok = peek();
    if (atRegisteredKeywordName()) return assignOrCallStatement();
    if (tok.kind == Tok::Word) {
      switch (tok.kw) {
        case Kw::Dim:
        case Kw::Static:
          return declarationStatement(false);
        case Kw::Public:
        case Kw::Private:
        case Kw::Global:
          fail("Invalid inside procedure");
        case Kw::Const:
          return declarationStatement(false);
        case Kw::ReDim:
          return reDimStatement();
        case Kw::Erase:
          return eraseStatement();
        case Kw::Set:
        case Kw::Let:
          return assignmentStatement();
        case Kw::Call:
          return callKeywordStatement();
        case Kw::If:
          return ifStatement();
        case Kw::Select:
          return selectStatement();
        case Kw::For:
          return forStatement();
        case Kw::Do:
          return doStatement();
        case Kw::While:
          return whileStatement();
        case Kw::Exit:
          return exitStatement();
        case Kw::End:
          return endStatement();
        case Kw::With:
          return withStatement();
        case Kw::GoTo:
          return goToStatement();
        case Kw::GoSub: {
          auto g = std::make_unique<Stmt>(StmtKind::GoSub, pos());
          next();
          g->label = labelName();
          return g;
        }
        case Kw::Return: {
          auto r = std::make_unique<Stmt>(StmtKind::Return, pos());
          next();
          return r;
        }
        case Kw::Stop: {
          auto st = std::make_unique<Stmt>(StmtKind::Stop, pos());
          next();
          return st;
        }
        case Kw::On:
          return onErrorStatement();
        case Kw::Resume:
          return resumeStatement();
        case Kw::Open:
          return openStatement();
        case Kw::Close:
          return closeStatement();
        case Kw::Declare:
          fail(std::string("Declare") + kNotOffered);
        case Kw::None:
          break;
        default:
          fail("Syntax error");
      }
      if (atWord("Print") && at(Tok::Hash, 1)) return printStatement(true);
      if (atWord("Write") && at(Tok::Hash, 1)) return writeStatement();
      if (atWord("Input") && at(Tok::Hash, 1)) return inputStatement();
      if (atWord("Line") && atWord("Input", 1)) return lineInputStatement();
      if (atWord("Debug") && at(Tok::Dot, 1) && atWord("Print", 2)) return printStatement(false);
      if (atWord("Begin") && atWord("Dialog", 1)) fail("User dialog definitions are not offered");
      if (atWord("Dialog") && at(Tok::Word, 1)) fail("User dialogs are not offered");
      return assignOrCallStatement();
    }
    if (tok.kind == Tok::Dot) return assignOrCallStatement();
    fail("Syntax error");
  }

  // declarationStatement -> (Dim|Static|Private|Public|Global) declarator {',' declarator}
  //                       | [Private|Public] Const constDeclarator {',' constDeclarator}
  StmtPtr declarationStatement(bool moduleLevel) {
    const Pos start = pos();
    Kw scope = peek().kw;
    next();
    if ((scope == Kw::Private || scope == Kw::Public || scope == Kw::Global) && atKw(Kw::Const)) {
      next();
      scope = Kw::Const;
    }
    if (scope == Kw::Const) {
      auto s = std::make_unique<Stmt>(StmtKind::Const, start);
      s->scope = Kw::Const;
      do {
        Declarator d;
        d.pos = pos();
        d.name = identifier(&d.suffix);
        if (acceptKw(Kw::As)) d.type = typeRef(false);
        expect(Tok::Eq, "=");
        d.init = expression();
        s->decls.push_back(std::move(d));
      } while (accept(Tok::Comma));
      return s;
    }
    if (!moduleLevel && scope != Kw::Dim && scope != Kw::Static) fail("Invalid inside procedure");
    auto s = std::make_unique<Stmt>(StmtKind::Dim, start);
    s->scope = scope;
    do {
      if (atWord("WithEvents")) fail("WithEvents is not supported");
      s->decls.push_back(declarator(true));
    } while (accept(Tok::Comma));
    return s;
  }

  // declarator -> name[suffix] ['(' [bounds {',' bounds}] ')'] [As [New] typeRef]
  Declarator declarator(bool allowNew) {
    Declarator d;
    d.pos = pos();
    d.name = identifier(&d.suffix);
    if (accept(Tok::LParen)) {
      d.isArray = true;
      if (!at(Tok::RParen)) {
        do {
          d.bounds.push_back(dimBounds());
        } while (accept(Tok::Comma));
      }
      expect(Tok::RParen, ")");
    }
    if (acceptKw(Kw::As)) {
      if (d.suffix) fail("Expected: end of statement");
      d.type = typeRef(allowNew);
    }
    return d;
  }

  // bounds -> expr [To expr]
  DimBounds dimBounds() {
    DimBounds b;
    b.upper = expression();
    if (acceptKw(Kw::To)) {
      b.lower = std::move(b.upper);
      b.upper = expression();
    }
    return b;
  }

  // reDimStatement -> ReDim [Preserve] name '(' bounds {',' bounds} ')' [As type] {',' ...}
  StmtPtr reDimStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::ReDim, pos());
    next();
    s->preserve = acceptKw(Kw::Preserve);
    do {
      Declarator d;
      d.pos = pos();
      d.name = identifier(&d.suffix);
      d.isArray = true;
      expect(Tok::LParen, "(");
      do {
        d.bounds.push_back(dimBounds());
      } while (accept(Tok::Comma));
      expect(Tok::RParen, ")");
      if (acceptKw(Kw::As)) d.type = typeRef(false);
      s->decls.push_back(std::move(d));
    } while (accept(Tok::Comma));
    return s;
  }

  // eraseStatement -> Erase name {',' name}
  StmtPtr eraseStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Erase, pos());
    next();
    do {
      Declarator d;
      d.pos = pos();
      d.name = identifier(&d.suffix);
      s->decls.push_back(std::move(d));
    } while (accept(Tok::Comma));
    return s;
  }

  // assignmentStatement -> (Set | Let) target '=' expr
  StmtPtr assignmentStatement() {
    const bool isSet = atKw(Kw::Set);
    auto s = std::make_unique<Stmt>(StmtKind::Assign, pos());
    next();
    s->isSet = isSet;
    s->target = postfixExpression();
    expect(Tok::Eq, "=");
    s->value = expression();
    return s;
  }

  // callKeywordStatement -> Call target ['(' args ')']
  StmtPtr callKeywordStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Call, pos());
    next();
    s->target = postfixExpression();
    return s;
  }

  // assignOrCallStatement -> target '=' expr | target | callee [args]
  StmtPtr assignOrCallStatement() {
    const Pos start = pos();
    const size_t mark = p_;
    ExprPtr target = postfixExpression();
    if (at(Tok::Eq)) {
      next();
      auto s = std::make_unique<Stmt>(StmtKind::Assign, start);
      s->target = std::move(target);
      s->value = expression();
      return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::Call, start);
    if (atStatementEnd()) {
      if (target->kind == ExprKind::Call && target->args.size() == 1 &&
          target->args[0].name.empty() && target->args[0].expr) {
        s->parenthesisedSingleArg = true;
      }
      s->target = std::move(target);
      return s;
    }
    // The callee ends before its argument list, which has no parentheses of its own.
    p_ = mark;
    ExprPtr callee = postfixExpression(true);
    auto call = std::make_unique<Expr>(ExprKind::Call, callee->pos);
    call->object = std::move(callee);
    call->args = argumentList(true);
    s->target = measured(std::move(call));
    return s;
  }

  // ifStatement -> If expr Then NL block {ElseIf expr Then NL block} [Else NL block] End If
  //              | If expr Then inlineStatements [Else inlineStatements]
  StmtPtr ifStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::If, pos());
    next();
    IfBranch first;
    first.pos = s->pos;
    first.cond = expression();
    expectKw(Kw::Then, "Then");
    if (!at(Tok::Newline) && !at(Tok::End)) {
      // Single-line form.
      first.body = inlineStatements();
      s->branches.push_back(std::move(first));
      if (acceptKw(Kw::Else)) {
        IfBranch otherwise;
        otherwise.pos = pos();
        otherwise.body = inlineStatements();
        s->branches.push_back(std::move(otherwise));
      }
      return s;
    }
    first.body = block();
    s->branches.push_back(std::move(first));
    while (true) {
      if (atKw(Kw::ElseIf)) {
        IfBranch b;
        b.pos = pos();
        next();
        b.cond = expression();
        expectKw(Kw::Then, "Then");
        expectStatementEnd();
        b.body = block();
        s->branches.push_back(std::move(b));
      } else if (atKw(Kw::Else)) {
        IfBranch b;
        b.pos = pos();
        next();
        b.body = block();
        s->branches.push_back(std::move(b));
        if (!(atKw(Kw::End) && atKw(Kw::If, 1))) fail("Expected: End If");
      } else if (atKw(Kw::End) && atKw(Kw::If, 1)) {
        next();
        next();
        return s;
      } else {
        fail("Expected: End If");
      }
    }
  }

  // inlineStatements -> [lineNumber | statement {':' statement}]   (up to Else or the line end)
  Block inlineStatements() {
    ++singleLineIf_;
    Block body;
    if (at(Tok::Integer)) {
      auto g = std::make_unique<Stmt>(StmtKind::GoTo, pos());
      g->label = std::to_string(next().whole);
      body.push_back(std::move(g));
    } else {
      while (true) {
        while (accept(Tok::Colon)) {
        }
        if (at(Tok::Newline) || at(Tok::End) || atKw(Kw::Else)) break;
        body.push_back(statement());
        if (!atStatementEnd()) fail("Expected: end of statement");
        if (!at(Tok::Colon)) break;
      }
    }
    --singleLineIf_;
    return body;
  }

  // selectStatement -> Select Case expr NL {Case caseItem {',' caseItem} NL block}
  //                    [Case Else NL block] End Select
  StmtPtr selectStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Select, pos());
    next();
    expectKw(Kw::Case, "Case");
    s->subject = expression();
    expectStatementEnd();
    skipSeparators();
    bool sawElse = false;
    while (atKw(Kw::Case)) {
      CaseClause clause;
      clause.pos = pos();
      next();
      if (acceptKw(Kw::Else)) {
        if (sawElse) fail("Case Else already given");
        sawElse = true;
      } else {
        if (sawElse) fail("Expected: End Select");
        do {
          clause.items.push_back(caseItem());
        } while (accept(Tok::Comma));
      }
      clause.body = block();
      s->clauses.push_back(std::move(clause));
    }
    if (!(atKw(Kw::End) && atKw(Kw::Select, 1))) fail("Expected: End Select");
    next();
    next();
    return s;
  }

  // caseItem -> Is compareOp expr | compareOp expr | expr [To expr]
  CaseItem caseItem() {
    CaseItem item;
    item.pos = pos();
    const bool isForm = acceptKw(Kw::Is);
    const Tok k = peek().kind;
    if (k == Tok::Eq || k == Tok::Ne || k == Tok::Lt || k == Tok::Gt || k == Tok::Le ||
        k == Tok::Ge) {
      next();
      item.kind = CaseItemKind::Is;
      item.op = k == Tok::Eq   ? BinOp::Eq
                : k == Tok::Ne ? BinOp::Ne
                : k == Tok::Lt ? BinOp::Lt
                : k == Tok::Gt ? BinOp::Gt
                : k == Tok::Le ? BinOp::Le
                               : BinOp::Ge;
      item.value = concatExpression();
      return item;
    }
    if (isForm) fail("Expected: comparison operator");
    item.value = expression();
    if (acceptKw(Kw::To)) {
      item.kind = CaseItemKind::Range;
      item.upper = expression();
    }
    return item;
  }

  // forStatement -> For Each target In expr NL block Next [name]
  //               | For target '=' expr To expr [Step expr] NL block Next [name {',' name}]
  StmtPtr forStatement() {
    const Pos start = pos();
    next();
    if (acceptKw(Kw::Each)) {
      auto s = std::make_unique<Stmt>(StmtKind::ForEach, start);
      s->counter = nameExpression();
      expectKw(Kw::In, "In");
      s->value = expression();
      expectStatementEnd();
      s->body = block();
      nextClause();
      return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::For, start);
    s->counter = nameExpression();
    expect(Tok::Eq, "=");
    s->from = expression();
    expectKw(Kw::To, "To");
    s->to = expression();
    if (acceptKw(Kw::Step)) s->step = expression();
    expectStatementEnd();
    s->body = block();
    nextClause();
    return s;
  }

  // nextClause -> Next [name [',' name ...]]; "Next j, i" ends two loops, so the comma stands
  // for the next Next.
  void nextClause() {
    if (!atKw(Kw::Next)) fail("Expected: Next");
    next();
    if (at(Tok::Word) && peek().kw == Kw::None) {
      next();
      if (at(Tok::Comma)) {
        // "Next j, i" reads as "Next j : Next i".
        Token& comma = t_[p_];
        comma.kind = Tok::Colon;
        Token nextWord = comma;
        nextWord.kind = Tok::Word;
        nextWord.kw = Kw::Next;
        nextWord.text = "Next";
        t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(p_) + 1, nextWord);
      }
    }
  }

  // A simple or dotted name as a loop counter.
  ExprPtr nameExpression() {
    const Pos start = pos();
    char suffix = 0;
    auto e = std::make_unique<Expr>(ExprKind::Name, start);
    e->name = identifier(&suffix);
    e->suffix = suffix;
    while (at(Tok::Dot) && !peek().spaceBefore) {
      next();
      auto m = std::make_unique<Expr>(ExprKind::Member, pos());
      m->name = memberName();
      m->object = std::move(e);
      e = measured(std::move(m));
    }
    return e;
  }

  // doStatement -> Do [(While|Until) expr] NL block Loop [(While|Until) expr]
  StmtPtr doStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Do, pos());
    next();
    if (atKw(Kw::While) || atKw(Kw::Until)) {
      s->preTest = atKw(Kw::While) ? LoopTest::While : LoopTest::Until;
      next();
      s->cond = expression();
    }
    expectStatementEnd();
    s->body = block();
    expectKw(Kw::Loop, "Loop");
    if (atKw(Kw::While) || atKw(Kw::Until)) {
      if (s->preTest != LoopTest::None) fail("Expected: end of statement");
      s->postTest = atKw(Kw::While) ? LoopTest::While : LoopTest::Until;
      next();
      s->cond = expression();
    }
    return s;
  }

  // whileStatement -> While expr NL block Wend
  StmtPtr whileStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::While, pos());
    next();
    s->cond = expression();
    expectStatementEnd();
    s->body = block();
    expectKw(Kw::Wend, "Wend");
    return s;
  }

  // exitStatement -> Exit (For | Do | Sub | Function)
  StmtPtr exitStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Exit, pos());
    next();
    if (acceptKw(Kw::For)) {
      s->exit = ExitKind::For;
    } else if (acceptKw(Kw::Do)) {
      s->exit = ExitKind::Do;
    } else if (acceptKw(Kw::Sub)) {
      s->exit = ExitKind::Sub;
    } else if (acceptKw(Kw::Function)) {
      s->exit = ExitKind::Function;
    } else {
      fail("Expected: Do or For or Sub or Function");
    }
    return s;
  }

  // endStatement -> End
  StmtPtr endStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::End, pos());
    next();
    if (!atStatementEnd()) fail("Expected: end of statement");
    return s;
  }

  // withStatement -> With expr NL block End With
  StmtPtr withStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::With, pos());
    next();
    s->value = expression();
    expectStatementEnd();
    s->body = block();
    if (!(atKw(Kw::End) && atKw(Kw::With, 1))) fail("Expected: End With");
    next();
    next();
    return s;
  }

  std::string labelName() {
    if (at(Tok::Integer)) return std::to_string(next().whole);
    return identifier();
  }

  // goToStatement -> GoTo label
  StmtPtr goToStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::GoTo, pos());
    next();
    s->label = labelName();
    return s;
  }

  // onErrorStatement -> On [Local] Error (GoTo (label | 0 | -1) | Resume Next)
  StmtPtr onErrorStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::OnError, pos());
    next();
    if (atWord("Local")) next();
    if (!atWord("Error")) fail("Expected: Error");
    next();
    if (acceptKw(Kw::Resume)) {
      expectKw(Kw::Next, "Next");
      s->onError = OnErrorKind::ResumeNext;
      return s;
    }
    expectKw(Kw::GoTo, "GoTo or Resume");
    if (at(Tok::Integer) && peek().whole == 0) {
      next();
      s->onError = OnErrorKind::Disable;
    } else if (at(Tok::Minus) && at(Tok::Integer, 1) && peek(1).whole == 1) {
      next();
      next();
      s->onError = OnErrorKind::ClearHandler;
    } else {
      s->onError = OnErrorKind::GoTo;
      s->label = labelName();
    }
    return s;
  }

  // resumeStatement -> Resume [0 | Next | label]
  StmtPtr resumeStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Resume, pos());
    next();
    if (acceptKw(Kw::Next)) {
      s->resume = ResumeKind::Next;
    } else if (atStatementEnd() || (at(Tok::Integer) && peek().whole == 0)) {
      if (!atStatementEnd()) next();
      s->resume = ResumeKind::Retry;
    } else {
      s->resume = ResumeKind::Label;
      s->label = labelName();
    }
    return s;
  }

  // openStatement -> Open expr For (Input | Output | Append) [Access ...] [Lock ...]
  //                  As ['#'] expr [Len '=' expr]
  StmtPtr openStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Open, pos());
    next();
    s->path = expression();
    expectKw(Kw::For, "For");
    if (atWord("Input")) {
      s->mode = OpenMode::Input;
    } else if (atWord("Output")) {
      s->mode = OpenMode::Output;
    } else if (atWord("Append")) {
      s->mode = OpenMode::Append;
    } else if (atWord("Binary") || atWord("Random")) {
      fail("Only Input, Output and Append files are supported");
    } else {
      fail("Expected: Input or Output or Append");
    }
    next();
    if (atWord("Access")) {
      next();
      while (atWord("Read") || atWord("Write"))
        next();
    }
    if (atWord("Shared")) next();
    if (atWord("Lock")) {
      next();
      while (atWord("Read") || atWord("Write"))
        next();
    }
    expectKw(Kw::As, "As");
    accept(Tok::Hash);
    s->fileNumber = expression();
    if (atWord("Len")) {
      next();
      expect(Tok::Eq, "=");
      expression();
    }
    return s;
  }

  // closeStatement -> Close [['#'] expr {',' ['#'] expr}]
  StmtPtr closeStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Close, pos());
    next();
    if (!atStatementEnd()) {
      do {
        accept(Tok::Hash);
        s->files.push_back(expression());
      } while (accept(Tok::Comma));
    }
    return s;
  }

  // fileNumber -> '#' expr
  ExprPtr fileNumber() {
    expect(Tok::Hash, "#");
    return expression();
  }

  // printStatement -> Print '#' expr ',' printList | Debug.Print printList
  // printList -> { expr | ';' | ',' }
  StmtPtr printStatement(bool toFile) {
    auto s = std::make_unique<Stmt>(StmtKind::Print, pos());
    if (toFile) {
      next();
      s->fileNumber = fileNumber();
      if (!atStatementEnd()) expect(Tok::Comma, ",");
    } else {
      next();
      next();
      next();
    }
    while (!atStatementEnd()) {
      if (at(Tok::Semicolon) || at(Tok::Comma)) {
        const char sep = at(Tok::Semicolon) ? ';' : ',';
        next();
        if (!s->items.empty() && s->items.back().separator == 0) {
          s->items.back().separator = sep;
        } else {
          PrintItem bare;
          bare.separator = sep;
          s->items.push_back(std::move(bare));
        }
        continue;
      }
      PrintItem item;
      item.expr = expression();
      s->items.push_back(std::move(item));
    }
    return s;
  }

  // writeStatement -> Write '#' expr [',' expr {(',' | ';') expr}]
  StmtPtr writeStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Write, pos());
    next();
    s->fileNumber = fileNumber();
    if (accept(Tok::Comma)) {
      while (!atStatementEnd()) {
        PrintItem item;
        item.expr = expression();
        s->items.push_back(std::move(item));
        if (!accept(Tok::Comma) && !accept(Tok::Semicolon)) break;
      }
    }
    return s;
  }

  // inputStatement -> Input '#' expr ',' target {',' target}
  StmtPtr inputStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::Input, pos());
    next();
    s->fileNumber = fileNumber();
    expect(Tok::Comma, ",");
    do {
      s->targets.push_back(postfixExpression());
    } while (accept(Tok::Comma));
    return s;
  }

  // lineInputStatement -> Line Input '#' expr ',' target
  StmtPtr lineInputStatement() {
    auto s = std::make_unique<Stmt>(StmtKind::LineInput, pos());
    next();
    next();
    s->fileNumber = fileNumber();
    expect(Tok::Comma, ",");
    s->targets.push_back(postfixExpression());
    return s;
  }

  // ------------------------------------------------------------------------------------------
  // Expressions, loosest binding first.

  ExprPtr binary(BinOp op, ExprPtr left, ExprPtr right, Pos p) {
    auto e = std::make_unique<Expr>(ExprKind::Binary, p);
    e->binary = op;
    e->object = std::move(left);
    e->right = std::move(right);
    return measured(std::move(e));
  }

  // expr -> eqvExpr { Imp eqvExpr }
  ExprPtr expression() {
    DepthGuard guard(*this);
    ExprPtr left = eqvExpression();
    while (atKw(Kw::Imp)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Imp, std::move(left), eqvExpression(), p);
    }
    return left;
  }

  // eqvExpr -> xorExpr { Eqv xorExpr }
  ExprPtr eqvExpression() {
    ExprPtr left = xorExpression();
    while (atKw(Kw::Eqv)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Eqv, std::move(left), xorExpression(), p);
    }
    return left;
  }

  // xorExpr -> orExpr { Xor orExpr }
  ExprPtr xorExpression() {
    ExprPtr left = orExpression();
    while (atKw(Kw::Xor)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Xor, std::move(left), orExpression(), p);
    }
    return left;
  }

  // orExpr -> andExpr { Or andExpr }
  ExprPtr orExpression() {
    ExprPtr left = andExpression();
    while (atKw(Kw::Or)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Or, std::move(left), andExpression(), p);
    }
    return left;
  }

  // andExpr -> notExpr { And notExpr }
  ExprPtr andExpression() {
    ExprPtr left = notExpression();
    while (atKw(Kw::And)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::And, std::move(left), notExpression(), p);
    }
    return left;
  }

  // notExpr -> Not notExpr | compareExpr
  ExprPtr notExpression() {
    if (atKw(Kw::Not)) {
      DepthGuard guard(*this);
      auto e = std::make_unique<Expr>(ExprKind::Unary, pos());
      next();
      e->unary = UnaryOp::Not;
      e->object = notExpression();
      return measured(std::move(e));
    }
    return compareExpression();
  }

  // compareExpr -> concatExpr { ('=' | '<>' | '<' | '>' | '<=' | '>=' | Like | Is) concatExpr }
  ExprPtr compareExpression() {
    ExprPtr left = concatExpression();
    while (true) {
      const Pos p = pos();
      BinOp op;
      switch (peek().kind) {
        case Tok::Eq:
          op = BinOp::Eq;
          break;
        case Tok::Ne:
          op = BinOp::Ne;
          break;
        case Tok::Lt:
          op = BinOp::Lt;
          break;
        case Tok::Gt:
          op = BinOp::Gt;
          break;
        case Tok::Le:
          op = BinOp::Le;
          break;
        case Tok::Ge:
          op = BinOp::Ge;
          break;
        case Tok::Word:
          if (peek().kw == Kw::Like) {
            op = BinOp::Like;
            break;
          }
          if (peek().kw == Kw::Is) {
            op = BinOp::Is;
            break;
          }
          return left;
        default:
          return left;
      }
      next();
      left = binary(op, std::move(left), concatExpression(), p);
    }
  }

  // concatExpr -> addExpr { '&' addExpr }
  ExprPtr concatExpression() {
    ExprPtr left = addExpression();
    while (at(Tok::Amp)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Concat, std::move(left), addExpression(), p);
    }
    return left;
  }

  // addExpr -> modExpr { ('+' | '-') modExpr }
  ExprPtr addExpression() {
    ExprPtr left = modExpression();
    while (at(Tok::Plus) || at(Tok::Minus)) {
      const Pos p = pos();
      const BinOp op = at(Tok::Plus) ? BinOp::Add : BinOp::Sub;
      next();
      left = binary(op, std::move(left), modExpression(), p);
    }
    return left;
  }

  // modExpr -> intDivExpr { Mod intDivExpr }
  ExprPtr modExpression() {
    ExprPtr left = intDivExpression();
    while (atKw(Kw::Mod)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Mod, std::move(left), intDivExpression(), p);
    }
    return left;
  }

  // intDivExpr -> mulExpr { '\' mulExpr }
  ExprPtr intDivExpression() {
    ExprPtr left = mulExpression();
    while (at(Tok::Backslash)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::IntDiv, std::move(left), mulExpression(), p);
    }
    return left;
  }

  // mulExpr -> unaryExpr { ('*' | '/') unaryExpr }
  ExprPtr mulExpression() {
    ExprPtr left = unaryExpression();
    while (at(Tok::Star) || at(Tok::Slash)) {
      const Pos p = pos();
      const BinOp op = at(Tok::Star) ? BinOp::Mul : BinOp::Div;
      next();
      left = binary(op, std::move(left), unaryExpression(), p);
    }
    return left;
  }

  // unaryExpr -> ('-' | '+') unaryExpr | powExpr
  ExprPtr unaryExpression() {
    if (at(Tok::Minus) || at(Tok::Plus)) {
      DepthGuard guard(*this);
      const Pos p = pos();
      const bool negate = at(Tok::Minus);
      next();
      ExprPtr operand = unaryExpression();
      if (!negate) return operand;
      auto e = std::make_unique<Expr>(ExprKind::Unary, p);
      e->unary = UnaryOp::Negate;
      e->object = std::move(operand);
      return measured(std::move(e));
    }
    return powExpression();
  }

  // powExpr -> postfixExpr { '^' powOperand };  powOperand -> ('-' | '+') powOperand | postfixExpr
  ExprPtr powExpression() {
    ExprPtr left = postfixExpression();
    while (at(Tok::Caret)) {
      const Pos p = pos();
      next();
      left = binary(BinOp::Pow, std::move(left), powOperand(), p);
    }
    return left;
  }

  ExprPtr powOperand() {
    if (at(Tok::Minus) || at(Tok::Plus)) {
      DepthGuard guard(*this);
      const Pos p = pos();
      const bool negate = at(Tok::Minus);
      next();
      ExprPtr operand = powOperand();
      if (!negate) return operand;
      auto e = std::make_unique<Expr>(ExprKind::Unary, p);
      e->unary = UnaryOp::Negate;
      e->object = std::move(operand);
      return measured(std::move(e));
    }
    return postfixExpression();
  }

  // Index of the token after the ')' that closes the '(' at p, or 0.
  size_t afterMatchingParen(size_t p) const {
    int level = 0;
    for (size_t i = p; i < t_.size(); ++i) {
      if (t_[i].kind == Tok::LParen) ++level;
      if (t_[i].kind == Tok::RParen && --level == 0) return i + 1;
      if (t_[i].kind == Tok::Newline || t_[i].kind == Tok::End) return 0;
    }
    return 0;
  }

  // postfixExpr -> primary { '.' name | '(' args ')' }   (a '.' after a blank ends the chain;
  // as a callee, a '(' ends it unless a '.' follows its ')')
  ExprPtr postfixExpression(bool asCallee = false) {
    DepthGuard guard(*this);
    ExprPtr e = primary();
    while (true) {
      if (at(Tok::Dot) && !peek().spaceBefore) {
        next();
        auto m = std::make_unique<Expr>(ExprKind::Member, pos());
        const Token& nameTok = peek();
        m->name = memberName();
        m->suffix = nameTok.suffix;
        m->object = std::move(e);
        e = measured(std::move(m));
      } else if (at(Tok::LParen)) {
        if (asCallee) {
          const size_t after = afterMatchingParen(p_);
          if (after == 0 || after >= t_.size() || t_[after].kind != Tok::Dot ||
              t_[after].spaceBefore) {
            return e;
          }
        }
        auto c = std::make_unique<Expr>(ExprKind::Call, pos());
        next();
        c->args = argumentList(false);
        expect(Tok::RParen, ")");
        c->object = std::move(e);
        e = measured(std::move(c));
      } else if (at(Tok::Bang) && !peek().spaceBefore) {
        fail("The ! member operator is not supported");
      } else {
        return e;
      }
    }
  }

  // args -> [arg] { ',' [arg] };  arg -> name ':=' expr | expr
  std::vector<Arg> argumentList(bool statementForm) {
    std::vector<Arg> args;
    auto atListEnd = [&] { return statementForm ? atStatementEnd() : at(Tok::RParen); };
    if (atListEnd()) return args;
    while (true) {
      Arg a;
      a.pos = pos();
      if (at(Tok::Comma)) {
        // omitted argument
      } else if (at(Tok::Word) && at(Tok::Assign, 1)) {
        a.name = next().text;
        next();
        a.expr = expression();
      } else {
        if (atKw(Kw::ByVal)) fail("ByVal is not allowed in a call");
        a.expr = expression();
      }
      args.push_back(std::move(a));
      if (!accept(Tok::Comma)) break;
      if (atListEnd()) {
        Arg omitted;
        omitted.pos = pos();
        args.push_back(std::move(omitted));
        break;
      }
    }
    if (!atListEnd()) fail(statementForm ? "Expected: end of statement" : "Expected: )");
    return args;
  }

  // primary -> literal | name | '.' name | '(' expr ')' | New typeName | TypeOf postfixExpr Is name
  ExprPtr primary() {
    const Token& tok = peek();
    const Pos p = pos();
    switch (tok.kind) {
      case Tok::Integer: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = wholeLiteral(tok);
        next();
        return e;
      }
      case Tok::Float: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = floatLiteral(tok);
        next();
        return e;
      }
      case Tok::String: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = Value::text(tok.text);
        next();
        return e;
      }
      case Tok::DateLit: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = Value::date(tok.number);
        next();
        return e;
      }
      case Tok::LParen: {
        next();
        auto e = std::make_unique<Expr>(ExprKind::Paren, p);
        e->object = expression();
        expect(Tok::RParen, ")");
        return measured(std::move(e));
      }
      case Tok::Dot: {
        next();
        auto e = std::make_unique<Expr>(ExprKind::Member, p);
        const Token& nameTok = peek();
        e->name = memberName();
        e->suffix = nameTok.suffix;
        return e;
      }
      case Tok::Word:
        break;
      default:
        fail("Expected: expression");
    }
    if (atRegisteredKeywordName()) {
      auto e = std::make_unique<Expr>(ExprKind::Name, p);
      e->name = tok.text;
      next();
      return e;
    }
    switch (tok.kw) {
      case Kw::True:
      case Kw::False: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = Value::boolean(tok.kw == Kw::True);
        next();
        return e;
      }
      case Kw::Nothing: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = Value::nothing();
        next();
        return e;
      }
      case Kw::Empty: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        next();
        return e;
      }
      case Kw::Null: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->literal = Value::null();
        next();
        return e;
      }
      case Kw::New: {
        next();
        auto e = std::make_unique<Expr>(ExprKind::New, p);
        if (!at(Tok::Word)) fail("Expected: type name");
        e->name = next().text;
        while (at(Tok::Dot)) {
          next();
          e->name = memberName();
        }
        return e;
      }
      case Kw::TypeOf: {
        next();
        auto e = std::make_unique<Expr>(ExprKind::TypeOfIs, p);
        e->object = postfixExpression();
        expectKw(Kw::Is, "Is");
        if (!at(Tok::Word)) fail("Expected: type name");
        e->name = next().text;
        return measured(std::move(e));
      }
      case Kw::Me:
        fail("Me is not available in a module");
      case Kw::None: {
        auto e = std::make_unique<Expr>(ExprKind::Name, p);
        e->name = tok.text;
        e->suffix = tok.suffix;
        next();
        return e;
      }
      default:
        fail("Expected: expression");
    }
  }

  Value wholeLiteral(const Token& tok) {
    switch (tok.suffix) {
      case '%':
        return Value::integer(static_cast<int16_t>(tok.whole));
      case '&':
        return Value::longValue(static_cast<int32_t>(tok.whole));
      case '!':
        return Value::single(static_cast<float>(tok.whole));
      case '#':
        return Value::dbl(static_cast<double>(tok.whole));
      case '@':
        return currencyLiteral(tok);
      default:
        break;
    }
    if (tok.whole >= -32768 && tok.whole <= 32767) {
      return Value::integer(static_cast<int16_t>(tok.whole));
    }
    if (tok.whole >= INT32_MIN && tok.whole <= INT32_MAX) {
      return Value::longValue(static_cast<int32_t>(tok.whole));
    }
    return Value::dbl(static_cast<double>(tok.whole));
  }

  // The lexer checked the range; plain decimals are read exactly, exponent forms through the
  // number.
  static Value currencyLiteral(const Token& tok) {
    int64_t scaled = 0;
    if (parseCurrencyText(tok.text, scaled)) return Value::currency(scaled);
    return Value::currency(doubleToCurrency(tok.number));
  }

  Value floatLiteral(const Token& tok) {
    switch (tok.suffix) {
      case '!':
        return Value::single(static_cast<float>(tok.number));
      case '@':
        return currencyLiteral(tok);
      case '%':
      case '&':
        fail("Expected: whole number");
      default:
        return Value::dbl(tok.number);
    }
  }

  std::vector<Token> t_;
  const RegisteredNames& registered_;
  size_t p_ = 0;
  int depth_ = 0;
  int singleLineIf_ = 0;
};

}  // namespace

ast::Module parseModule(std::string_view text, const RegisteredNames& registered) {
  return Parser(tokenize(text), registered).parseModule();
}

}  // namespace tavlo::basic
