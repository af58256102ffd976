// Expression nodes that are not templates: conversions, text, elements, fields and calls.
#include "basic/expr_nodes.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <new>

#include "basic/boundary.h"
#include "basic/collection_calls.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

// Sorts the node into a mode once, when the tree is built, by its concrete type: a constant, or a
// local or ByRef variable of kind Long, Integer or Double. Nodes of other types keep the default
// mode and are evaluated through node_.
Operand::Operand(ExprPtr node) : node_(std::move(node)) {
  ExprNode* n = node_.get();
  if (auto* c = dynamic_cast<ConstNode*>(n)) {
    try {
      // A frame of null pointers is enough here because ConstNode's evalLong and evalDouble do not
      // look at their frame.
      Frame none{nullptr, nullptr, nullptr, nullptr};
      whole_ = c->evalLong(none);
      number_ = c->evalDouble(none);
      // Set last, after both conversions succeeded. A text constant such as "abc" throws above and
      // so keeps the default mode.
      mode_ = Mode::Constant;
    } catch (const AutomationError&) {
      // Converting the constant fails: let the node raise the error when it runs.
    }
  } else if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Long>*>(n)) {
    mode_ = Mode::LocalLong;
    index_ = v->at.index;
  } else if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Integer>*>(n)) {
    mode_ = Mode::LocalInteger;
    index_ = v->at.index;
  } else if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Double>*>(n)) {
    mode_ = Mode::LocalDouble;
    index_ = v->at.index;
  } else if (auto* v = dynamic_cast<VarNode<RefAt, Kind::Long>*>(n)) {
    mode_ = Mode::RefLong;
    index_ = v->at.index;
  } else if (auto* v = dynamic_cast<VarNode<RefAt, Kind::Integer>*>(n)) {
    mode_ = Mode::RefInteger;
    index_ = v->at.index;
  } else if (auto* v = dynamic_cast<VarNode<RefAt, Kind::Double>*>(n)) {
    mode_ = Mode::RefDouble;
    index_ = v->at.index;
  }
}

// True when the constant converts to both a Long and a Double. 3000000000 is a fine Double but
// exceeds a 32-bit Long, so it gives false. RightOperand<true> depends on this test having passed.
bool isNumericConstant(const ExprNode& node) {
  const auto* c = dynamic_cast<const ConstNode*>(&node);
  if (!c) return false;
  try {
    toLong(c->value());
    toDouble(c->value());
    return true;
  } catch (const AutomationError&) {
    return false;
  }
}

// Takes a node for which isNumericConstant() is true: the cast is unchecked and the conversions
// are not caught. Both forms of the constant are kept, so evaluating the operand need not convert
// again.
RightOperand<true>::RightOperand(ExprPtr node) : node_(std::move(node)) {
  whole_ = toLong(static_cast<ConstNode&>(*node_).value());
  number_ = toDouble(static_cast<ConstNode&>(*node_).value());
  // A zero divisor gets no prepared remainder, so code that uses remainder_ must deal with whole_
  // == 0 first.
  if (whole_ != 0) remainder_ = FixedRemainder(whole_);
}

// Adds this value's text to the end of a buffer the caller owns, which lets a chain of
// concatenations build one string without a temporary for each part. Strings and whole numbers
// take short ways; other kinds go through eval().
void ExprNode::appendText(Frame& f, std::string& out) {
  if (type.kind == Kind::String && !type.isArray) {
    out.append(evalStr(f).view());
    return;
  }
  if (!type.isArray &&
      (type.kind == Kind::Long || type.kind == Kind::Integer || type.kind == Kind::Byte)) {
    // Whole numbers are written straight into the text.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, evalLong(f));
    out.append(digits, end);
    return;
  }
  const Value v = eval(f);
  if (v.kind() == Kind::String) {
    out.append(v.strView());
  } else if (v.kind() != Kind::Null) {
    out.append(toText(v));
  }
}

// The general assignment for nodes that have storage: find the slot, convert to this node's
// declared type, store. Nodes without storage return null from locate() and end in an error. The
// Let or Set flag makes no difference here.
void ExprNode::assign(Frame& f, Value value, bool) {
  Value* storage = locate(f);
  if (!storage) raiseError(ErrorNumber::ObjectRequired);
  storeTyped(*storage, std::move(value), type);
}

// ---------------------------------------------------------------------------------------------
// Leaves and conversions.

ConstNode::ConstNode(Value v, DeclaredType t, int line)
    : ExprNode(std::move(t), line), value_(std::move(v)) {
  // Both number forms are computed in advance where possible. A conversion that fails leaves its
  // flag false and is tried again by evalLong() or evalDouble(), so the error appears when the
  // program uses the constant and not while the tree is built.
  constant = true;
  try {
    whole_ = toLong(value_);
    wholeReady_ = true;
  } catch (const AutomationError&) {
  }
  try {
    number_ = toDouble(value_);
    doubleReady_ = true;
  } catch (const AutomationError&) {
  }
}

void ConstNode::appendText(Frame& f, std::string& out) {
  // The text is built on first use and kept in the node. textReady_ is set after the base class
  // has filled text_, so a conversion that throws is not remembered as done.
  if (!textReady_) {
    if (value_.kind() == Kind::Null) {
      textReady_ = true;
    } else {
      ExprNode::appendText(f, text_);
      textReady_ = true;
    }
  }
  out.append(text_);
}

int32_t ConstNode::evalLong(Frame&) {
  return wholeReady_ ? whole_ : toLong(value_);
}

double ConstNode::evalDouble(Frame&) {
  return doubleReady_ ? number_ : toDouble(value_);
}

// The base class reads var's type and line before var_ takes the pointer over. Bases are
// initialised ahead of members, so the order holds.
AutoNewNode::AutoNewNode(ExprPtr var, std::string typeName)
    : ExprNode(var->type, var->line), var_(std::move(var)), typeName_(std::move(typeName)) {}

Value* AutoNewNode::locate(Frame& f) {
  Value* slot = var_->locate(f);
  // The object is made at the first access that finds Nothing. A program that sets the variable to
  // Nothing and uses it again therefore gets a new object, and a test for Nothing through this
  // node creates one too.
  if (slot && slot->isNothing()) *slot = Value::object(f.in->createObject(typeName_));
  return slot;
}

Value AutoNewNode::eval(Frame& f) {
  return *locate(f);
}

