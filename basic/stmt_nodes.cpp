// Statement nodes that are not templates: loops, Select, errors, ReDim and files.
#include "basic/stmt_nodes.h"

#include <algorithm>

#include "basic/boundary.h"
#include "basic/collection_calls.h"
#include "basic/text_encoding.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

// ---------------------------------------------------------------------------------------------
// For loops.

namespace {

// Runs loops, Select, error handling, arrays and file statements against a Frame. What a statement
// must remember between steps lives outside the node: loop limits and walks in hidden slots, GoSub
// returns and the error handler in the frame, Err in the interpreter. So an init step has to fill
// its slots before the matching Next step reads them. Failures leave as exceptions, not as a
// returned index.
bool withinLimit(const Value& counter, const Value& limit, const Value& step) {
  if (isWholeKind(counter.kind()) && isWholeKind(limit.kind()) && isWholeKind(step.kind())) {
    const int32_t c = toLong(counter), l = toLong(limit);
    return toLong(step) >= 0 ? c <= l : c >= l;
  }
  const double c = toDouble(counter), l = toDouble(limit);
  return toDouble(step) >= 0 ? c <= l : c >= l;
}

}  // namespace

ForInitStmt::ForInitStmt(ExprPtr counter, ExprPtr from, ExprPtr limit, ExprPtr step, int limitSlot,
                         int stepSlot, int line)
    : StmtNode(line),
      counter_(std::move(counter)),
      from_(std::move(from)),
      limit_(std::move(limit)),
      step_(std::move(step)),
      limitSlot_(limitSlot),
      stepSlot_(stepSlot) {}

int ForInitStmt::exec(Frame& f) {
  const Kind kind = counter_->type.isArray ? Kind::Variant : counter_->type.kind;
  Value start = from_->eval(f);
  Value limit = limit_->eval(f);
  Value step = step_ ? step_->eval(f) : Value::integer(1);
  if (kind != Kind::Variant) {
    start = convertTo(start, kind);
    limit = convertTo(limit, kind);
    step = convertTo(step, kind);
  } else {
    // A Variant counter gives no kind to convert to: numeric values keep their own kind, and
    // anything else becomes a Double, so the loop always counts with numbers.
    auto numeric = [](const Value& v) {
      return isNumericKind(v.kind()) ? v : Value::dbl(toDouble(v));
    };
    start = numeric(start);
    limit = numeric(limit);
    step = numeric(step);
  }
  f.slots[limitSlot_] = limit;
  f.slots[stepSlot_] = step;
  counter_->assign(f, start, false);
  // The counter is read back because assigning may convert the value, and the test must see what
  // the variable really holds. With 1 To 0 the test 1 <= 0 fails and the body is skipped; with
  // Step -1 it is 1 >= 0 and the body runs. A step of 0 is tested like a positive one.
  const Value current = counter_->eval(f);
  return withinLimit(current, f.slots[limitSlot_], f.slots[stepSlot_]) ? next : exitTarget;
}

ForNextStmt::ForNextStmt(ExprPtr counter, int limitSlot, int stepSlot, int line)
    : StmtNode(line), counter_(std::move(counter)), limitSlot_(limitSlot), stepSlot_(stepSlot) {}

int ForNextStmt::exec(Frame& f) {
  const Value& step = f.slots[stepSlot_];
  const Value sum = binaryOp(BinOp::Add, counter_->eval(f), step, CompareMode::Binary);
  // The counter is stored before the test, so it ends past the limit: after For i = 1 To 3 it
  // holds 4.
  counter_->assign(f, sum, false);
  const Value current = counter_->eval(f);
  return withinLimit(current, f.slots[limitSlot_], step) ? bodyTarget : next;
}

// ---------------------------------------------------------------------------------------------
// For Each.

