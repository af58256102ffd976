// Expression nodes. Typed nodes (a Long variable, a Double sum, a comparison of Longs) answer
// through evalLong/evalDouble/evalCond without building values; nodes whose operands are
// Variants work on values with the rules of value_ops.h. The compiler picks the node.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basic/fixed_remainder.h"
#include "basic/interp.h"
#include "basic/program.h"
#include "basic/value_ops.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

// ---------------------------------------------------------------------------------------------
// Where a variable lives.

struct LocalAt {
  int index;
  Value& get(Frame& f) const { return f.slots[index]; }
};
struct RefAt {
  int index;
  Value& get(Frame& f) const { return *f.refs[index]; }
};
struct GlobalAt {
  Value* ptr;
  Value& get(Frame&) const { return *ptr; }
};

// Reads of a value in the representation of its kind.
template <Kind K>
inline int32_t longOf(const Value& v) {
  if constexpr (K == Kind::Long) {
    return v.rawLong();
  } else if constexpr (K == Kind::Integer) {
    return v.rawInteger();
  } else if constexpr (K == Kind::Byte) {
    return v.rawByte();
  } else if constexpr (K == Kind::Boolean) {
    return v.rawBool() ? -1 : 0;
  } else {
    return toLong(v);
  }
}
template <Kind K>
inline double doubleOf(const Value& v) {
  if constexpr (K == Kind::Double || K == Kind::Date) {
    return v.rawDouble();
  } else if constexpr (K == Kind::Single) {
    return v.rawSingle();
  } else if constexpr (K == Kind::Long) {
    return v.rawLong();
  } else if constexpr (K == Kind::Integer) {
    return v.rawInteger();
  } else {
    return toDouble(v);
  }
}
template <Kind K>
inline bool condOf(const Value& v) {
  if constexpr (K == Kind::Boolean) {
    return v.rawBool();
  } else if constexpr (K == Kind::Long) {
    return v.rawLong() != 0;
  } else if constexpr (K == Kind::Integer) {
    return v.rawInteger() != 0;
  } else {
    return conditionOf(v);
  }
}
template <Kind K>
inline Str strOf(const Value& v) {
  if constexpr (K == Kind::String) {
    return v.str();
  } else {
    return toStr(v);
  }
}

// Makes a value of a whole kind from a Long already in its range.
template <Kind K>
inline Value wholeValue(int32_t v) {
  if constexpr (K == Kind::Long) {
    return Value::longValue(v);
  } else if constexpr (K == Kind::Integer) {
    return Value::integer(static_cast<int16_t>(v));
  } else if constexpr (K == Kind::Byte) {
    return Value::byte(static_cast<uint8_t>(v));
  } else {
    return Value::boolean(v != 0);
  }
}
template <Kind K>
inline int32_t checkWhole(int64_t v) {
  if constexpr (K == Kind::Long) {
    return checkLong(v);
  } else if constexpr (K == Kind::Integer) {
    return checkInteger(v);
  } else {
    return checkByte(v);
  }
}
template <Kind K>
inline double checkFloat(double v) {
  if constexpr (K == Kind::Single) {
    return static_cast<double>(checkSingle(v));
  } else {
    if (!std::isfinite(v)) [[unlikely]]
      raiseError(ErrorNumber::Overflow);
    return v;
  }
}
template <Kind K>
inline Value floatValue(double v) {
  if constexpr (K == Kind::Single) {
    return Value::single(static_cast<float>(v));
  } else if constexpr (K == Kind::Date) {
    return Value::date(checkDate(v));
  } else {
    return Value::dbl(v);
  }
}

// ---------------------------------------------------------------------------------------------
// Leaves.

class ConstNode final : public ExprNode {
 public:
  ConstNode(Value v, DeclaredType t, int line);
  Value eval(Frame&) override { return value_; }
  int32_t evalLong(Frame&) override;
  double evalDouble(Frame&) override;
  bool evalCond(Frame&) override { return conditionOf(value_); }
  Str evalStr(Frame&) override { return toStr(value_); }
  void appendText(Frame& f, std::string& out) override;
  const Value& value() const { return value_; }

 private:
  Value value_;
  bool textReady_ = false;
  std::string text_;
  bool wholeReady_ = false, doubleReady_ = false;
  int32_t whole_ = 0;
  double number_ = 0;
};

