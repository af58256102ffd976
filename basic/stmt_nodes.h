// Statement nodes: each runs one statement, or one step of a loop or branch, and answers the
// index of the statement to run next. Loops and branches are jumps between these steps.
#pragma once

#include <vector>

#include "basic/expr_nodes.h"
#include "basic/file_table.h"

namespace tavlo::basic {

// A call statement, or an expression run for its effect.
class ExprStmt final : public StmtNode {
 public:
  ExprStmt(ExprPtr e, int line) : StmtNode(line), e_(std::move(e)) {}
  int exec(Frame& f) override {
    e_->eval(f);
    return next;
  }

 private:
  ExprPtr e_;
};

// A typed variable takes a value already converted to its kind.
template <class A, Kind K>
class AssignVarStmt final : public StmtNode {
 public:
  AssignVarStmt(A a, ExprPtr value, int line) : StmtNode(line), at(a), value_(std::move(value)) {}
  int exec(Frame& f) override {
    if constexpr (K == Kind::Long) {
      const int32_t v = value_.evalLong(f);
      at.get(f).longSlot() = v;
    } else if constexpr (K == Kind::Integer) {
      const int32_t v = value_.evalLong(f);
      at.get(f).integerSlot() = static_cast<int16_t>(v);
    } else if constexpr (K == Kind::Byte) {
      const int32_t v = value_.evalLong(f);
      at.get(f).byteSlot() = static_cast<uint8_t>(v);
    } else if constexpr (K == Kind::Boolean) {
      const bool v = value_.node().evalCond(f);
      at.get(f).boolSlot() = v;
    } else if constexpr (K == Kind::Double || K == Kind::Date) {
      const double v = value_.evalDouble(f);
      at.get(f).doubleSlot() = v;
    } else if constexpr (K == Kind::Single) {
      const double v = value_.evalDouble(f);
      at.get(f).singleSlot() = static_cast<float>(v);
    } else if constexpr (K == Kind::String) {
      Value v = Value::string(value_.node().evalStr(f));
      at.get(f) = std::move(v);
    } else {
      Value v = value_.node().eval(f);
      storeValue(at.get(f), std::move(v));
    }
    return next;
  }
  A at;

 private:
  // A local variable or constant on the right is read in place.
  Operand value_;
};

// v = x for a Long variable, where x is read by a reader made for its shape (a Long local, a
// Long element with a Long local subscript): no switch and no virtual call for the value.
template <class A, class V>
class AssignLongStmt final : public StmtNode {
 public:
  AssignLongStmt(A a, V value, int line) : StmtNode(line), at(a), value_(std::move(value)) {}
  int exec(Frame& f) override {
    const int32_t v = value_.evalLong(f);
    at.get(f).longSlot() = v;
    return next;
  }
  A at;

 private:
  V value_;
};

// a(i) = value for a one-dimensional array variable of a whole-number or Double kind. V reads
// the value: an Operand, or for a Long element a reader made for the value's shape.
template <class A, Kind K, class I, class V = Operand>
class AssignElementStmt final : public StmtNode {
 public:
  AssignElementStmt(std::unique_ptr<Element1Node<A, K, I>> target, V value, int line)
      : StmtNode(line), target_(std::move(target)), value_(std::move(value)) {}
  int exec(Frame& f) override {
    if constexpr (K == Kind::Long) {
      const int32_t v = value_.evalLong(f);
      target_->element(f).longSlot() = v;
    } else if constexpr (K == Kind::Integer) {
      const int32_t v = value_.evalLong(f);
      target_->element(f).integerSlot() = static_cast<int16_t>(v);
    } else {
      const double v = value_.evalDouble(f);
      target_->element(f).doubleSlot() = v;
    }
    return next;
  }

 private:
  std::unique_ptr<Element1Node<A, K, I>> target_;
  V value_;
};

// v = v + x and v = v - x on a Long or Double variable: the variable is read first, as the
// operator would, then updated in place. R reads x: a RightOperand, or a NodeRead for the
// shapes of tight loops (s = s + (i Mod 7) * 0.5).
template <class A, BinOp Op, Kind K, class R>
class UpdateVarStmt final : public StmtNode {
 public:
  UpdateVarStmt(A a, R operand, int line) : StmtNode(line), at(a), r_(std::move(operand)) {}
  int exec(Frame& f) override {
    if constexpr (K == Kind::Double) {
      const double a = at.get(f).rawDouble();
      const double b = r_.evalDouble(f);
      at.get(f).doubleSlot() = checkFloat<K>(Op == BinOp::Add ? a + b : a - b);
    } else {
      const int64_t a = at.get(f).rawLong();
      const int64_t b = r_.evalLong(f);
      at.get(f).longSlot() = checkLong(Op == BinOp::Add ? a + b : a - b);
    }
    return next;
  }
  A at;