namespace {

// The walk of one For Each loop, kept in a hidden slot.
class IterationState final : public Dispatch {
 public:
  // Gives back the lock taken in ForEachInitStmt when the last reference to the walk goes, whether
  // the loop ran out, was left early or was unwound by an error. Until then ReDim and Erase refuse
  // the array.
  ~IterationState() override {
    if (array.kind() == Kind::Array) array.rawArray()->locks--;
  }
  const ClassInfo& classInfo() const override {
    static const ClassInfo info("ForEach");
    return info;
  }
  Value array;
  size_t index = 0;
  // Keeps the object alive during the walk; collection points to the same object without owning
  // it.
  std::shared_ptr<Dispatch> source;
  ProgramCollection* collection = nullptr;  // the source, when the program made it
  Collection::Walk collectionWalk;
  std::unique_ptr<Enumerator> walk;
};

// Moves one item on and stores it in the counter; at the end it answers false and leaves the
// counter as it was. The walk must already be in iteratorHolder.
bool advance(Frame& f, ExprNode& counter, Value& iteratorHolder) {
  auto& state = static_cast<IterationState&>(*iteratorHolder.objectRef());
  if (state.array.kind() == Kind::Array) {
    const ArrRep& rep = *state.array.rawArray();
    // Elements come in storage order, whatever the number of dimensions: a 2 by 3 array gives six
    // items, the first index changing fastest. An array without elements ends at once.
    if (state.index >= rep.items.size()) return false;
    // The index has moved on before assign runs, so an assignment that raises does not leave the
    // walk on the same element.
    counter.assign(f, rep.items[state.index++], false);
    return true;
  }
  if (state.collection) {
    // The program's own collection is walked by position, as its enumerator does.
    const Variant* item = state.collection->next(state.collectionWalk);
    if (!item) return false;
    // The item itself decides whether this is a Set assignment, as a collection may mix objects
    // and plain values.
    counter.assign(f, fromVariant(*item), item->isObject());
    return true;
  }
  Variant item;
  bool has = false;
  const std::function<void()> work = [&] { has = state.walk->next(item); };
  // Other objects are asked through hostCall; the answer comes back in has and item, and is
  // converted to a program value only after the call.
  f.in->hostCall(HostCallKind::Enumerate, state.source.get(), {}, work);
  if (!has) return false;
  counter.assign(f, f.in->fromHost(item), item.isObject());
  return true;
}

}  // namespace

ForEachInitStmt::ForEachInitStmt(ExprPtr counter, ExprPtr source, int iteratorSlot, int line)
    : StmtNode(line),
      counter_(std::move(counter)),
      source_(std::move(source)),
      iteratorSlot_(iteratorSlot) {}

int ForEachInitStmt::exec(Frame& f) {
  Value source = source_->eval(f);
  auto state = std::make_shared<IterationState>();
  if (source.kind() == Kind::Array) {
    state->array = source;
    // Locked so that the body cannot resize or erase the elements being walked; the destructor of
    // IterationState unlocks it.
    state->array.rawArray()->locks++;
  } else if (source.kind() == Kind::Object) {
    // Nothing also has kind Object, so it needs its own test before the reference is used.
    if (source.isNothing()) raiseError(ErrorNumber::ObjectVariableNotSet);
    state->source = source.objectRef();
    state->collection = programCollectionOf(source);
    if (state->collection) {
      // The slot takes over the state before the first advance, which finds the walk there.
      // Storing it also drops a walk that an earlier run of the loop left in the slot.
      f.slots[iteratorSlot_] = Value::object(std::move(state));
      return advance(f, *counter_, f.slots[iteratorSlot_]) ? next : exitTarget;
    }
    const std::function<void()> work = [&] { state->walk = state->source->enumerate(); };
    f.in->hostCall(HostCallKind::Enumerate, state->source.get(), {}, work);
    // An object without an enumerator cannot be walked.
    if (!state->walk) raiseError(ErrorNumber::ObjectDoesntSupportMember);
  } else {
    raiseError(ErrorNumber::ObjectRequired);
  }
  f.slots[iteratorSlot_] = Value::object(std::move(state));
  return advance(f, *counter_, f.slots[iteratorSlot_]) ? next : exitTarget;
}

