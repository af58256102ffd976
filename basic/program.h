// The compiled form of a program that the interpreter runs: expressions are trees of typed nodes
// (names already resolved to slots), each procedure body is a flat list of statements with
// jumps, so GoTo, Resume and error handlers are moves of one statement index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/value.h"
#include "basic/value_ops.h"

namespace tavlo::basic {

class Interp;
struct Procedure;
struct RefPin;

// The activation of one procedure: its local slots, the references of its parameters and the
// error-handling state of the procedure.
struct Frame {
  Frame(Interp* interp, const Procedure* procedure, Value* slotValues, Value** references)
      : in(interp), proc(procedure), slots(slotValues), refs(references) {}
  Interp* in;
  const Procedure* proc;
  Value* slots;
  Value** refs;
  int pc = 0;
  // On Error state.
  int handlerPc = -1;          // On Error GoTo target, or -1
  bool resumeNext = false;     // On Error Resume Next
  bool inHandler = false;      // an error is being handled; errors now leave the procedure
  bool errorsTrapped = false;  // some On Error ran: Err is cleared on leaving
  int errorPc = -1;            // the statement that failed
  // Where each Return of a GoSub goes back to, innermost last.
  std::vector<int> gosubReturns;
};

// Expression node. eval gives the value; the typed entry points give the value converted by the
// language's rules and are overridden by nodes whose static type makes them direct.
class ExprNode {
 public:
  ExprNode(DeclaredType t, int l) : type(std::move(t)), line(l) {}
  virtual ~ExprNode() = default;
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;

  virtual Value eval(Frame& f) = 0;
  // Conversion to Long (halves to even, overflow 6).
  virtual int32_t evalLong(Frame& f) { return toLong(eval(f)); }
  virtual double evalDouble(Frame& f) { return toDouble(eval(f)); }
  virtual bool evalCond(Frame& f) { return conditionOf(eval(f)); }
  virtual Str evalStr(Frame& f) { return toStr(eval(f)); }
  // Appends the text this expression adds to a concatenation (Null adds nothing).
  virtual void appendText(Frame& f, std::string& out);
  // The storage this expression names (variable, element, field), or null for a value.
  virtual Value* locate(Frame&) { return nullptr; }
  // The storage for a ByRef argument; the pin keeps an array or record holding it valid.
  virtual Value* locateForRef(Frame& f, RefPin&) { return locate(f); }
  // Assignment to this expression: its storage, or a property of an object. Set assigns an
  // object reference.
  virtual void assign(Frame& f, Value value, bool isSet);

  Kind kind() const { return type.isArray ? Kind::Array : type.kind; }

  DeclaredType type;
  int line;
  bool constant = false;       // a literal or a constant expression, evaluated at compile time
  bool plainVariable = false;  // a variable: locate has no side effects and a fixed address
  bool referencable = false;   // locateForRef gives storage a ByRef parameter may alias
};
using ExprPtr = std::unique_ptr<ExprNode>;

// Statement. exec runs it and returns the index of the statement to run next, or kLeave.
class StmtNode {
 public:
  static constexpr int kLeave = -1;
  explicit StmtNode(int l) : line(l) {}
  virtual ~StmtNode() = default;
  StmtNode(const StmtNode&) = delete;
  StmtNode& operator=(const StmtNode&) = delete;
  virtual int exec(Frame& f) = 0;

  int line;
  int next = kLeave;  // the statement that follows in the text
};
using StmtPtr = std::unique_ptr<StmtNode>;

struct Parameter {
  std::string name;
  DeclaredType type;
  bool byRef = true;
  bool optional = false;
  bool paramArray = false;  // the last parameter: the remaining arguments, as a Variant array
  Value defaultValue = Value::missing();
  int slot = -1;  // own storage (ByVal, or a ByRef argument that is a value)
  int ref = -1;   // ByRef: the reference every access goes through
};

struct Procedure {
  std::string name;
  bool isFunction = false;
  DeclaredType returnType;
  std::vector<Parameter> params;
  int resultSlot = -1;
  int slotCount = 0;
  int refCount = 0;
  // Fresh values of every slot at entry: copies of slotInit, or a new array or record of
  // slotTypes where that is set.
  std::vector<Value> slotInit;
  std::vector<const DeclaredType*> slotTypes;
  // Set once the body is compiled: no slot is made at entry (slotTypes all null) and no fresh
  // value holds a heap part, so a call's slots start as a copy of slotInit's bits.
  bool plainSlots = false;
  // Plain slots, at most kStackSlots of them and kStackRefs references: a call's frame fits on
  // the machine stack as it is.
  static constexpr int kStackSlots = 8;
  static constexpr int kStackRefs = 8;
  bool plainStackFrame = false;
  std::vector<StmtPtr> code;
  int line = 0;
  int endLine = 0;
};

struct Program {
  std::string name;
  CompareMode compare = CompareMode::Binary;
  int optionBase = 0;
  // Types and declaredTypes first: values in globals refer to them and are destroyed before them.
  std::vector<std::unique_ptr<RecordType>> records;
  std::vector<std::unique_ptr<DeclaredType>> declaredTypes;
  std::vector<std::unique_ptr<Procedure>> procedures;
  // Module variables and the Static locals of every procedure; addresses stay fixed. They take
  // their fresh values (globalInit) when a run starts.
  std::vector<std::unique_ptr<Value>> globals;
  std::vector<std::pair<Value*, const DeclaredType*>> globalInit;
  const Procedure* entry = nullptr;
};

}  // namespace tavlo::basic