// Arrays are checked, not converted: an Integer array given to a Long array target is a type
// mismatch even though each number would fit. A Variant array target accepts an array of whatever
// element kind.
Value coerceValue(Value v, const DeclaredType& type) {
  if (type.isArray) {
    if (v.kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
    const DeclaredType& element = *v.rawArray()->element;
    if (type.kind != Kind::Variant &&
        (element.kind != type.kind || element.record != type.record)) {
      raiseError(ErrorNumber::TypeMismatch);
    }
    return v;
  }
  return coerceElement(std::move(v), type);
}

// Converts one value by the type's kind and ignores its isArray flag. That is why storeElement()
// can be given the declared type of an array field and still convert a single element.
Value coerceElement(Value v, const DeclaredType& type) {
  switch (type.kind) {
    case Kind::Variant:
      return v;
    case Kind::Record:
      if (v.kind() != Kind::Record || v.rawRecord()->type != type.record) {
        raiseError(ErrorNumber::TypeMismatch);
      }
      return v;
    case Kind::Object:
      if (v.kind() != Kind::Object) raiseError(ErrorNumber::TypeMismatch);
      // Nothing fits a variable of whatever class. Otherwise the class names must match without
      // regard to case; an empty className accepts objects of all classes.
      if (!type.className.empty() && !v.isNothing() &&
          !equalsNoCase(v.objectRef()->classInfo().name(), type.className)) {
        raiseError(ErrorNumber::TypeMismatch);
      }
      return v;
    case Kind::String:
      // A fixed-length string is fitted even when the value is a string already, because its
      // length may differ from the declared one.
      if (type.fixedLength > 0) {
        return Value::string(
            fitToLength(v.kind() == Kind::String ? v.str() : toStr(v), type.fixedLength));
      }
      if (v.kind() == Kind::String) return v;
      return convertTo(v, Kind::String);
    default:
      if (v.kind() == type.kind) return v;
      return convertTo(v, type.kind);
  }
}

void storeTyped(Value& target, Value v, const DeclaredType& type) {
  storeValue(target, coerceValue(std::move(v), type));
}

void storeElement(Value& target, Value v, const DeclaredType& elementType) {
  storeValue(target, coerceElement(std::move(v), elementType));
}

// The two flags are computed from inner_, not from the moved parameter, so inner_ has to be
// declared before them in the class. They let the typed evaluators skip building a Value when the
// inner node yields plain numbers.
CoerceNode::CoerceNode(ExprPtr inner, DeclaredType target)
    : ExprNode(std::move(target), inner->line),
      inner_(std::move(inner)),
      innerWhole_(!inner_->type.isArray && isWholeKind(inner_->type.kind)),
      innerFloat_(!inner_->type.isArray &&
                  (inner_->type.kind == Kind::Single || inner_->type.kind == Kind::Double)) {}

// Goes through the typed evaluator of the target kind, so the range checks live in one place. The
// narrowing casts for Integer, Byte and Single lose no range because evalLong() or evalDouble()
// has checked it already.
Value CoerceNode::eval(Frame& f) {
  if (type.isArray) return coerceValue(inner_->eval(f), type);
  switch (type.kind) {
    case Kind::Long:
      return Value::longValue(evalLong(f));
    case Kind::Integer:
      return Value::integer(static_cast<int16_t>(evalLong(f)));
    case Kind::Byte:
      return Value::byte(static_cast<uint8_t>(evalLong(f)));
    case Kind::Boolean:
      return Value::boolean(evalCond(f));
    case Kind::Double:
      return Value::dbl(evalDouble(f));
    case Kind::Single:
      return Value::single(static_cast<float>(evalDouble(f)));
    case Kind::Date:
      return Value::date(evalDouble(f));
    case Kind::String:
      return Value::string(evalStr(f));
    default:
      return coerceValue(inner_->eval(f), type);
  }
}

int32_t CoerceNode::evalLong(Frame& f) {
  switch (type.kind) {
    case Kind::Long:
      return inner_->evalLong(f);
    case Kind::Integer:
      // Fractional sources are converted straight to 16 bits and whole ones just range-checked: an
      // inner Long of 40000 fails in checkInteger, as an Integer ends at 32767.
      if (innerFloat_) return toInt16(inner_->evalDouble(f));
      if (innerWhole_) return checkInteger(inner_->evalLong(f));
      return toInteger(inner_->eval(f));
    case Kind::Byte:
      if (innerWhole_) return checkByte(inner_->evalLong(f));
      return toByte(inner_->eval(f));
    case Kind::Boolean:
      // True counts as -1 in number contexts, so CoerceNode gives -1 for a Long and -1.0 for a
      // Double made from a true Boolean.
      return evalCond(f) ? -1 : 0;
    case Kind::Single:
    case Kind::Double:
    case Kind::Date:
      // The value is first converted to the target kind and then to a Long, so a Single or Date
      // that is out of its own range fails even when the caller wants a whole number.
      return toInt32(evalDouble(f));
    default:
      return toLong(eval(f));
  }
}

double CoerceNode::evalDouble(Frame& f) {
  switch (type.kind) {
    case Kind::Double:
      return inner_->evalDouble(f);
    case Kind::Single:
      // The check narrows to Single and the result is widened again, so a Double such as 0.1 comes
      // back with Single precision, as if it had been stored in a Single variable.
      return static_cast<double>(checkSingle(inner_->evalDouble(f)));
    case Kind::Date:
      if (innerWhole_ || innerFloat_) return checkDate(inner_->evalDouble(f));
      return toDate(inner_->eval(f));
    case Kind::Long:
    case Kind::Integer:
    case Kind::Byte:
    case Kind::Boolean:
      return evalLong(f);
    default:
      return toDouble(eval(f));
  }
}

bool CoerceNode::evalCond(Frame& f) {
  if (type.kind == Kind::Boolean) {
    // Numbers become a Boolean by comparison with zero, without first being turned into a Value.
    // Kinds that are not numeric go through toBoolean, which may raise.
    if (innerWhole_) return inner_->evalLong(f) != 0;
    if (innerFloat_) return inner_->evalDouble(f) != 0;
    return toBoolean(inner_->eval(f));
  }
  return conditionOf(eval(f));
}

Str CoerceNode::evalStr(Frame& f) {
  if (type.kind == Kind::String) {
    if (type.fixedLength > 0) return fitToLength(inner_->evalStr(f), type.fixedLength);
    return inner_->evalStr(f);
  }
  return toStr(eval(f));
}

// ---------------------------------------------------------------------------------------------
// Operators.

double PowNode::evalDouble(Frame& f) {
  const double x = l_->evalDouble(f);
  const double y = r_->evalDouble(f);
  // Tested before pow(), which would return infinity for 0 ^ -1 and so be reported as an overflow
  // below.
  if (x == 0 && y < 0) raiseError(ErrorNumber::DivisionByZero);
  const double r = std::pow(x, y);
  // pow() gives NaN for a negative base with a fractional exponent, such as (-8) ^ 0.5. A result
  // too large for a Double, such as 10 ^ 400, is infinite and becomes an overflow.
  if (std::isnan(r)) raiseError(ErrorNumber::InvalidProcedureCall);
  if (!std::isfinite(r)) raiseError(ErrorNumber::Overflow);
  return r;
}

Value DynBinary::eval(Frame& f) {
  // The operands are evaluated in separate statements to fix the order left, then right. Inside
  // one call's argument list C++ would leave that order open, and both may call procedures with
  // side effects.
  Value a = l_->eval(f);
  Value b = r_->eval(f);
  Value whole;
  // The short way for whole numbers reports whether it applied. When it returns false the general
  // operator works on the same two values, so nothing is evaluated twice.
  if (wholeVariantArithmetic(op_, a, b, whole)) return whole;
  return binaryOp(op_, a, b, mode_);
}

ConcatNode::ConcatNode(std::vector<ExprPtr> parts, bool resultVariant, int line)
    : ExprNode(DeclaredType{resultVariant ? Kind::Variant : Kind::String}, line),
      parts_(std::move(parts)) {}

void ConcatNode::appendParts(Frame& f, size_t first, std::string& out) {
  for (size_t i = first; i < parts_.size(); ++i) {
    parts_[i]->appendText(f, out);
    // The size is checked after each part and counts what the buffer held before, so a nested
    // concatenation that shares the buffer is measured by the whole text built so far.
    checkStringSize(out.size());
  }
}

void ConcatNode::appendText(Frame& f, std::string& out) {
  appendParts(f, 0, out);
}

// Used when a text result is certain: a Null part adds nothing, and if the parts are all Null the
// result is an empty string, not Null.
Str ConcatNode::evalStr(Frame& f) {
  std::string out;
  appendParts(f, 0, out);
  return Str(std::move(out));
}

Value ConcatNode::eval(Frame& f) {
  if (type.kind == Kind::String) return Value::string(evalStr(f));
  std::string out;
  // A Variant result stays Null only if no part had a value: Null & Null gives Null, while "a" &
  // Null gives "a". The parts are taken as Values here because appendText() would hide which of
  // them were Null.
  bool allNull = true;
  for (const ExprPtr& p : parts_) {
    Value v = p->eval(f);
    if (v.kind() == Kind::Null) continue;
    allNull = false;
    const Str part = toStr(v);
    // Checked before the append, so a part that would pass the limit is refused without growing
    // the buffer.
    checkStringSize(out.size() + part.size());
    out.append(part.view());
  }
  if (allNull) return Value::null();
  return Value::text(out);
}

// whole_ reads number before number_ takes the pointer, which is right only while the class
// declares whole_ ahead of number_.
NumberTextNode::NumberTextNode(ExprPtr number, int line)
    : ExprNode(DeclaredType(Kind::String), line),
      whole_(isWholeKind(number->kind()) && number->kind() != Kind::Boolean),
      number_(std::move(number)) {}

void NumberTextNode::appendText(Frame& f, std::string& out) {
  if (whole_) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number_.evalLong(f));
    out.append(digits, end);
  } else {
    out.append(doubleToText(number_.evalDouble(f)));
  }
}