int ForEachNextStmt::exec(Frame& f) {
  return advance(f, *counter_, f.slots[iteratorSlot_]) ? bodyTarget : next;
}

// ---------------------------------------------------------------------------------------------
// Select Case.

int CaseStmt::exec(Frame& f) {
  const Value subject = f.slots[subjectSlot_];
  auto holds = [&](BinOp op, const Value& v, Kind declared) {
    return conditionOf(compareTyped(op, subject, subjectKind_, v, declared, mode_));
  };
  // Tests run in written order and stop at the first match, so the expressions of later items are
  // not evaluated.
  for (const CaseTest& t : tests_) {
    bool match = false;
    switch (t.form) {
      case CaseTest::Form::Equal:
        match = holds(BinOp::Eq, t.value->eval(f), t.valueKind);
        break;
      case CaseTest::Form::Range: {
        const Value low = t.value->eval(f);
        const Value high = t.upper->eval(f);
        // Both ends have been evaluated even if the lower one already fails. The ends are not
        // swapped: 5 To 1 does not match 3, since 3 >= 5 is false.
        match = holds(BinOp::Ge, low, t.valueKind) && holds(BinOp::Le, high, t.upperKind);
        break;
      }
      case CaseTest::Form::Compare:
        match = holds(t.op, t.value->eval(f), t.valueKind);
        break;
    }
    if (match) return next;
  }
  return failTarget;
}

// ---------------------------------------------------------------------------------------------
// Program end and error handling.

int EndStmt::exec(Frame&) {
  // An exception, because a returned index only steers the procedure of this frame.
  throw EndSignal{};
}

int MidStmt::exec(Frame& f) {
  const Value replacement = replacement_->eval(f);
  if (replacement.kind() == Kind::Null) raiseError(ErrorNumber::InvalidUseOfNull);
  const int32_t start = start_->evalLong(f);
  // An omitted length becomes the largest value, so the minimum below is set by the replacement
  // and the room left.
  const int32_t length = length_ ? length_->evalLong(f) : INT32_MAX;
  if (start < 1 || length < 0) raiseError(ErrorNumber::InvalidProcedureCall);
  // A target with storage is changed there; one without is read through eval and written back
  // through assign.
  Value* storage = text_->locate(f);
  const Value current = storage ? *storage : text_->eval(f);
  if (current.kind() == Kind::Null) raiseError(ErrorNumber::InvalidUseOfNull);
  const Str before = toStr(current);
  const std::string_view text = before.view();
  const size_t count = codePointCount(text);
  // Start must lie on an existing character, so an empty text raises for every start.
  if (static_cast<size_t>(start) > count) raiseError(ErrorNumber::InvalidProcedureCall);
  const Str with = toStr(replacement);
  // Counted in code points, not bytes. For "hello" with start 4 and replacement "abc", the room is
  // 5 - 3 = 2, so n is 2 and the result is "helab". The character count stays the same, though the
  // byte length may change.
  const size_t n = std::min({static_cast<size_t>(length), codePointCount(with.view()),
                             count - static_cast<size_t>(start - 1)});
  const size_t from = byteOffsetOf(text, static_cast<size_t>(start - 1));
  const size_t to = byteOffsetOf(text, static_cast<size_t>(start - 1) + n);
  std::string changed(text.substr(0, from));
  changed.append(with.view().substr(0, byteOffsetOf(with.view(), n)));
  changed.append(text.substr(to));
  Value result = Value::text(changed);
  if (storage) {
    storeTyped(*storage, std::move(result), text_->type);
  } else {
    text_->assign(f, std::move(result), false);
  }
  return next;
}

int GoSubStmt::exec(Frame& f) {
  // GoSubs that never reach a Return would grow this list without end; the cap turns that into a
  // program error.
  if (f.gosubReturns.size() >= 100000) raiseError(ErrorNumber::OutOfStackSpace);
  f.gosubReturns.push_back(next);
  return target;
}