 private:
  R r_;
};

// Any other assignment: the value is evaluated first, then stored through the target.
class AssignStmt final : public StmtNode {
 public:
  AssignStmt(ExprPtr target, ExprPtr value, bool isSet, int line)
      : StmtNode(line), target_(std::move(target)), value_(std::move(value)), isSet_(isSet) {}
  int exec(Frame& f) override {
    Value v = value_->eval(f);
    target_->assign(f, std::move(v), isSet_);
    return next;
  }

 private:
  ExprPtr target_;
  ExprPtr value_;
  bool isSet_;
};

// s = s & a & b on a String variable: appends in place when no one else holds the text.
template <class A>
class AppendStmt final : public StmtNode {
 public:
  AppendStmt(A a, std::unique_ptr<ConcatNode> concat, int line)
      : StmtNode(line), at(a), concat_(std::move(concat)) {}
  int exec(Frame& f) override {
    // The tail is complete before the variable is touched: a part may read it.
    std::string tail;
    concat_->appendParts(f, 1, tail);
    Value& slot = at.get(f);
    checkStringSize(slot.strView().size() + tail.size());
    Str text = slot.takeStr();
    text.append(tail);
    slot = Value::string(std::move(text));
    return next;
  }
  A at;

 private:
  std::unique_ptr<ConcatNode> concat_;
};

// x(i)(j) = x(i)(j) + e on elements of Variant arrays, where the subscripts and e call nothing
// (variables, constants and arithmetic): the element is found once, read and written in place.
// A target that holds no array at run time (an object's default member) takes the whole
// assignment as written.
class ElementUpdateStmt final : public StmtNode {
 public:
  ElementUpdateStmt(std::unique_ptr<IndexNode> element, BinOp op, CompareMode mode, ExprPtr operand,
                    ExprPtr target, ExprPtr value, int line)
      : StmtNode(line),
        element_(std::move(element)),
        op_(op),
        mode_(mode),
        operand_(std::move(operand)),
        target_(std::move(target)),
        value_(std::move(value)),
        wholeOperand_((op == BinOp::Add || op == BinOp::Sub) && !operand_->type.isArray &&
                      (operand_->type.kind == Kind::Integer || operand_->type.kind == Kind::Long)) {
  }
  int exec(Frame& f) override {
    const DeclaredType* elementType = nullptr;
    Value* slot = element_->elementInPlace(f, elementType);
    if (!slot || !elementType) {
      Value v = value_->eval(f);
      target_->assign(f, std::move(v), false);
      return next;
    }
    if (wholeOperand_ && updateWhole(f, *slot, *elementType)) return next;
    const Value current = *slot;
    const Value operand = operand_->eval(f);
    Value result;
    if (!wholeVariantArithmetic(op_, current, operand, result))
      result = binaryOp(op_, current, operand, mode_);
    storeElement(*slot, std::move(result), *elementType);
    return next;
  }

 private:
  // An Integer or Long element and a whole operand: the sum or difference in the kind that
  // wholeVariantArithmetic gives, stored in place when the element type takes that kind as it
  // is. False, with nothing run, for an element of any other kind.
  bool updateWhole(Frame& f, Value& slot, const DeclaredType& elementType) {
    const Kind held = slot.kind();
    if (held != Kind::Integer && held != Kind::Long) return false;
    const int64_t x = held == Kind::Integer ? slot.rawInteger() : slot.rawLong();
    const int64_t y = operand_->evalLong(f);
    const bool integers = held == Kind::Integer && operand_->type.kind == Kind::Integer;
    Value result =
        wholeResult(op_ == BinOp::Add ? x + y : x - y, integers ? Kind::Integer : Kind::Long);
    if (elementType.kind == Kind::Variant || elementType.kind == result.kind()) {
      slot = std::move(result);
    } else {
      storeElement(slot, std::move(result), elementType);
    }
    return true;
  }