Str NumberTextNode::evalStr(Frame& f) {
  std::string out;
  appendText(f, out);
  return Str(std::move(out));
}

// Nothing is of no type, so the test gives false even for "Object". A value that is no object at
// all raises an error instead of giving false.
bool TypeOfNode::evalCond(Frame& f) {
  const Value v = e_->eval(f);
  if (v.kind() != Kind::Object) raiseError(ErrorNumber::ObjectRequired);
  if (v.isNothing()) return false;
  return equalsNoCase(typeName_, "Object") ||
         equalsNoCase(v.objectRef()->classInfo().name(), typeName_);
}

// ---------------------------------------------------------------------------------------------
// Elements and fields.

void RefPin::release() {
  // The lock is given back while held still keeps the array alive; clearing held first could free
  // the array whose counter is changed here. Clearing locked makes a second call harmless.
  if (locked && held.kind() == Kind::Array && held.rawArray()) held.rawArray()->locks--;
  locked = false;
  held = Value();
}

ElementNode::ElementNode(ExprPtr array, std::vector<ExprPtr> indices, DeclaredType elementType,
                         int line)
    : ExprNode(std::move(elementType), line),
      array_(std::move(array)),
      indices_(std::move(indices)),
      elementKind_(type.kind) {}

// Indices of an element access, evaluated in order.
struct IndexList {
  int32_t inlineValues[8];
  std::unique_ptr<int32_t[]> heap;
  // Points into the object itself for up to eight indices and to the heap beyond that. An
  // IndexList must therefore stay where it was built and be passed by reference.
  int32_t* data = inlineValues;
  size_t count = 0;
  void reserve(size_t n) {
    count = n;
    if (n > 8) {
      heap = std::make_unique<int32_t[]>(n);
      data = heap.get();
    }
  }
  void fill(Frame& f, const std::vector<ExprPtr>& exprs) {
    reserve(exprs.size());
    for (size_t i = 0; i < count; ++i)
      data[i] = exprs[i]->evalLong(f);
  }
};

namespace {

Value* elementOf(Value& array, const IndexList& idx) {
  if (array.kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  ArrRep& rep = *array.rawArray();
  // offsetOf turns the subscripts into a position in the flat item list. The pointer returned is
  // good as long as the array is neither resized nor freed.
  return &rep.items[rep.offsetOf(idx.data, idx.count)];
}

}  // namespace

// Finds the element for reading. An array without storage, such as a function's result, is
// evaluated into holder, so the caller must keep holder alive while it uses the pointer.
Value* ElementNode::find(Frame& f, Value& holder) {
  IndexList idx;
  // The indices run before the array is located: an index may call a function that redimensions or
  // replaces the array, and a pointer taken earlier would then be stale.
  idx.fill(f, indices_);
  Value* arr = array_->locate(f);
  if (!arr) {
    holder = array_->eval(f);
    arr = &holder;
  }
  return elementOf(*arr, idx);
}

Value ElementNode::eval(Frame& f) {
  Value holder;
  return *find(f, holder);
}

int32_t ElementNode::evalLong(Frame& f) {
  Value holder;
  return toLong(*find(f, holder));
}

double ElementNode::evalDouble(Frame& f) {
  Value holder;
  return toDouble(*find(f, holder));
}

Value* ElementNode::locate(Frame& f) {
  IndexList idx;
  idx.fill(f, indices_);
  Value* arr = array_->locate(f);
  // Without storage there is nothing to assign to. The caller learns it from the null and chooses
  // another way or raises.
  if (!arr) return nullptr;
  return elementOf(*arr, idx);
}

Value* ElementNode::locateForRef(Frame& f, RefPin& pin) {
  IndexList idx;
  idx.fill(f, indices_);
  Value* arr = array_->locate(f);
  if (!arr) return nullptr;
  Value* element = elementOf(*arr, idx);
  // Holding the array keeps its items alive during the call and the lock stops a resize, so the
  // element pointer stays valid while the called procedure uses it as a ByRef parameter.
  pin.held = *arr;
  pin.held.rawArray()->locks++;
  pin.locked = true;
  pin.element = pin.held.rawArray()->element;
  return element;
}

Value FieldNode::eval(Frame& f) {
  // A record with storage is read in place, so just the one field is copied. Other records, such
  // as a function's result, are evaluated whole first.
  if (Value* field = locate(f)) return *field;
  const Value record = record_->eval(f);
  if (record.kind() != Kind::Record) raiseError(ErrorNumber::TypeMismatch);
  return record.rawRecord()->fields[static_cast<size_t>(index_)];
}

Value* FieldNode::locate(Frame& f) {
  Value* record = record_->locate(f);
  if (!record) return nullptr;
  if (record->kind() != Kind::Record) raiseError(ErrorNumber::TypeMismatch);
  return &record->rawRecord()->fields[static_cast<size_t>(index_)];
}

Value* FieldNode::locateForRef(Frame& f, RefPin& pin) {
  // The record pins itself first. If it is an element of an array, the pin already holds and locks
  // that array, which keeps the record too.
  Value* record = record_->locateForRef(f, pin);
  if (!record) return nullptr;
  if (record->kind() != Kind::Record) raiseError(ErrorNumber::TypeMismatch);
  // No array is involved, so the record itself is held for the length of the call.
  if (!pin.locked) pin.held = *record;
  pin.element = nullptr;  // the storage is the field, of the field's own type
  return &record->rawRecord()->fields[static_cast<size_t>(index_)];
}

// ---------------------------------------------------------------------------------------------
// Late-bound calls.

namespace {

// The values of late-bound arguments, with the variables that ByRef parameters write back to.
struct LateArgs {
  // positional and writeBack run in parallel: an argument without storage still gets an entry, so
  // that index i means the same argument in both. Code that appends an assigned value has to
  // append an empty write-back as well. Named arguments have no write-back.
  std::vector<Value> positional;
  std::vector<WriteBack> writeBack;
  std::vector<std::string> names;
  std::vector<Value> namedValues;