int ReturnStmt::exec(Frame& f) {
  if (f.gosubReturns.empty()) raiseError(ErrorNumber::ReturnWithoutGoSub);
  const int back = f.gosubReturns.back();
  f.gosubReturns.pop_back();
  return back;
}

int StopStmt::exec(Frame& f) {
  f.in->stopStatement(line);
  return next;
}

int OnErrorStmt::exec(Frame& f) {
  f.errorsTrapped = true;
  f.in->err.clear();
  switch (mode_) {
    case Mode::GoTo:
      f.handlerPc = target;
      f.resumeNext = false;
      break;
    case Mode::Disable:
      f.handlerPc = -1;
      f.resumeNext = false;
      break;
    // Ends only the handling state: the handler and resumeNext stay as they were set.
    case Mode::ClearHandler:
      f.inHandler = false;
      break;
    case Mode::ResumeNext:
      // A handlerPc of -1 means no handler; resumeNext alone separates this mode from Disable.
      f.handlerPc = -1;
      f.resumeNext = true;
      break;
  }
  return next;
}

int ResumeStmt::exec(Frame& f) {
  if (!f.inHandler) raiseError(ErrorNumber::ResumeWithoutError);
  // Cleared before jumping, so another Resume without a new error raises ResumeWithoutError.
  f.inHandler = false;
  f.in->err.clear();
  switch (mode_) {
    case Mode::Retry:
      return f.errorPc;
    case Mode::Next:
      // Goes on at the failed statement's next, not at its jump target: a For whose limit raised
      // continues in its body.
      return f.proc->code[static_cast<size_t>(f.errorPc)]->next;
    case Mode::Label:
      return target;
  }
  return next;
}

int ErrRaiseStmt::exec(Frame& f) {
  const int32_t number = args_[0]->evalLong(f);
  if (number == 0) raiseError(ErrorNumber::InvalidProcedureCall);
  auto text = [&](size_t i, std::string fallback) {
    // An argument may be left out at the end (list too short) or in the middle (null entry); both
    // take the fallback.
    return i < args_.size() && args_[i] ? toText(args_[i]->eval(f)) : fallback;
  };
  const std::string source = text(1, f.in->programName());
  const std::string description = text(2, std::string(standardErrorDescription(number)));
  const std::string helpFile = text(3, {});
  const int32_t helpContext = args_.size() > 4 && args_[4] ? args_[4]->evalLong(f) : 0;
  // Err is not written here; the exception carries all five values.
  throw AutomationError(number, description, source, helpContext, helpFile);
}

int ErrClearStmt::exec(Frame& f) {
  f.in->err.clear();
  return next;
}

int ErrAssignStmt::exec(Frame& f) {
  ErrState& err = f.in->err;
  // Evaluated before the change, so an expression that reads Err still sees the old values.
  // Setting a property, even Number, raises nothing.
  const Value v = value_->eval(f);
  switch (property_) {
    case ErrProperty::Number:
      err.number = toLong(v);
      break;
    case ErrProperty::Description:
      err.description = toText(v);
      break;
    case ErrProperty::Source:
      err.source = toText(v);
      break;
    case ErrProperty::HelpFile:
      err.helpFile = toText(v);
      break;
    case ErrProperty::HelpContext:
      err.helpContext = toLong(v);
      break;
  }
  return next;
}

// ---------------------------------------------------------------------------------------------
// ReDim and Erase.