  std::unique_ptr<IndexNode> element_;
  BinOp op_;
  CompareMode mode_;
  ExprPtr operand_;
  ExprPtr target_;
  ExprPtr value_;
  // The operand is an Integer or Long expression and the operator + or -.
  bool wholeOperand_;
};

class JumpStmt final : public StmtNode {
 public:
  JumpStmt(int target, int line) : StmtNode(line), target(target) {}
  int exec(Frame&) override { return target; }
  int target;
};

// A statement that goes on or jumps to its target.
class ConditionalJump : public StmtNode {
 public:
  explicit ConditionalJump(int line) : StmtNode(line) {}
  int target = kLeave;
};

// Jumps when the condition has the given truth, else goes on.
class BranchStmt final : public ConditionalJump {
 public:
  BranchStmt(ExprPtr cond, bool jumpWhen, int line)
      : ConditionalJump(line), cond_(std::move(cond)), jumpWhen_(jumpWhen) {}
  int exec(Frame& f) override { return cond_->evalCond(f) == jumpWhen_ ? target : next; }

 private:
  ExprPtr cond_;
  bool jumpWhen_;
};

// A branch on a comparison of two numbers, made without the comparison's node. L and R read
// the operands: an Operand, or a reader made for one shape (a Long local, a Long element) that
// needs no switch on how the operand is read.
template <BinOp Op, bool Float, class L, class R>
class CompareBranchStmt final : public ConditionalJump {
 public:
  CompareBranchStmt(L l, R r, bool jumpWhen, int line)
      : ConditionalJump(line), l_(std::move(l)), r_(std::move(r)), jumpWhen_(jumpWhen) {}
  int exec(Frame& f) override {
    bool holds;
    if constexpr (Float) {
      const double a = l_.evalDouble(f);
      const double b = r_.evalDouble(f);
      holds = compareResult<Op>(a < b ? -1 : a > b ? 1 : 0);
    } else {
      const int32_t a = l_.evalLong(f);
      const int32_t b = r_.evalLong(f);
      holds = compareResult<Op>(a < b ? -1 : a > b ? 1 : 0);
    }
    return holds == jumpWhen_ ? target : next;
  }

 private:
  L l_;
  R r_;
  bool jumpWhen_;
};

// For counter = from To limit Step step. The limit and step are evaluated once, into hidden
// slots, converted to the counter's kind; a loop that does not run jumps past its Next.
class ForInitStmt final : public StmtNode {
 public:
  ForInitStmt(ExprPtr counter, ExprPtr from, ExprPtr limit, ExprPtr step, int limitSlot,
              int stepSlot, int line);
  int exec(Frame& f) override;
  int exitTarget = kLeave;

 private:
  ExprPtr counter_, from_, limit_, step_;
  int limitSlot_, stepSlot_;
};

// Next of a loop: counter += step; back to the body while the counter is within the limit.
class ForNextStmt final : public StmtNode {
 public:
  ForNextStmt(ExprPtr counter, int limitSlot, int stepSlot, int line);
  int exec(Frame& f) override;
  int bodyTarget = kLeave;

 private:
  ExprPtr counter_;
  int limitSlot_, stepSlot_;
};

// Next of a loop whose counter is a Long or Integer variable.
template <class A, Kind K>
class ForNextWholeStmt final : public StmtNode {
 public:
  ForNextWholeStmt(A a, int limitSlot, int stepSlot, int line)
      : StmtNode(line), at(a), limitSlot_(limitSlot), stepSlot_(stepSlot) {}
  int exec(Frame& f) override {
    Value& counter = at.get(f);
    const int32_t step = longOf<K>(f.slots[stepSlot_]);
    const int32_t limit = longOf<K>(f.slots[limitSlot_]);
    const int32_t value = checkWhole<K>(static_cast<int64_t>(longOf<K>(counter)) + step);
    if constexpr (K == Kind::Long) {
      counter.longSlot() = value;
    } else {
      counter.integerSlot() = static_cast<int16_t>(value);
    }
    return (step >= 0 ? value <= limit : value >= limit) ? bodyTarget : next;
  }
  int bodyTarget = kLeave;
  A at;

 private:
  int limitSlot_, stepSlot_;
};

// Next of a loop whose counter is a Double variable.
template <class A>
class ForNextDoubleStmt final : public StmtNode {
 public:
  ForNextDoubleStmt(A a, int limitSlot, int stepSlot, int line)
      : StmtNode(line), at(a), limitSlot_(limitSlot), stepSlot_(stepSlot) {}
  int exec(Frame& f) override {
    double& counter = at.get(f).doubleSlot();
    const double step = f.slots[stepSlot_].rawDouble();
    const double limit = f.slots[limitSlot_].rawDouble();
    counter += step;
    return (step >= 0 ? counter <= limit : counter >= limit) ? bodyTarget : next;
  }
  int bodyTarget = kLeave;
  A at;