template <class A, Kind K>
class VarNode final : public ExprNode {
 public:
  VarNode(DeclaredType t, int line, A a) : ExprNode(std::move(t), line), at(a) {}
  Value eval(Frame& f) override { return at.get(f); }
  Value* locate(Frame& f) override { return &at.get(f); }
  int32_t evalLong(Frame& f) override { return longOf<K>(at.get(f)); }
  double evalDouble(Frame& f) override { return doubleOf<K>(at.get(f)); }
  bool evalCond(Frame& f) override { return condOf<K>(at.get(f)); }
  Str evalStr(Frame& f) override { return strOf<K>(at.get(f)); }
  A at;
};

// An operand of a typed operator. A local variable, a parameter or a constant is read in
// place; anything else through its node. This keeps the tight arithmetic of loops free of
// virtual calls at the leaves.
class Operand {
 public:
  explicit Operand(ExprPtr node);
  [[gnu::always_inline]] int32_t evalLong(Frame& f) const {
    switch (mode_) {
      case Mode::LocalLong:
        return f.slots[index_].rawLong();
      case Mode::LocalInteger:
        return f.slots[index_].rawInteger();
      case Mode::RefLong:
        return f.refs[index_]->rawLong();
      case Mode::RefInteger:
        return f.refs[index_]->rawInteger();
      case Mode::Constant:
        return whole_;
      default:
        return node_->evalLong(f);
    }
  }
  [[gnu::always_inline]] double evalDouble(Frame& f) const {
    switch (mode_) {
      case Mode::LocalDouble:
        return f.slots[index_].rawDouble();
      case Mode::LocalLong:
        return f.slots[index_].rawLong();
      case Mode::LocalInteger:
        return f.slots[index_].rawInteger();
      case Mode::RefDouble:
        return f.refs[index_]->rawDouble();
      case Mode::RefLong:
        return f.refs[index_]->rawLong();
      case Mode::RefInteger:
        return f.refs[index_]->rawInteger();
      case Mode::Constant:
        return number_;
      default:
        return node_->evalDouble(f);
    }
  }
  ExprNode& node() const { return *node_; }
  // The node, for an operand read through it that a specialised node takes over.
  ExprPtr takeNode() { return std::move(node_); }
  bool hasNode() const { return node_ != nullptr; }
  // The slot of a Long local variable read in place; -1 for any other operand.
  int localLongIndex() const { return mode_ == Mode::LocalLong ? index_ : -1; }
  // True when the operand reads the local slot (or the parameter reference) of that index.
  bool readsLocal(int index) const {
    return (mode_ == Mode::LocalLong || mode_ == Mode::LocalInteger ||
            mode_ == Mode::LocalDouble) &&
           index_ == index;
  }
  bool readsRef(int index) const {
    return (mode_ == Mode::RefLong || mode_ == Mode::RefInteger || mode_ == Mode::RefDouble) &&
           index_ == index;
  }

 private:
  enum class Mode : uint8_t {
    Node,
    LocalLong,
    LocalInteger,
    LocalDouble,
    RefLong,
    RefInteger,
    RefDouble,
    Constant,
  };
  ExprPtr node_;
  Mode mode_ = Mode::Node;
  int index_ = 0;
  int32_t whole_ = 0;
  double number_ = 0;
};

// A Long local variable read in place: an operand of a node made for that shape, with no
// switch on how the operand is read.
struct LocalLongRead {
  int index;
  int32_t evalLong(Frame& f) const { return f.slots[index].rawLong(); }
  double evalDouble(Frame& f) const { return f.slots[index].rawLong(); }
};

// A node of a known final type as the operand of a node made for a shape: called directly
// (inlined), where an Operand would switch on its mode and then call through the vtable.
template <class N>
class NodeRead {
 public:
  using Node = N;
  explicit NodeRead(std::unique_ptr<N> node) : node_(std::move(node)) {}
  int32_t evalLong(Frame& f) const { return node_->N::evalLong(f); }
  double evalDouble(Frame& f) const { return node_->N::evalDouble(f); }

 private:
  std::unique_ptr<N> node_;
};

// True for a constant that reads as a Long and as a Double without error.
bool isNumericConstant(const ExprNode& node);

// The right operand of a typed operator: read in place like Operand, or, when it is a
// constant (the common "i + 1", "n < 2", "x * 0.5"), held as its number.
template <bool Constant>
class RightOperand : public Operand {
 public:
  using Operand::Operand;
};