int ReDimStmt::exec(Frame& f) {
  std::vector<ArrayBound> bounds;
  bounds.reserve(bounds_.size());
  for (const BoundsExpr& b : bounds_) {
    const int64_t lower = b.lower ? b.lower->evalLong(f) : optionBase_;
    const int64_t upper = b.upper->evalLong(f);
    // Worked out in 64 bits, since the bounds of a Long can span more than a Long holds. With
    // lower bound 0, an upper bound of -1 gives count 0 and is accepted, while -2 gives -1 and
    // raises.
    const int64_t count = upper - lower + 1;
    if (count < 0 || count > INT32_MAX) raiseError(ErrorNumber::SubscriptOutOfRange);
    bounds.push_back(ArrayBound{static_cast<int32_t>(lower), static_cast<int32_t>(count)});
  }
  Value* target = target_->locate(f);
  if (!target) raiseError(ErrorNumber::TypeMismatch);
  if (target->kind() == Kind::Array) {
    ArrRep& rep = *target->rawArray();
    if (rep.fixed || rep.locks > 0) raiseError(ErrorNumber::ArrayFixedOrLocked);
    // An array without bounds has nothing to preserve and is created afresh below.
    if (preserve_ && !rep.bounds.empty()) {
      if (bounds.size() != rep.bounds.size()) raiseError(ErrorNumber::SubscriptOutOfRange);
      for (size_t d = 0; d < bounds.size(); ++d) {
        const bool last = d + 1 == bounds.size();
        if (bounds[d].lower != rep.bounds[d].lower ||
            (!last && bounds[d].count != rep.bounds[d].count)) {
          raiseError(ErrorNumber::SubscriptOutOfRange);
        }
      }
      // With the first index varying fastest, changing the last dimension keeps every
      // surviving element at its position.
      ArrRep resized(rep.element, bounds);
      // Growing a 2 by 3 array to 2 by 5 keeps all 6 elements: the one at offsets (1, 2) sits at 1
      // + 2 * 2 = 5 before and after. When shrinking, the elements past the new end are dropped.
      const size_t keep = std::min(resized.items.size(), rep.items.size());
      for (size_t i = 0; i < keep; ++i)
        resized.items[i] = std::move(rep.items[i]);
      // The existing ArrRep is refilled rather than replaced. The checks came first, so a refused
      // Preserve leaves the array unchanged.
      rep.bounds = std::move(resized.bounds);
      rep.items = std::move(resized.items);
      return next;
    }
    // A Variant takes a fresh Variant array (or the type given with As); a declared array
    // keeps its element type.
    const bool variantTarget = target_->type.kind == Kind::Variant && !target_->type.isArray;
    const DeclaredType* element =
        variantTarget ? (element_ ? element_ : &variantElement()) : rep.element;
    *target = Value::adoptArray(new ArrRep(element, std::move(bounds)));
    return next;
  }
  // Only a plain Variant can turn from a non-array value into an array.
  if (target_->type.kind != Kind::Variant || target_->type.isArray) {
    raiseError(ErrorNumber::TypeMismatch);
  }
  *target =
      Value::adoptArray(new ArrRep(element_ ? element_ : &variantElement(), std::move(bounds)));
  return next;
}