 private:
  int limitSlot_, stepSlot_;
};

// For Each: walks an array (locked meanwhile) or an object's items; the walk lives in a hidden
// slot until the loop's end statement clears it.
class ForEachInitStmt final : public StmtNode {
 public:
  ForEachInitStmt(ExprPtr counter, ExprPtr source, int iteratorSlot, int line);
  int exec(Frame& f) override;
  int exitTarget = kLeave;

 private:
  ExprPtr counter_, source_;
  int iteratorSlot_;
};

class ForEachNextStmt final : public StmtNode {
 public:
  ForEachNextStmt(ExprPtr counter, int iteratorSlot, int line)
      : StmtNode(line), counter_(std::move(counter)), iteratorSlot_(iteratorSlot) {}
  int exec(Frame& f) override;
  int bodyTarget = kLeave;

 private:
  ExprPtr counter_;
  int iteratorSlot_;
};

// Stores a value in a hidden slot as it is (With objects and records, Select subjects).
class HoldStmt final : public StmtNode {
 public:
  HoldStmt(ExprPtr value, int slot, int line)
      : StmtNode(line), value_(std::move(value)), slot_(slot) {}
  int exec(Frame& f) override {
    if (value_) {
      f.slots[slot_] = value_->eval(f);
    } else {
      f.slots[slot_] = Value();
    }
    return next;
  }

 private:
  ExprPtr value_;
  int slot_;
};

struct CaseTest {
  enum class Form : uint8_t { Equal, Range, Compare } form = Form::Equal;
  ExprPtr value;
  ExprPtr upper;
  BinOp op = BinOp::Eq;
  Kind valueKind = Kind::Variant;  // declared kinds, for the comparison rules
  Kind upperKind = Kind::Variant;
};

// One Case line of a Select: goes on into its body when an item matches, else jumps to the
// next Case.
class CaseStmt final : public StmtNode {
 public:
  CaseStmt(int subjectSlot, Kind subjectKind, std::vector<CaseTest> tests, CompareMode mode,
           int line)
      : StmtNode(line),
        subjectSlot_(subjectSlot),
        subjectKind_(subjectKind),
        tests_(std::move(tests)),
        mode_(mode) {}
  int exec(Frame& f) override;
  int failTarget = kLeave;

 private:
  int subjectSlot_;
  Kind subjectKind_;
  std::vector<CaseTest> tests_;
  CompareMode mode_;
};

// Mid(text, start[, length]) = replacement: writes the replacement over the characters of the
// text from start on, never past its end and never more than length characters.
class MidStmt final : public StmtNode {
 public:
  MidStmt(ExprPtr text, ExprPtr start, ExprPtr length, ExprPtr replacement, int line)
      : StmtNode(line),
        text_(std::move(text)),
        start_(std::move(start)),
        length_(std::move(length)),
        replacement_(std::move(replacement)) {}
  int exec(Frame& f) override;

 private:
  ExprPtr text_, start_, length_, replacement_;
};

// GoSub label: goes to the label and keeps the statement after it for Return.
class GoSubStmt final : public StmtNode {
 public:
  explicit GoSubStmt(int line) : StmtNode(line) {}
  int exec(Frame& f) override;
  int target = kLeave;
};

// Return: back to the statement after the latest GoSub ("Return without GoSub", 3, when none).
class ReturnStmt final : public StmtNode {
 public:
  explicit ReturnStmt(int line) : StmtNode(line) {}
  int exec(Frame& f) override;
};

// Stop: pauses the program as a pause request does, and tells the host where.
class StopStmt final : public StmtNode {
 public:
  explicit StopStmt(int line) : StmtNode(line) {}
  int exec(Frame& f) override;
};

class LeaveStmt final : public StmtNode {
 public:
  explicit LeaveStmt(int line) : StmtNode(line) {}
  int exec(Frame&) override { return kLeave; }
};

class EndStmt final : public StmtNode {
 public:
  explicit EndStmt(int line) : StmtNode(line) {}
  int exec(Frame&) override;
};

class OnErrorStmt final : public StmtNode {
 public:
  enum class Mode : uint8_t { GoTo, Disable, ClearHandler, ResumeNext };
  OnErrorStmt(Mode mode, int line) : StmtNode(line), mode_(mode) {}
  int exec(Frame& f) override;
  int target = kLeave;