template <>
class RightOperand<true> {
 public:
  explicit RightOperand(ExprPtr node);
  int32_t evalLong(Frame&) const { return whole_; }
  double evalDouble(Frame&) const { return number_; }
  ExprNode& node() const { return *node_; }
  // a Mod the whole number (not 0).
  int32_t remainderOf(int32_t a) const { return remainder_.of(a); }

 private:
  ExprPtr node_;
  int32_t whole_ = 0;
  double number_ = 0;
  FixedRemainder remainder_;
};

// A variable declared "As New": created on first use.
class AutoNewNode final : public ExprNode {
 public:
  AutoNewNode(ExprPtr var, std::string typeName);
  Value eval(Frame& f) override;
  Value* locate(Frame& f) override;

 private:
  ExprPtr var_;
  std::string typeName_;
};

// ---------------------------------------------------------------------------------------------
// Conversion to a declared kind.

class CoerceNode final : public ExprNode {
 public:
  CoerceNode(ExprPtr inner, DeclaredType target);
  Value eval(Frame& f) override;
  int32_t evalLong(Frame& f) override;
  double evalDouble(Frame& f) override;
  bool evalCond(Frame& f) override;
  Str evalStr(Frame& f) override;

 private:
  ExprPtr inner_;
  bool innerWhole_;
  bool innerFloat_;
};

// Converts a value to a declared type: numbers and text by the rules, objects checked against
// the class of a typed object variable, arrays against the element kind.
Value coerceValue(Value v, const DeclaredType& type);
// The conversion of an element of an array of the type (its array marks ignored).
Value coerceElement(Value v, const DeclaredType& type);
// coerceValue, then storeValue.
void storeTyped(Value& target, Value v, const DeclaredType& type);
// coerceElement, then storeValue: a store into an element of an array of the type.
void storeElement(Value& target, Value v, const DeclaredType& elementType);

// ---------------------------------------------------------------------------------------------
// Operators on typed operands.