int EraseStmt::exec(Frame& f) {
  Value* target = target_->locate(f);
  if (!target || target->kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  ArrRep& rep = *target->rawArray();
  if (rep.locks > 0) raiseError(ErrorNumber::ArrayFixedOrLocked);
  // A fixed array keeps its bounds and has its elements reset. A dynamic one loses both, so a
  // later ReDim Preserve starts afresh.
  if (rep.fixed) {
    for (Value& item : rep.items)
      item = elementDefault(*rep.element);
  } else {
    rep.bounds.clear();
    rep.items.clear();
  }
  return next;
}

// ---------------------------------------------------------------------------------------------
// Files and Debug.Print.

std::string printText(const Value& v) {
  switch (v.kind()) {
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency: {
      const std::string text = toText(v);
      // The place before the number holds the minus sign or a blank: 5 gives " 5 " and -5 gives
      // "-5 ".
      return (text.empty() || text[0] != '-' ? " " : "") + text + " ";
    }
    case Kind::Null:
      return "Null";
    case Kind::Missing:
      return "Error 448";
    case Kind::Object:
    case Kind::Array:
    case Kind::Record:
      raiseError(ErrorNumber::TypeMismatch);
    default:
      return toText(v);
  }
}

int OpenStmt::exec(Frame& f) {
  const Str path = path_->evalStr(f);
  f.in->files().open(number_->evalLong(f), path.view(), mode_);
  return next;
}

int CloseStmt::exec(Frame& f) {
  if (numbers_.empty()) {
    f.in->files().closeAll();
  } else {
    // Each file is closed before the next number is evaluated, so an error in a later number
    // leaves the earlier files closed.
    for (const ExprPtr& n : numbers_)
      f.in->files().close(n->evalLong(f));
  }
  return next;
}

int PrintStmt::exec(Frame& f) {
  Interp& in = *f.in;
  // The 0 is only a filler for Debug.Print; the choice of destination rests on number_ being null.
  const int number = number_ ? number_->evalLong(f) : 0;
  auto write = [&](std::string_view text) {
    if (number_) {
      in.files().write(number, text);
    } else {
      in.debugWrite(text);
    }
  };
  auto column = [&] { return number_ ? in.files().column(number) : in.debugColumn(); };
  bool newline = true;
  for (const PrintPart& part : parts_) {
    // Parts go out as they are evaluated, so text before a failing part has already been written.
    if (part.expr) write(printText(part.expr->eval(f)));
    // Writes 1 to 14 blanks: column 5 gets 9, and column 14, already at a zone start, gets a full
    // 14.
    if (part.separator == ',') write(std::string(static_cast<size_t>(14 - column() % 14), ' '));
    // Only the last part's value counts; with no parts newline stays true and a bare Print ends
    // the line.
    newline = part.separator == 0;
  }
  if (newline) {
    if (number_) {
      in.files().write(number, "\r\n");
    } else {
      in.debugNewline();
    }
  }
  return next;
}

namespace {

// The marks let InputStmt tell kinds apart: it turns #TRUE#, #FALSE# and #NULL# back into values,
// and quotes keep "12" a text even for a Variant. Empty writes nothing between the commas.
std::string writeText(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return {};
    case Kind::Null:
      return "#NULL#";
    case Kind::Boolean:
      return v.rawBool() ? "#TRUE#" : "#FALSE#";
    case Kind::Date:
      return "#" + toText(v) + "#";
    case Kind::Error:
      return "#ERROR " + std::to_string(v.rawError()) + "#";
    case Kind::String:
      return "\"" + std::string(v.strView()) + "\"";
    default:
      return toText(v);
  }
}

}  // namespace

int WriteStmt::exec(Frame& f) {
  const int number = number_->evalLong(f);
  std::string line;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) line += ',';
    line += writeText(items_[i]->eval(f));
  }
  line += "\r\n";
  // The line is written in one go once all items are evaluated, so a failing item writes nothing.
  f.in->files().write(number, line);
  return next;
}

int InputStmt::exec(Frame& f) {
  const int number = number_->evalLong(f);
  if (wholeLine_) {
    targets_[0]->assign(f, Value::text(f.in->files().readLine(number)), false);
    return next;
  }
  for (const ExprPtr& target : targets_) {
    bool quoted = false;
    const std::string field = f.in->files().readField(number, quoted);
    Value v;
    const Kind kind = target->type.isArray ? Kind::Array : target->type.kind;
    double number = 0;
    // Tested first, so a String variable receives #TRUE# or 12 as the characters read.
    if (kind == Kind::String || quoted) {
      v = Value::text(field);
    } else if (field == "#TRUE#" || field == "#FALSE#") {
      v = Value::boolean(field == "#TRUE#");
    } else if (field == "#NULL#") {
      v = Value::null();
    } else if (field.empty()) {
      // An empty field gives Empty to a Variant and 0 to other targets.
      v = kind == Kind::Variant ? Value() : Value::integer(0);
    } else if (parseNumber(field, number)) {
      v = Value::dbl(number);
    } else if (kind == Kind::Variant) {
      v = Value::text(field);
    } else {
      v = Value::dbl(val(field));
    }
    // Assigned before the next field is read, so a later target can depend on an earlier one, as
    // in i, a(i).
    target->assign(f, std::move(v), false);
  }
  return next;
}

}  // namespace tavlo::basic