 private:
  Mode mode_;
};

class ResumeStmt final : public StmtNode {
 public:
  enum class Mode : uint8_t { Retry, Next, Label };
  ResumeStmt(Mode mode, int line) : StmtNode(line), mode_(mode) {}
  int exec(Frame& f) override;
  int target = kLeave;

 private:
  Mode mode_;
};

struct BoundsExpr {
  ExprPtr lower;  // null: Option Base
  ExprPtr upper;
};

class ReDimStmt final : public StmtNode {
 public:
  ReDimStmt(ExprPtr target, std::vector<BoundsExpr> bounds, bool preserve,
            const DeclaredType* element, int optionBase, int line)
      : StmtNode(line),
        target_(std::move(target)),
        bounds_(std::move(bounds)),
        preserve_(preserve),
        element_(element),
        optionBase_(optionBase) {}
  int exec(Frame& f) override;

 private:
  ExprPtr target_;
  std::vector<BoundsExpr> bounds_;
  bool preserve_;
  const DeclaredType* element_;
  int optionBase_;
};

class EraseStmt final : public StmtNode {
 public:
  EraseStmt(ExprPtr target, int line) : StmtNode(line), target_(std::move(target)) {}
  int exec(Frame& f) override;

 private:
  ExprPtr target_;
};

// Err.Raise, Err.Clear and assignments to Err's properties.
class ErrRaiseStmt final : public StmtNode {
 public:
  ErrRaiseStmt(std::vector<ExprPtr> args, int line) : StmtNode(line), args_(std::move(args)) {}
  int exec(Frame& f) override;

 private:
  std::vector<ExprPtr> args_;  // number, source, description, helpFile, helpContext
};

class ErrClearStmt final : public StmtNode {
 public:
  explicit ErrClearStmt(int line) : StmtNode(line) {}
  int exec(Frame& f) override;
};

class ErrAssignStmt final : public StmtNode {
 public:
  ErrAssignStmt(ErrProperty property, ExprPtr value, int line)
      : StmtNode(line), property_(property), value_(std::move(value)) {}
  int exec(Frame& f) override;

 private:
  ErrProperty property_;
  ExprPtr value_;
};

// ---------------------------------------------------------------------------------------------
// Files and Debug.Print.

class OpenStmt final : public StmtNode {
 public:
  OpenStmt(ExprPtr path, FileMode mode, ExprPtr number, int line)
      : StmtNode(line), path_(std::move(path)), mode_(mode), number_(std::move(number)) {}
  int exec(Frame& f) override;

 private:
  ExprPtr path_;
  FileMode mode_;
  ExprPtr number_;
};

class CloseStmt final : public StmtNode {
 public:
  CloseStmt(std::vector<ExprPtr> numbers, int line)
      : StmtNode(line), numbers_(std::move(numbers)) {}
  int exec(Frame& f) override;

 private:
  std::vector<ExprPtr> numbers_;
};

struct PrintPart {
  ExprPtr expr;  // null for a bare separator
  char separator = 0;
};

// Print # and Debug.Print (number null): numbers with a sign place before and a blank after,
// "," moves to the next 14-column zone, ";" joins, a trailing separator keeps the line open.
class PrintStmt final : public StmtNode {
 public:
  PrintStmt(ExprPtr number, std::vector<PrintPart> parts, int line)
      : StmtNode(line), number_(std::move(number)), parts_(std::move(parts)) {}
  int exec(Frame& f) override;

 private:
  ExprPtr number_;
  std::vector<PrintPart> parts_;
};

class WriteStmt final : public StmtNode {
 public:
  WriteStmt(ExprPtr number, std::vector<ExprPtr> items, int line)
      : StmtNode(line), number_(std::move(number)), items_(std::move(items)) {}
  int exec(Frame& f) override;

 private:
  ExprPtr number_;
  std::vector<ExprPtr> items_;
};

class InputStmt final : public StmtNode {
 public:
  InputStmt(ExprPtr number, std::vector<ExprPtr> targets, bool wholeLine, int line)
      : StmtNode(line),
        number_(std::move(number)),
        targets_(std::move(targets)),
        wholeLine_(wholeLine) {}
  int exec(Frame& f) override;

 private:
  ExprPtr number_;
  std::vector<ExprPtr> targets_;
  bool wholeLine_;
};

// The text Print writes for a value.
std::string printText(const Value& v);

}  // namespace tavlo::basic