  void fill(Frame& f, std::vector<LateArg>& args) {
    for (LateArg& a : args) {
      if (!a.name.empty()) {
        names.push_back(a.name);
        namedValues.push_back(a.expr->eval(f));
        continue;
      }
      if (!a.expr) {
        positional.push_back(Value::missing());
        writeBack.push_back({});
        continue;
      }
      // Only plain variables are written back, so no index expression runs twice.
      Value* storage = a.expr->plainVariable ? a.expr->locate(f) : nullptr;
      positional.push_back(storage ? *storage : a.expr->eval(f));
      writeBack.push_back({storage, &a.expr->type});
    }
  }
};

}  // namespace

MemberCallNode::MemberCallNode(ExprPtr object, std::string member, std::vector<LateArg> args,
                               MemberKind kind, int line)
    : ExprNode(DeclaredType{Kind::Variant}, line),
      object_(std::move(object)),
      member_(std::move(member)),
      args_(std::move(args)),
      kind_(kind),
      collectionMember_(collectionMemberOf(member_)) {}

// Serves reads and assignments. assigned is null for a read; for a write it points to the new
// value, which is moved out and passed as the last positional argument.
Value MemberCallNode::call(Frame& f, const Value& object, MemberKind kind, Value* assigned) {
  if (object.kind() == Kind::Record) {
    const RecRep& rec = *object.rawRecord();
    const int index = rec.type->fieldIndex(member_);
    if (index < 0) raiseError(ErrorNumber::ObjectDoesntSupportMember);
    const Value& field = rec.fields[static_cast<size_t>(index)];
    // Without arguments the field is returned as it is, even when it holds an array. With
    // arguments the field must be an array, and they are its subscripts.
    if (args_.empty()) return field;
    if (field.kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
    std::vector<int32_t> idx;
    for (LateArg& a : args_)
      idx.push_back(a.expr ? a.expr->evalLong(f) : 0);
    const ArrRep& rep = *field.rawArray();
    return rep.items[rep.offsetOf(idx.data(), idx.size())];
  }
  if (object.kind() != Kind::Object) raiseError(ErrorNumber::ObjectRequired);
  if (object.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
  // Collections of the program's own are answered directly for known member names. An assignment,
  // or an object that is no such collection, takes the general way below.
  if (collectionMember_ != CollectionMember::None && !assigned) {
    if (ProgramCollection* c = programCollectionOf(object)) {
      return callCollection(f, *c, collectionMember_, args_);
    }
  }
  LateArgs values;
  values.fill(f, args_);
  if (assigned) {
    values.positional.push_back(std::move(*assigned));
    values.writeBack.push_back({});
  }
  return f.in->invokeMember(object.objectRef(), member_, kind, values.positional, values.writeBack,
                            values.names, values.namedValues, &cache_);
}

Value MemberCallNode::eval(Frame& f) {
  const Value object = object_->eval(f);
  return call(f, object, kind_, nullptr);
}

// Storage exists only for a field of a record that has storage itself. For an object it returns
// null, since a property has to be read and written through calls.
Value* MemberCallNode::locate(Frame& f) {
  Value* record = object_->locate(f);
  if (!record || record->kind() != Kind::Record) return nullptr;
  RecRep& rec = *record->rawRecord();
  const int index = rec.type->fieldIndex(member_);
  if (index < 0) raiseError(ErrorNumber::ObjectDoesntSupportMember);
  Value* field = &rec.fields[static_cast<size_t>(index)];
  if (args_.empty()) return field;
  if (field->kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  std::vector<int32_t> idx;
  for (LateArg& a : args_)
    idx.push_back(a.expr ? a.expr->evalLong(f) : 0);
  ArrRep& rep = *field->rawArray();
  return &rep.items[rep.offsetOf(idx.data(), idx.size())];
}

void MemberCallNode::assign(Frame& f, Value value, bool isSet) {
  Value* record = object_->locate(f);
  if (record && record->kind() == Kind::Record) {
    RecRep& rec = *record->rawRecord();
    const int index = rec.type->fieldIndex(member_);
    if (index < 0) raiseError(ErrorNumber::ObjectDoesntSupportMember);
    // The field is found for its declared type, which the value is converted to. With subscripts
    // the same type is used for one element, hence storeElement() there.
    const FieldDef& def = rec.type->fields[static_cast<size_t>(index)];
    Value* field = locate(f);
    if (args_.empty()) {
      storeTyped(*field, std::move(value), def.type);
    } else {
      storeElement(*field, std::move(value), def.type);
    }
    return;
  }
  // For an object in a variable the located value is used as it is, so the object expression is
  // evaluated only if it had no storage. The write then becomes a Let or Set call on the member.
  const Value object = record ? *record : object_->eval(f);
  call(f, object, isSet ? MemberKind::Set : MemberKind::Let, &value);
}

IndexNode::IndexNode(ExprPtr target, std::vector<LateArg> args, int line)
    : ExprNode(DeclaredType{Kind::Variant}, line),
      target_(std::move(target)),
      args_(std::move(args)) {
  // Remembers the one-subscript case when the tree is built. The raw pointer stays valid because
  // the expression it points to is owned by args_, also after the move.
  if (args_.size() == 1 && args_[0].expr && args_[0].name.empty()) single_ = args_[0].expr.get();
  innerIndex_ = dynamic_cast<IndexNode*>(target_.get());
}

namespace {

// The subscripts of x(args) where x holds an array: positional, none omitted.
void fillSubscripts(Frame& f, std::vector<LateArg>& args, IndexList& idx) {
  idx.reserve(args.size());
  for (size_t i = 0; i < idx.count; ++i) {
    const LateArg& a = args[i];
    // A name or a gap makes no sense as a subscript: x(1, ) on a two-dimensional array is refused
    // here and does not count as some default index.
    if (!a.expr || !a.name.empty()) raiseError(ErrorNumber::SubscriptOutOfRange);
    idx.data[i] = a.expr->evalLong(f);
  }
}

// The array storage of a target located again after its subscripts ran (they may have
// replaced it).
ArrRep& arrayAt(Value* target) {
  if (!target || target->kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  return *target->rawArray();
}

// Holds an array that is not a variable's (an element of another array, a field) while the
// subscripts into it run: it stays alive, and locked, so they can neither resize nor replace
// it.
class ArrayHold {
 public:
  explicit ArrayHold(const Value& array) : held_(array) { held_.rawArray()->locks++; }
  ~ArrayHold() { held_.rawArray()->locks--; }
  ArrayHold(const ArrayHold&) = delete;
  ArrayHold& operator=(const ArrayHold&) = delete;
  ArrRep& rep() { return *held_.rawArray(); }
  // True when nothing but this hold keeps the array (its container went away meanwhile).
  bool orphaned() const { return held_.heapRefs() == 1; }

 private:
  Value held_;
};

}  // namespace

void IndexNode::subscripts(Frame& f, IndexList& idx) {
  if (single_) {
    // One subscript, the common case: no list to walk.
    idx.count = 1;
    idx.data[0] = single_->evalLong(f);
    return;
  }
  fillSubscripts(f, args_, idx);
}

Value* IndexNode::element(Frame& f, bool forStorage) {
  IndexList idx;
  if (target_->plainVariable) {
    // A variable is looked at without side effects, and again after the subscripts ran.
    if (target_->locate(f)->kind() != Kind::Array) return nullptr;
    subscripts(f, idx);
    // Located a second time because a subscript may have assigned a new array to the variable, or
    // something that is no array, which raises a type mismatch.
    ArrRep& rep = arrayAt(target_->locate(f));
    return &rep.items[rep.offsetOf(idx.data, idx.count)];
  }
  // An element or field holding the array: located once, held while the subscripts run.
  Value* target = target_->locate(f);
  if (!target || target->kind() != Kind::Array) return nullptr;
  ArrayHold hold(*target);
  subscripts(f, idx);
  // If the container dropped the array while the subscripts ran, the element would be freed with
  // the hold on return, so a request for storage is refused with an error.
  if (forStorage && hold.orphaned()) raiseError(ErrorNumber::ArrayFixedOrLocked);
  return &hold.rep().items[hold.rep().offsetOf(idx.data, idx.count)];
}

// Takes no hold and does not locate the array again after the subscripts, so it suits callers
// whose subscripts cannot change the arrays involved. elementType is set on success and left alone
// when null is returned.
Value* IndexNode::elementInPlace(Frame& f, const DeclaredType*& elementType) {
  for (const LateArg& a : args_) {
    if (!a.expr || !a.name.empty()) return nullptr;
  }
  // An array inside an array is found in place too: nothing can change the outer one meanwhile.
  const DeclaredType* innerType = nullptr;
  // For x(1)(2) the inner node finds x(1) in place and this node then indexes the array stored
  // there, so neither array is copied.
  Value* target = innerIndex_ ? innerIndex_->elementInPlace(f, innerType) : target_->locate(f);
  if (!target || target->kind() != Kind::Array) return nullptr;
  ArrRep& rep = *target->rawArray();
  IndexList idx;
  subscripts(f, idx);
  elementType = rep.element;
  return &rep.items[rep.offsetOf(idx.data, idx.count)];
}

Value IndexNode::eval(Frame& f) {
  if (target_->plainVariable) {
    // A variable is read in place: no copy of the array it holds.
    const Value* held = target_->locate(f);
    if (held->kind() == Kind::Array) {
      IndexList idx;
      subscripts(f, idx);
      const ArrRep& rep = arrayAt(target_->locate(f));
      return rep.items[rep.offsetOf(idx.data, idx.count)];
    }
    return defaultMember(f, *held);
  }
  // The local value keeps the array alive while the subscripts run, so reading needs no lock even
  // if they replace the original.
  const Value target = target_->eval(f);
  if (target.kind() == Kind::Array) {
    IndexList idx;
    subscripts(f, idx);
    const ArrRep& rep = *target.rawArray();
    return rep.items[rep.offsetOf(idx.data, idx.count)];
  }
  return defaultMember(f, target);
}

// x(args) on an object means its default member. The target is taken by value, which keeps the
// object alive should an argument clear the variable it came from.
Value IndexNode::defaultMember(Frame& f, Value target) {
  if (target.kind() != Kind::Object) raiseError(ErrorNumber::TypeMismatch);
  if (target.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
  if (ProgramCollection* c = programCollectionOf(target)) {
    return callCollection(f, *c, CollectionMember::Item, args_);
  }
  const std::string& member = target.objectRef()->classInfo().defaultMember();
  if (member.empty()) raiseError(ErrorNumber::ObjectDoesntSupportMember);
  LateArgs values;
  values.fill(f, args_);
  return f.in->invokeMember(target.objectRef(), member, MemberKind::Get, values.positional,
                            values.writeBack, values.names, values.namedValues, &cache_);
}

Value* IndexNode::locate(Frame& f) {
  // Only an array held in a variable, element or field has storage; an object's default
  // member has none.
  for (const LateArg& a : args_) {
    if (!a.expr || !a.name.empty()) return nullptr;
  }
  return element(f, true);
}

Value* IndexNode::locateForRef(Frame& f, RefPin& pin) {
  for (const LateArg& a : args_) {
    if (!a.expr || !a.name.empty()) return nullptr;
  }
  Value* target = target_->locate(f);
  if (!target || target->kind() != Kind::Array) return nullptr;
  // The array is pinned, and locked, before the subscripts run and for the whole call.
  pin.held = *target;
  ArrRep& rep = *pin.held.rawArray();
  rep.locks++;
  pin.locked = true;
  pin.element = rep.element;
  IndexList idx;
  subscripts(f, idx);
  return &rep.items[rep.offsetOf(idx.data, idx.count)];
}

// Writes to an array element, or through the default member when the target holds an object. The
// value comes in already evaluated, so it is computed before the subscripts.
void IndexNode::assign(Frame& f, Value value, bool isSet) {
  Value* target = target_->plainVariable ? target_->locate(f) : nullptr;
  if (target_->plainVariable) {
    if (target->kind() == Kind::Array) {
      IndexList idx;
      subscripts(f, idx);
      ArrRep& rep = arrayAt(target_->locate(f));
      // The conversion uses the element type the array itself carries, since this node is typed
      // Variant: storing "12" in a Long array puts the number 12 there.
      storeElement(rep.items[rep.offsetOf(idx.data, idx.count)], std::move(value), *rep.element);
      return;
    }
  } else if ((target = target_->locate(f)) && target->kind() == Kind::Array) {
    // The hold keeps the array through both the subscripts and the store, so the write has a valid
    // target even if the container lets go of the array meanwhile.
    ArrayHold hold(*target);
    IndexList idx;
    subscripts(f, idx);
    ArrRep& rep = hold.rep();
    storeElement(rep.items[rep.offsetOf(idx.data, idx.count)], std::move(value), *rep.element);
    return;
  }
  const Value object = target ? *target : target_->eval(f);
  if (object.kind() != Kind::Object) raiseError(ErrorNumber::TypeMismatch);
  if (object.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
  const std::string& member = object.objectRef()->classInfo().defaultMember();
  if (member.empty()) raiseError(ErrorNumber::ObjectDoesntSupportMember);
  LateArgs values;
  values.fill(f, args_);
  // The assigned value goes last, behind the index arguments: x(3) = 7 passes 3 and then 7.
  values.positional.push_back(std::move(value));
  values.writeBack.push_back({});
  f.in->invokeMember(object.objectRef(), member, isSet ? MemberKind::Set : MemberKind::Let,
                     values.positional, values.writeBack, values.names, values.namedValues,
                     &cache_);
}

RegisteredNode::RegisteredNode(std::vector<std::string> names, std::vector<LateArg> args,
                               bool hasArgs, MemberKind kind, int line)
    : ExprNode(DeclaredType{Kind::Variant}, line),
      names_(std::move(names)),
      args_(std::move(args)),
      hasArgs_(hasArgs),
      kind_(kind),
      caches_(names_.size()) {}

// Finds the registered object that covers the longest leading part of the name. With "App.Doc"
// registered, App.Doc.Title gives that object and 2, and the caller goes on at segment 2, Title.
std::pair<std::shared_ptr<Dispatch>, size_t> RegisteredNode::resolve(Frame& f) {
  const ExtensionRegistry* registry = f.in->registry();
  // Read before the lookup. If a registration changes in between, the match is stored under the
  // older number and the next call looks it up again, so a stale object is not kept.
  const uint64_t generation = registry ? registry->generation() : 0;
  // A name that was not found is looked up again on each use; a found one is reused until the
  // registry's generation moves on.
  if (generation != generation_ || !cached_) {
    ExtensionRegistry::Match match;
    if (registry) match = registry->longest(names_);
    cached_ = std::move(match.object);
    covered_ = match.segments;
    generation_ = generation;
  }
  if (!cached_) {
    std::string dotted;
    for (const std::string& n : names_)
      dotted += (dotted.empty() ? "" : ".") + n;
    throw AutomationError(ErrorNumber::ObjectRequired, "Object required: " + dotted);
  }
  return {cached_, covered_};
}

// Follows the names from segment from onwards, each called on the object the one before returned.
// Segments before the last are plain reads without arguments; the last gets lastKind and the
// arguments, if there are any.
Value RegisteredNode::walk(Frame& f, std::shared_ptr<Dispatch> object, size_t from,
                           MemberKind lastKind) {
  Value current = Value::object(std::move(object));
  const size_t last = names_.size() - 1;
  std::vector<WriteBack> noWriteBack;
  std::vector<std::string> noNames;
  std::vector<Value> noNamed;
  for (size_t i = from; i <= last; ++i) {
    if (current.kind() != Kind::Object) raiseError(ErrorNumber::ObjectRequired);
    if (current.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
    if (i < last || !hasArgs_) {
      std::vector<Value> none;
      current =
          f.in->invokeMember(current.objectRef(), names_[i], i < last ? MemberKind::Get : lastKind,
                             none, noWriteBack, noNames, noNamed, &caches_[i]);
    } else {
      LateArgs values;
      values.fill(f, args_);
      current = f.in->invokeMember(current.objectRef(), names_[i], lastKind, values.positional,
                                   values.writeBack, values.names, values.namedValues, &caches_[i]);
    }
  }
  return current;
}

Value RegisteredNode::eval(Frame& f) {
  auto [object, covered] = resolve(f);
  // The registration covers the whole name, so there is no member left to call: the expression is
  // the object itself or, with arguments, its default member.
  if (covered == names_.size()) {
    if (!hasArgs_) return Value::object(object);
    // name(args): the registered object's default member.
    const std::string& member = object->classInfo().defaultMember();
    if (member.empty()) raiseError(ErrorNumber::ObjectDoesntSupportMember);
    LateArgs values;
    values.fill(f, args_);
    return f.in->invokeMember(object, member, MemberKind::Get, values.positional, values.writeBack,
                              values.names, values.namedValues, &caches_[0]);
  }
  return walk(f, object, covered, kind_);
}

void RegisteredNode::assign(Frame& f, Value value, bool isSet) {
  auto [object, covered] = resolve(f);
  // A name that is registered as a whole stands for the object and cannot be assigned to; at least
  // one segment must remain as the property to set.
  if (covered == names_.size()) raiseError(ErrorNumber::InvalidProcedureCall);
  Value current = Value::object(object);
  const size_t last = names_.size() - 1;
  std::vector<WriteBack> noWriteBack;
  std::vector<std::string> noNames;
  std::vector<Value> noNamed;
  // Stops before the last segment, which is the property to write: in App.Doc.Title = "x" with App
  // registered, Doc is read here and Title is set below.
  for (size_t i = covered; i < last; ++i) {
    if (current.kind() != Kind::Object) raiseError(ErrorNumber::ObjectRequired);
    if (current.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
    std::vector<Value> none;
    current = f.in->invokeMember(current.objectRef(), names_[i], MemberKind::Get, none, noWriteBack,
                                 noNames, noNamed, &caches_[i]);
  }
  if (current.kind() != Kind::Object) raiseError(ErrorNumber::ObjectRequired);
  if (current.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
  LateArgs values;
  if (hasArgs_) values.fill(f, args_);
  values.positional.push_back(std::move(value));
  values.writeBack.push_back({});
  f.in->invokeMember(current.objectRef(), names_[last], isSet ? MemberKind::Set : MemberKind::Let,
                     values.positional, values.writeBack, values.names, values.namedValues,
                     &caches_[last]);
}

Value NewNode::eval(Frame& f) {
  return Value::object(f.in->createObject(typeName_));
}

// ---------------------------------------------------------------------------------------------
// Calls of the program's procedures.

namespace {

// Counts nested calls of program procedures. Call 4000 still runs and call 4001 raises an
// out-of-stack error the program can meet as its own, long before endless recursion could exhaust
// the thread's real stack.
constexpr int kMaxCallDepth = 4000;

struct DepthGuard {
  explicit DepthGuard(Interp& in) : interp(in) {
    if (++interp.depth > kMaxCallDepth) {
      // Taken back by hand because a constructor that throws leaves no object behind, so the
      // destructor would not do it.
      --interp.depth;
      raiseError(ErrorNumber::OutOfStackSpace);
    }
  }
  ~DepthGuard() { --interp.depth; }
  Interp& interp;
};

// The local slots of a call: on the machine stack for small procedures, constructed only as
// far as they are used.
class SlotStorage {
 public:
  // Up to eight slots live inside the object and more go to the heap. Either way this is raw
  // memory; values exist in it only after addFresh(), copyPlain() or add().
  explicit SlotStorage(size_t n) {
    if (n > kInline) {
      heap_ = std::make_unique<std::byte[]>(n * sizeof(Value));
      data_ = reinterpret_cast<Value*>(heap_.get());
    }
  }
  ~SlotStorage() {
    // Goes as far as slots were built, so an exception halfway through addFresh() does not destroy
    // values that were never made. Slots without a heap part need no destructor call.
    for (size_t i = 0; i < built_; ++i)
      if (data_[i].holdsHeapPart()) data_[i].~Value();
  }
  SlotStorage(const SlotStorage&) = delete;
  SlotStorage& operator=(const SlotStorage&) = delete;
  // Constructs every slot as a copy of the bits of its fresh value, none of which holds a heap
  // part (Procedure::plainSlots).
  void copyPlain(const Value* init, size_t n) {
    // One value at a time: a copy of fixed size is a pair of moves, where a copy of n values
    // is a call of the library's memcpy.
    for (size_t i = 0; i < n; ++i)
      std::memcpy(static_cast<void*>(&data_[i]), static_cast<const void*>(&init[i]), sizeof(Value));
    built_ = n;
  }
  // Constructs every slot of the procedure with its fresh value.
  void addFresh(const Procedure& proc) {
    const size_t n = static_cast<size_t>(proc.slotCount);
    if (proc.plainSlots) {
      copyPlain(proc.slotInit.data(), n);
    } else {
      for (size_t i = 0; i < n; ++i)
        add(proc.slotInit[i], proc.slotTypes[i]);
    }
  }
  // Constructs the next slot with its fresh value.
  void add(const Value& init, const DeclaredType* aggregate) {
    if (aggregate) {
      // Arrays and records are built anew for this call, so two calls of a procedure, recursive
      // ones included, do not share a local array.
      new (&data_[built_]) Value(defaultValue(*aggregate));
    } else {
      new (&data_[built_]) Value(init);
    }
    // Counted after the construction succeeded; if it throws, the destructor leaves this slot
    // alone.
    ++built_;
  }
  Value* data() { return data_; }

 private:
  static constexpr size_t kInline = 8;
  alignas(Value) std::byte inline_[kInline * sizeof(Value)];
  std::unique_ptr<std::byte[]> heap_;
  Value* data_ = reinterpret_cast<Value*>(inline_);
  size_t built_ = 0;
};

// The slots of a procedure with a plain stack frame (Procedure::plainStackFrame), all made at
// once as copies of their fresh values.
class PlainStackSlots {
 public:
  // Needs a procedure whose slot count is at most kStackSlots and whose fresh values hold no heap
  // part, because the bits are copied without a bounds check or a copy constructor.
  explicit PlainStackSlots(const Procedure& proc) : count_(static_cast<size_t>(proc.slotCount)) {
    const Value* init = proc.slotInit.data();
    Value* slots = data();
    const size_t n = count_;
    for (size_t i = 0; i < n; ++i)
      std::memcpy(static_cast<void*>(&slots[i]), static_cast<const void*>(&init[i]), sizeof(Value));
  }
  ~PlainStackSlots() {
    Value* slots = data();
    const size_t n = count_;
    for (size_t i = 0; i < n; ++i)
      if (slots[i].holdsHeapPart()) slots[i].~Value();
  }
  PlainStackSlots(const PlainStackSlots&) = delete;
  PlainStackSlots& operator=(const PlainStackSlots&) = delete;
  Value* data() { return reinterpret_cast<Value*>(storage_); }

 private:
  alignas(Value) std::byte storage_[Procedure::kStackSlots * sizeof(Value)];
  size_t count_;
};

// Moves an argument's value into the parameter's own slot.
inline void bindValue(Value& own, Value v) {
  // Arrays and records go through storeValue, so the parameter gets contents of its own and the
  // procedure cannot change the caller's. Other kinds are moved in.
  if (v.kind() == Kind::Array || v.kind() == Kind::Record) {
    storeValue(own, std::move(v));
  } else {
    own = std::move(v);
  }
}

// A function's result taken from its slots when the call ends: as a value, a Long or a Double.
template <class R>
R resultOf(const Procedure& proc, Value* slots) {
  if constexpr (std::is_same_v<R, Value>) {
    if (proc.resultSlot < 0) return Value();
    return std::move(slots[proc.resultSlot]);
  } else if constexpr (std::is_same_v<R, int32_t>) {
    if (proc.resultSlot < 0) return 0;
    const Value& r = slots[proc.resultSlot];
    return r.kind() == Kind::Long ? r.rawLong() : toLong(r);
  } else {
    if (proc.resultSlot < 0) return 0;
    const Value& r = slots[proc.resultSlot];
    return r.kind() == Kind::Double ? r.rawDouble() : toDouble(r);
  }
}

}  // namespace

// The general call: build the slots, bind each argument by its plan, run the body, write converted
// ByRef arguments back, take the result. A ByRef parameter is reached through refs, which points
// either to the caller's storage or to the parameter's own slot.
template <class R>
R invokeProcedure(const Procedure& proc, Frame& caller, std::vector<ArgPlan>& args) {
  Interp& in = *caller.in;
  DepthGuard depth(in);
  SlotStorage slots(static_cast<size_t>(proc.slotCount));
  slots.addFresh(proc);
  Value* inlineRefs[8];
  std::unique_ptr<Value*[]> heapRefs;
  Value** refs = inlineRefs;
  if (proc.refCount > 8) {
    heapRefs = std::make_unique<Value*[]>(static_cast<size_t>(proc.refCount));
    refs = heapRefs.get();
  }
  // Pins exist only while a reference into an array element or record field is passed.
  std::unique_ptr<RefPin[]> pins;
  // The storage each converted ByRef argument is written back to after the call.
  std::unique_ptr<Value*[]> copyBack;
  const size_t paramCount = proc.params.size();
  const Parameter* params = proc.params.data();
  ArgPlan* plans = args.data();
  // Arguments are bound in order. A continue means that refs already points to the caller's
  // storage; a break means that the value is in the own slot and refs still has to be aimed at it
  // after the switch.
  for (size_t j = 0; j < paramCount; ++j) {
    const Parameter& ps = params[j];
    ArgPlan& plan = plans[j];
    Value* own = &slots.data()[ps.slot];
    switch (plan.mode) {
      case ArgPlan::Mode::Reference: {
        if (plan.expr->plainVariable) {
          // A plain variable needs no pin: its slot belongs to a frame that outlives this call.
          refs[ps.ref] = plan.expr->locate(caller);
          continue;
        }
        if (!pins) pins = std::make_unique<RefPin[]>(paramCount);
        if (Value* storage = plan.expr->locateForRef(caller, pins[j])) {
          refs[ps.ref] = storage;
          continue;
        }
        // The expression has no storage, so the procedure gets a copy in its own slot and changes
        // to the parameter are lost when it returns.
        bindValue(*own, plan.expr->eval(caller));
        break;
      }
      case ArgPlan::Mode::CopyBack: {
        // Located once (its subscripts run once) and pinned until the write-back.
        Value* storage = nullptr;
        if (plan.expr->plainVariable) {
          storage = plan.expr->locate(caller);
        } else {
          if (!pins) pins = std::make_unique<RefPin[]>(paramCount);
          storage = plan.expr->locateForRef(caller, pins[j]);
        }
        if (!storage) {
          bindValue(*own, coerceValue(plan.expr->eval(caller), ps.type));
          break;
        }
        if (!copyBack) copyBack = std::make_unique<Value*[]>(paramCount);
        // For a variable whose type differs from the parameter's, such as an Integer passed to a
        // ByRef Long. The procedure works on a converted copy, and the storage is remembered for
        // the write-back.
        copyBack[j] = storage;
        storeValue(*own, coerceValue(*storage, ps.type));
        break;
      }
      case ArgPlan::Mode::Value:
        switch (plan.kind) {
          case Kind::Long:
            // Long and Double arguments are written directly into the slot, which still has its
            // fresh value, so no Value is created and moved.
            own->setFreshLong(plan.expr->evalLong(caller));
            break;
          case Kind::Double:
            own->setFreshDouble(plan.expr->evalDouble(caller));
            break;
          default:
            bindValue(*own, plan.expr->eval(caller));
            break;
        }
        break;
      case ArgPlan::Mode::Omitted:
        bindValue(*own, ps.defaultValue);  // an array default is copied, never shared
        break;
    }
    if (ps.ref >= 0) refs[ps.ref] = own;
  }
  Frame f{&in, &proc, slots.data(), refs};
  in.execute(f);
  // Reached when the body ended normally; an error that leaves execute() skips the write-back. It
  // goes in parameter order, so if one variable was passed twice, the later parameter's value
  // remains.
  if (copyBack) {
    for (size_t j = 0; j < paramCount; ++j) {
      Value* storage = copyBack[j];
      if (!storage) continue;
      Value result = slots.data()[proc.params[j].slot];
      // An array element is converted to the element type its array carries. Variables and record
      // fields have no such entry in the pin and use the type of the argument expression.
      if (pins && pins[j].element) {
        storeElement(*storage, std::move(result), *pins[j].element);
      } else {
        storeTyped(*storage, std::move(result), args[j].expr->type);
      }
    }
  }
  return resultOf<R>(proc, slots.data());
}

// The template is defined in this source file, so the Value form is instantiated explicitly for
// callers elsewhere. The Long and Double forms are made by their use in UserCallNode.
template Value invokeProcedure<Value>(const Procedure&, Frame&, std::vector<ArgPlan>&);

namespace {

// A call whose arguments are all Long or Double values (ByVal parameters, or expressions for
// ByRef ones) into a procedure with a plain stack frame: nothing to pin, write back or allocate.
template <class R>
R invokeWithNumbers(const Procedure& proc, Frame& caller, const std::vector<ArgPlan>& args) {
  Interp& in = *caller.in;
  DepthGuard depth(in);
  PlainStackSlots slots(proc);
  Value* refs[Procedure::kStackRefs];
  const ArgPlan* plan = args.data();
  // plan advances in step with the parameters. A ByRef parameter is aimed at its own slot, since
  // an argument passed by value has no caller storage to change.
  for (const Parameter& ps : proc.params) {
    Value* own = &slots.data()[ps.slot];
    if (plan->kind == Kind::Long) {
      own->setFreshLong(plan->expr->evalLong(caller));
    } else {
      own->setFreshDouble(plan->expr->evalDouble(caller));
    }
    if (ps.ref >= 0) refs[ps.ref] = own;
    ++plan;
  }
  Frame f{&in, &proc, slots.data(), refs};
  in.execute(f);
  return resultOf<R>(proc, slots.data());
}

DeclaredType variantArrayType() {
  DeclaredType t(Kind::Variant);
  t.isArray = true;
  return t;
}

}  // namespace

ParamArrayNode::ParamArrayNode(std::vector<ExprPtr> items, int line)
    : ExprNode(variantArrayType(), line), items_(std::move(items)) {}

Value ParamArrayNode::eval(Frame& f) {
  if (items_.empty()) return emptyParamArray();
  auto* rep = new ArrRep(&variantElement(), {ArrayBound{0, static_cast<int32_t>(items_.size())}});
  // out takes ownership of the new array before the items are evaluated, so an item that raises an
  // error does not leak it.
  Value out = Value::adoptArray(rep);
  for (size_t i = 0; i < items_.size(); ++i)
    rep->items[i] = items_[i] ? deepCopy(items_[i]->eval(f)) : Value::missing();
  return out;
}

UserCallNode::UserCallNode(const Procedure* proc, std::vector<ArgPlan> args, DeclaredType result,
                           int line)
    : ExprNode(std::move(result), line), proc_(proc), args_(std::move(args)) {
  // A call without arguments counts as numbers only, as all_of is true for an empty list. The size
  // test makes sure that parameters and plans can be walked in step.
  numbersOnly_ = args_.size() == proc_->params.size() &&
                 std::all_of(args_.begin(), args_.end(), [](const ArgPlan& plan) {
                   return plan.mode == ArgPlan::Mode::Value &&
                          (plan.kind == Kind::Long || plan.kind == Kind::Double);
                 });
}

Value UserCallNode::eval(Frame& f) {
  // plainStackFrame is read at each call instead of in the constructor, so the choice is right
  // even if the flag is set after this node was built.
  if (numbersOnly_ && proc_->plainStackFrame) return invokeWithNumbers<Value>(*proc_, f, args_);
  return invokeProcedure<Value>(*proc_, f, args_);
}

// Asks for the result as a Long straight from the result slot, so a function call inside
// whole-number arithmetic does not pass through a Value.
int32_t UserCallNode::evalLong(Frame& f) {
  if (numbersOnly_ && proc_->plainStackFrame) return invokeWithNumbers<int32_t>(*proc_, f, args_);
  return invokeProcedure<int32_t>(*proc_, f, args_);
}

double UserCallNode::evalDouble(Frame& f) {
  if (numbersOnly_ && proc_->plainStackFrame) return invokeWithNumbers<double>(*proc_, f, args_);
  return invokeProcedure<double>(*proc_, f, args_);
}

Value BuiltinNode::eval(Frame& f) {
  // Up to four arguments sit on the stack and more use a vector. An omitted argument is passed as
  // missing, not dropped, so later ones keep their positions.
  const size_t n = args_.size();
  if (n <= 4) {
    Value values[4];
    for (size_t i = 0; i < n; ++i)
      values[i] = args_[i] ? args_[i]->eval(f) : Value::missing();
    return fn_(f, std::span<Value>(values, n));
  }
  std::vector<Value> values(n);
  for (size_t i = 0; i < n; ++i)
    values[i] = args_[i] ? args_[i]->eval(f) : Value::missing();
  return fn_(f, values);
}

ErrPropertyNode::ErrPropertyNode(ErrProperty p, int line)
    : ExprNode(
          DeclaredType{p == ErrProperty::Number || p == ErrProperty::HelpContext ? Kind::Long
                                                                                 : Kind::String},
          line),
      property_(p) {}

Value ErrPropertyNode::eval(Frame& f) {
  // Read from the interpreter at the time of evaluation, so the same node gives different values
  // before and after an error is recorded.
  const ErrState& err = f.in->err;
  switch (property_) {
    case ErrProperty::Number:
      return Value::longValue(err.number);
    case ErrProperty::Description:
      return Value::text(err.description);
    case ErrProperty::Source:
      return Value::text(err.source);
    case ErrProperty::HelpFile:
      return Value::text(err.helpFile);
    case ErrProperty::HelpContext:
      return Value::longValue(err.helpContext);
  }
  return Value();
}

}  // namespace tavlo::basic