template <BinOp Op, Kind R, bool RC = false>
class WholeArith final : public ExprNode {
 public:
  WholeArith(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  int32_t evalLong(Frame& f) override {
    const int64_t a = l_.evalLong(f);
    const int64_t b = r_.evalLong(f);
    if constexpr (Op == BinOp::Add) {
      return checkWhole<R>(a + b);
    } else if constexpr (Op == BinOp::Sub) {
      return checkWhole<R>(a - b);
    } else {
      return checkWhole<R>(a * b);
    }
  }
  Value eval(Frame& f) override { return wholeValue<R>(evalLong(f)); }
  double evalDouble(Frame& f) override { return evalLong(f); }
  bool evalCond(Frame& f) override { return evalLong(f) != 0; }

  Operand& left() { return l_; }
  RightOperand<RC>& right() { return r_; }

 private:
  Operand l_;
  RightOperand<RC> r_;
};

// L reads the left operand: an Operand, or a reader made for a shape (LocalLongRead, NodeRead).
template <BinOp Op, Kind R, bool RC = false, class L = Operand>
class FloatArith final : public ExprNode {
 public:
  FloatArith(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  FloatArith(L l, RightOperand<RC> r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  double evalDouble(Frame& f) override {
    const double a = l_.evalDouble(f);
    const double b = r_.evalDouble(f);
    if constexpr (Op == BinOp::Add) {
      return checkFloat<R>(a + b);
    } else if constexpr (Op == BinOp::Sub) {
      return checkFloat<R>(a - b);
    } else if constexpr (Op == BinOp::Mul) {
      return checkFloat<R>(a * b);
    } else {
      if (b == 0) [[unlikely]]
        raiseError(a == 0 ? ErrorNumber::Overflow : ErrorNumber::DivisionByZero);
      return checkFloat<R>(a / b);
    }
  }
  Value eval(Frame& f) override { return floatValue<R>(evalDouble(f)); }
  int32_t evalLong(Frame& f) override { return toInt32(evalDouble(f)); }
  bool evalCond(Frame& f) override { return evalDouble(f) != 0; }

  L& left() { return l_; }
  RightOperand<RC>& right() { return r_; }

 private:
  L l_;
  RightOperand<RC> r_;
};

// \ and Mod on operands rounded to whole numbers. L reads the left operand, as in FloatArith.
template <BinOp Op, Kind R, bool RC = false, class L = Operand>
class WholeDivMod final : public ExprNode {
 public:
  WholeDivMod(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  WholeDivMod(L l, RightOperand<RC> r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  int32_t evalLong(Frame& f) override {
    const int32_t a = l_.evalLong(f);
    const int32_t b = r_.evalLong(f);
    if (b == 0) [[unlikely]]
      raiseError(ErrorNumber::DivisionByZero);
    if (b == -1) [[unlikely]] {
      // The one quotient that leaves the 32-bit range.
      return checkWhole<R>(Op == BinOp::IntDiv ? -static_cast<int64_t>(a) : 0);
    }
    // Otherwise the result lies within the range of the operands.
    if constexpr (Op == BinOp::IntDiv) {
      return a / b;
    } else if constexpr (RC) {
      return r_.remainderOf(a);
    } else {
      return a % b;
    }
  }
  Value eval(Frame& f) override { return wholeValue<R>(evalLong(f)); }
  double evalDouble(Frame& f) override { return evalLong(f); }
  bool evalCond(Frame& f) override { return evalLong(f) != 0; }

 private:
  L l_;
  RightOperand<RC> r_;
};

// (a Long local) Mod a constant as the left operand of Double arithmetic.
using RemainderOfLocal = NodeRead<WholeDivMod<BinOp::Mod, Kind::Long, true, LocalLongRead>>;

class PowNode final : public ExprNode {
 public:
  PowNode(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{Kind::Double}, line), l_(std::move(l)), r_(std::move(r)) {}
  double evalDouble(Frame& f) override;
  Value eval(Frame& f) override { return Value::dbl(evalDouble(f)); }
  int32_t evalLong(Frame& f) override { return toInt32(evalDouble(f)); }

 private:
  ExprPtr l_, r_;
};

template <BinOp Op>
inline bool compareResult(int c) {
  if constexpr (Op == BinOp::Eq) {
    return c == 0;
  } else if constexpr (Op == BinOp::Ne) {
    return c != 0;
  } else if constexpr (Op == BinOp::Lt) {
    return c < 0;
  } else if constexpr (Op == BinOp::Gt) {
    return c > 0;
  } else if constexpr (Op == BinOp::Le) {
    return c <= 0;
  } else {
    return c >= 0;
  }
}

template <BinOp Op, bool Float, bool RC = false>
class NumericCompare final : public ExprNode {
 public:
  NumericCompare(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{Kind::Boolean}, line), l_(std::move(l)), r_(std::move(r)) {}
  bool evalCond(Frame& f) override {
    if constexpr (Float) {
      const double a = l_.evalDouble(f);
      const double b = r_.evalDouble(f);
      return compareResult<Op>(a < b ? -1 : a > b ? 1 : 0);
    } else {
      const int32_t a = l_.evalLong(f);
      const int32_t b = r_.evalLong(f);
      return compareResult<Op>(a < b ? -1 : a > b ? 1 : 0);
    }
  }
  Value eval(Frame& f) override { return Value::boolean(evalCond(f)); }
  int32_t evalLong(Frame& f) override { return evalCond(f) ? -1 : 0; }
  double evalDouble(Frame& f) override { return evalCond(f) ? -1 : 0; }
  // The operands, for a branch that compares them itself.
  Operand& left() { return l_; }
  RightOperand<RC>& right() { return r_; }

 private:
  Operand l_;
  RightOperand<RC> r_;
};

template <BinOp Op>
class TextCompare final : public ExprNode {
 public:
  TextCompare(ExprPtr l, ExprPtr r, CompareMode mode, int line)
      : ExprNode(DeclaredType{Kind::Boolean}, line),
        l_(std::move(l)),
        r_(std::move(r)),
        mode_(mode) {}
  bool evalCond(Frame& f) override {
    const Str a = l_->evalStr(f);
    const Str b = r_->evalStr(f);
    return compareResult<Op>(compareText(a.view(), b.view(), mode_));
  }
  Value eval(Frame& f) override { return Value::boolean(evalCond(f)); }
  int32_t evalLong(Frame& f) override { return evalCond(f) ? -1 : 0; }
  double evalDouble(Frame& f) override { return evalCond(f) ? -1 : 0; }

 private:
  ExprPtr l_, r_;
  CompareMode mode_;
};

// And, Or, Xor, Eqv, Imp of two Booleans (both sides are always evaluated).
template <BinOp Op>
class BoolLogic final : public ExprNode {
 public:
  BoolLogic(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{Kind::Boolean}, line), l_(std::move(l)), r_(std::move(r)) {}
  bool evalCond(Frame& f) override {
    const bool a = l_->evalCond(f);
    const bool b = r_->evalCond(f);
    if constexpr (Op == BinOp::And) {
      return a && b;
    } else if constexpr (Op == BinOp::Or) {
      return a || b;
    } else if constexpr (Op == BinOp::Xor) {
      return a != b;
    } else if constexpr (Op == BinOp::Eqv) {
      return a == b;
    } else {
      return !a || b;
    }
  }
  Value eval(Frame& f) override { return Value::boolean(evalCond(f)); }
  int32_t evalLong(Frame& f) override { return evalCond(f) ? -1 : 0; }
  double evalDouble(Frame& f) override { return evalCond(f) ? -1 : 0; }

 private:
  ExprPtr l_, r_;
};

// Bitwise And, Or, Xor, Eqv, Imp of whole numbers.
template <BinOp Op, Kind R>
class WholeLogic final : public ExprNode {
 public:
  WholeLogic(ExprPtr l, ExprPtr r, int line)
      : ExprNode(DeclaredType{R}, line), l_(std::move(l)), r_(std::move(r)) {}
  int32_t evalLong(Frame& f) override {
    const int32_t a = l_.evalLong(f);
    const int32_t b = r_.evalLong(f);
    int32_t r;
    if constexpr (Op == BinOp::And) {
      r = a & b;
    } else if constexpr (Op == BinOp::Or) {
      r = a | b;
    } else if constexpr (Op == BinOp::Xor) {
      r = a ^ b;
    } else if constexpr (Op == BinOp::Eqv) {
      r = ~(a ^ b);
    } else {
      r = ~a | b;
    }
    if constexpr (R == Kind::Integer) {
      return static_cast<int16_t>(r);
    } else if constexpr (R == Kind::Byte) {
      return static_cast<uint8_t>(r);
    } else {
      return r;
    }
  }
  Value eval(Frame& f) override { return wholeValue<R>(evalLong(f)); }
  double evalDouble(Frame& f) override { return evalLong(f); }
  bool evalCond(Frame& f) override { return evalLong(f) != 0; }

 private:
  Operand l_, r_;
};

class BoolNot final : public ExprNode {
 public:
  BoolNot(ExprPtr e, int line) : ExprNode(DeclaredType{Kind::Boolean}, line), e_(std::move(e)) {}
  bool evalCond(Frame& f) override { return !e_->evalCond(f); }
  Value eval(Frame& f) override { return Value::boolean(evalCond(f)); }
  int32_t evalLong(Frame& f) override { return evalCond(f) ? -1 : 0; }
  double evalDouble(Frame& f) override { return evalCond(f) ? -1 : 0; }

 private:
  ExprPtr e_;
};

template <Kind R>
class WholeNot final : public ExprNode {
 public:
  WholeNot(ExprPtr e, int line) : ExprNode(DeclaredType{R}, line), e_(std::move(e)) {}
  int32_t evalLong(Frame& f) override {
    const int32_t r = ~e_->evalLong(f);
    if constexpr (R == Kind::Integer) {
      return static_cast<int16_t>(r);
    } else if constexpr (R == Kind::Byte) {
      return static_cast<uint8_t>(r);
    } else {
      return r;
    }
  }
  Value eval(Frame& f) override { return wholeValue<R>(evalLong(f)); }
  double evalDouble(Frame& f) override { return evalLong(f); }
  bool evalCond(Frame& f) override { return evalLong(f) != 0; }

 private:
  ExprPtr e_;
};

template <Kind R>
class WholeNegate final : public ExprNode {
 public:
  WholeNegate(ExprPtr e, int line) : ExprNode(DeclaredType{R}, line), e_(std::move(e)) {}
  int32_t evalLong(Frame& f) override {
    return checkWhole<R>(-static_cast<int64_t>(e_->evalLong(f)));
  }
  Value eval(Frame& f) override { return wholeValue<R>(evalLong(f)); }
  double evalDouble(Frame& f) override { return evalLong(f); }
  bool evalCond(Frame& f) override { return evalLong(f) != 0; }

 private:
  ExprPtr e_;
};

template <Kind R>
class FloatNegate final : public ExprNode {
 public:
  FloatNegate(ExprPtr e, int line) : ExprNode(DeclaredType{R}, line), e_(std::move(e)) {}
  double evalDouble(Frame& f) override { return -e_->evalDouble(f); }
  Value eval(Frame& f) override { return floatValue<R>(evalDouble(f)); }
  int32_t evalLong(Frame& f) override { return toInt32(evalDouble(f)); }
  bool evalCond(Frame& f) override { return evalDouble(f) != 0; }

 private:
  ExprPtr e_;
};

// Operators on values whose kinds are known only at run time.
class DynBinary final : public ExprNode {
 public:
  DynBinary(BinOp op, ExprPtr l, ExprPtr r, CompareMode mode, DeclaredType result, int line)
      : ExprNode(std::move(result), line),
        op_(op),
        mode_(mode),
        l_(std::move(l)),
        r_(std::move(r)) {}
  Value eval(Frame& f) override;
  BinOp op() const { return op_; }
  CompareMode mode() const { return mode_; }

 private:
  BinOp op_;
  CompareMode mode_;
  ExprPtr l_, r_;
};

// A comparison whose operands are not both typed numbers or texts (see compareTyped).
class CompareNode final : public ExprNode {
 public:
  CompareNode(BinOp op, ExprPtr l, ExprPtr r, CompareMode mode, int line)
      : ExprNode(DeclaredType(Kind::Variant), line),
        op_(op),
        mode_(mode),
        lKind_(l->type.isArray ? Kind::Array : l->type.kind),
        rKind_(r->type.isArray ? Kind::Array : r->type.kind),
        l_(std::move(l)),
        r_(std::move(r)) {}
  Value eval(Frame& f) override {
    const Value a = l_->eval(f);
    const Value b = r_->eval(f);
    return compareTyped(op_, a, lKind_, b, rKind_, mode_);
  }

 private:
  BinOp op_;
  CompareMode mode_;
  Kind lKind_, rKind_;
  ExprPtr l_, r_;
};

class DynUnary final : public ExprNode {
 public:
  DynUnary(bool isNot, ExprPtr e, int line)
      : ExprNode(DeclaredType{Kind::Variant}, line), isNot_(isNot), e_(std::move(e)) {}
  Value eval(Frame& f) override {
    return isNot_ ? notValue(e_->eval(f)) : negateValue(e_->eval(f));
  }

 private:
  bool isNot_;
  ExprPtr e_;
};

// a & b & c ...: one text built from every part. Null parts count as "", and a result made
// only of Null parts is Null.
class ConcatNode final : public ExprNode {
 public:
  ConcatNode(std::vector<ExprPtr> parts, bool resultVariant, int line);
  Value eval(Frame& f) override;
  Str evalStr(Frame& f) override;
  void appendText(Frame& f, std::string& out) override;
  // Appends the texts of the parts from the first one on (the tail of s = s & ...).
  void appendParts(Frame& f, size_t first, std::string& out);
  const std::vector<ExprPtr>& parts() const { return parts_; }

 private:
  std::vector<ExprPtr> parts_;
};

// CStr of a typed number: the text without building a value first.
class NumberTextNode final : public ExprNode {
 public:
  NumberTextNode(ExprPtr number, int line);
  Value eval(Frame& f) override { return Value::string(evalStr(f)); }
  Str evalStr(Frame& f) override;
  void appendText(Frame& f, std::string& out) override;

 private:
  bool whole_;
  Operand number_;
};

class TypeOfNode final : public ExprNode {
 public:
  TypeOfNode(ExprPtr e, std::string typeName, int line)
      : ExprNode(DeclaredType{Kind::Boolean}, line),
        e_(std::move(e)),
        typeName_(std::move(typeName)) {}
  Value eval(Frame& f) override { return Value::boolean(evalCond(f)); }
  bool evalCond(Frame& f) override;

 private:
  ExprPtr e_;
  std::string typeName_;
};

// ---------------------------------------------------------------------------------------------
// Elements and fields.

// Keeps an array (locked against ReDim) or a record alive while an element or field of it is
// passed by reference.
struct RefPin {
  Value held;
  bool locked = false;
  // The element type of the array holding the storage, when the storage is an element: the
  // type a value written back must take.
  const DeclaredType* element = nullptr;
  RefPin() = default;
  RefPin(const RefPin&) = delete;
  RefPin& operator=(const RefPin&) = delete;
  ~RefPin() { release(); }
  void release();
};

// An element of an array: a(i), a(i, j). The indices are evaluated before the array is read,
// so a function in an index that changes the array cannot leave a dangling element.
class ElementNode final : public ExprNode {
 public:
  ElementNode(ExprPtr array, std::vector<ExprPtr> indices, DeclaredType elementType, int line);
  Value eval(Frame& f) override;
  Value* locate(Frame& f) override;
  Value* locateForRef(Frame& f, RefPin& pin) override;
  int32_t evalLong(Frame& f) override;
  double evalDouble(Frame& f) override;

 private:
  Value* find(Frame& f, Value& holder);
  ExprPtr array_;
  std::vector<ExprPtr> indices_;
  Kind elementKind_;
};

// a(i) of a one-dimensional array variable of a known element kind. The index is an Operand,
// or a LocalLongRead for the common subscript that is a Long local variable.
template <class A, Kind K, class I = Operand>
class Element1Node final : public ExprNode {
 public:
  Element1Node(A a, I index, DeclaredType elementType, int line)
      : ExprNode(std::move(elementType), line), at(a), index_(std::move(index)) {}
  [[gnu::always_inline]] Value& element(Frame& f) {
    const int32_t i = index_.evalLong(f);
    Value& arr = at.get(f);
    if (arr.kind() != Kind::Array) [[unlikely]]
      raiseError(ErrorNumber::TypeMismatch);
    return arr.rawArray()->at1(i);
  }
  Value eval(Frame& f) override { return element(f); }
  Value* locate(Frame& f) override { return &element(f); }
  int32_t evalLong(Frame& f) override { return longOf<K>(element(f)); }
  double evalDouble(Frame& f) override { return doubleOf<K>(element(f)); }
  bool evalCond(Frame& f) override { return condOf<K>(element(f)); }
  Str evalStr(Frame& f) override { return strOf<K>(element(f)); }
  Value* locateForRef(Frame& f, RefPin& pin) override {
    Value* e = &element(f);
    pin.held = at.get(f);
    pin.held.rawArray()->locks++;
    pin.locked = true;
    pin.element = pin.held.rawArray()->element;
    return e;
  }
  A at;

 private:
  I index_;
};

// A Long element of a one-dimensional array with a Long local subscript, read in place: the
// left operand of a comparison made for that shape (a(i) < pivot).
template <class A>
class ElementLongRead {
 public:
  using Node = Element1Node<A, Kind::Long, LocalLongRead>;
  explicit ElementLongRead(std::unique_ptr<Node> node) : node_(std::move(node)) {}
  int32_t evalLong(Frame& f) const { return node_->element(f).rawLong(); }
  double evalDouble(Frame& f) const { return node_->element(f).rawLong(); }

 private:
  std::unique_ptr<Node> node_;
};

// A field of a record whose type is known: r.x.
class FieldNode final : public ExprNode {
 public:
  FieldNode(ExprPtr record, int index, DeclaredType fieldType, int line)
      : ExprNode(std::move(fieldType), line), record_(std::move(record)), index_(index) {}
  Value eval(Frame& f) override;
  Value* locate(Frame& f) override;
  Value* locateForRef(Frame& f, RefPin& pin) override;

 private:
  ExprPtr record_;
  int index_;
};

// ---------------------------------------------------------------------------------------------
// Calls.

enum class CollectionMember : uint8_t;

// An argument of a late-bound call: its value, and the storage to write a ByRef result back to.
struct LateArg {
  ExprPtr expr;  // null: omitted
  std::string name;
};

// obj.member [args]: a late-bound member of an object, or a field of a record held in a
// Variant, or a member of the object in a With block.
class MemberCallNode final : public ExprNode {
 public:
  MemberCallNode(ExprPtr object, std::string member, std::vector<LateArg> args, MemberKind kind,
                 int line);
  Value eval(Frame& f) override;
  Value* locate(Frame& f) override;
  // Assigns through the member (Let or Set), with the arguments before the value.
  void assign(Frame& f, Value value, bool isSet) override;

 private:
  Value call(Frame& f, const Value& object, MemberKind kind, Value* assigned);
  ExprPtr object_;
  std::string member_;
  std::vector<LateArg> args_;
  MemberKind kind_;
  // The member of a program's Collection the name reaches, for the direct call.
  CollectionMember collectionMember_;
  MemberCache cache_;
};

struct IndexList;

// x(args) where x holds an array or an object only at run time: an element, or the object's
// default member.
class IndexNode final : public ExprNode {
 public:
  IndexNode(ExprPtr target, std::vector<LateArg> args, int line);
  Value eval(Frame& f) override;
  Value* locate(Frame& f) override;
  Value* locateForRef(Frame& f, RefPin& pin) override;
  void assign(Frame& f, Value value, bool isSet) override;
  // The element and the element type of its array, neither held nor locked: only for callers
  // whose subscripts and later steps call nothing that could change the arrays. Null when the
  // target holds no array.
  Value* elementInPlace(Frame& f, const DeclaredType*& elementType);

 private:
  Value defaultMember(Frame& f, Value target);
  // The element, when the target holds an array (null otherwise); each subscript runs once.
  Value* element(Frame& f, bool forStorage);
  void subscripts(Frame& f, IndexList& idx);
  ExprPtr target_;
  std::vector<LateArg> args_;
  ExprNode* single_ = nullptr;       // the only subscript, when there is one positional argument
  IndexNode* innerIndex_ = nullptr;  // the target, when it is itself x(args)
  MemberCache cache_;
};

// A dotted chain that starts at a registered name: the longest registered name is looked up
// when the registrations change, and the rest of the chain is read member by member.
class RegisteredNode final : public ExprNode {
 public:
  RegisteredNode(std::vector<std::string> names, std::vector<LateArg> args, bool hasArgs,
                 MemberKind kind, int line);
  Value eval(Frame& f) override;
  void assign(Frame& f, Value value, bool isSet) override;
  const std::vector<std::string>& names() const { return names_; }

 private:
  // The object of the registered prefix and how many names it covers.
  std::pair<std::shared_ptr<Dispatch>, size_t> resolve(Frame& f);
  Value walk(Frame& f, std::shared_ptr<Dispatch> object, size_t from, MemberKind lastKind);
  std::vector<std::string> names_;
  std::vector<LateArg> args_;
  bool hasArgs_;
  MemberKind kind_;
  uint64_t generation_ = 0;
  std::shared_ptr<Dispatch> cached_;
  size_t covered_ = 0;
  std::vector<MemberCache> caches_;
};

class NewNode final : public ExprNode {
 public:
  NewNode(std::string typeName, int line)
      : ExprNode(DeclaredType{Kind::Object}, line), typeName_(std::move(typeName)) {}
  Value eval(Frame& f) override;

 private:
  std::string typeName_;
};

// A call of a procedure of the program.
struct ArgPlan {
  enum class Mode : uint8_t {
    Reference,  // the argument's own storage (ByRef, same type)
    CopyBack,   // a variable of another type: passed converted, written back after the call
    Value,      // an expression, or ByVal
    Omitted,    // the parameter's default
  };
  Mode mode = Mode::Value;
  ExprPtr expr;
  // The kind of the parameter, for binding a Long or Double without a value in between.
  Kind kind = Kind::Variant;
};

// The arguments a ParamArray parameter takes: a Variant array counted from 0 (omitted ones are
// Missing).
class ParamArrayNode final : public ExprNode {
 public:
  ParamArrayNode(std::vector<ExprPtr> items, int line);
  Value eval(Frame& f) override;

 private:
  std::vector<ExprPtr> items_;
};

class UserCallNode final : public ExprNode {
 public:
  UserCallNode(const Procedure* proc, std::vector<ArgPlan> args, DeclaredType result, int line);
  Value eval(Frame& f) override;
  int32_t evalLong(Frame& f) override;
  double evalDouble(Frame& f) override;

 private:
  const Procedure* proc_;
  std::vector<ArgPlan> args_;
  bool numbersOnly_ = false;  // every argument a Long or Double value (invokeWithNumbers)
};

// Runs a procedure with its arguments bound from the caller's frame; the function result as
// a value, a Long or a Double.
template <class R>
R invokeProcedure(const Procedure& proc, Frame& caller, std::vector<ArgPlan>& args);

// A built-in function: its arguments are evaluated in order and handed over as values (a null
// entry for an omitted argument is Value::missing()).
using BuiltinFn = Value (*)(Frame& f, std::span<Value> args);

class BuiltinNode final : public ExprNode {
 public:
  BuiltinNode(BuiltinFn fn, std::vector<ExprPtr> args, DeclaredType result, int line)
      : ExprNode(std::move(result), line), fn_(fn), args_(std::move(args)) {}
  Value eval(Frame& f) override;

 private:
  BuiltinFn fn_;
  std::vector<ExprPtr> args_;
};

// Err.Number and the other properties of the Err object.
enum class ErrProperty : uint8_t { Number, Description, Source, HelpFile, HelpContext };

class ErrPropertyNode final : public ExprNode {
 public:
  ErrPropertyNode(ErrProperty p, int line);
  Value eval(Frame& f) override;
  ErrProperty property() const { return property_; }

 private:
  ErrProperty property_;
};

}  // namespace tavlo::basic
