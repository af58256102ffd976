// Heap parts, defaults, copies and type names of run-time values.
#include "basic/value.h"

#include <algorithm>

#include "basic/text_encoding.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {
// Each thread has its own limit, starting at 256 MiB, so setStringLimit affects just the thread
// that calls it.
thread_local size_t currentStringLimit = size_t{256} << 20;
}

size_t stringLimit() {
  return currentStringLimit;
}

void setStringLimit(size_t bytes) {
  currentStringLimit = bytes;
}

void throwOutOfStringSpace() {
  throw AutomationError(ErrorNumber::OutOfStringSpace);
}

// Gives text that can be changed without other holders seeing it: a shared part is copied first,
// and a missing one is created. The copy is made before the old count drops, so a failed
// allocation leaves this string as it was.
std::string& Str::mutableText() {
  if (!rep_) {
    rep_ = new StrRep(std::string());
  } else if (rep_->refs > 1) {
    StrRep* copy = new StrRep(rep_->text);
    --rep_->refs;
    rep_ = copy;
  }
  // The caller may change the text through the reference, so the stored character count no longer
  // holds and has to be worked out again.
  rep_->chars = StrRep::kNotCounted;
  return rep_->text;
}

// Fills the cached count although the method is const. The cache sits in the shared part, so all
// strings that share it profit. There must be a part to write to.
void Str::countCharacters() const {
  rep_->ascii = basic::isAscii(rep_->text);
  rep_->chars = rep_->ascii ? rep_->text.size() : codePointCount(rep_->text);
}

size_t Str::byteOffsetOf(size_t charIndex) const {
  // In ASCII text a character index is a byte index. It is capped at the size, which matches the
  // slow path for an index beyond the end.
  if (isAscii()) return std::min(charIndex, size());
  return basic::byteOffsetOf(view(), charIndex);
}

// Keeps a known character count up to date, so that building a string piece by piece does not
// recount the whole text each time. The size check comes first, so a refused append changes
// nothing.
void Str::append(std::string_view more) {
  checkStringSize(size() + more.size());
  // These three are read before mutableText, which resets the count. A string without a heap part
  // counts as known: zero characters, all ASCII.
  const bool counted = !rep_ || rep_->chars != StrRep::kNotCounted;
  const size_t chars = rep_ && counted ? rep_->chars : 0;
  const bool ascii = !rep_ || (counted && rep_->ascii);
  mutableText().append(more);
  // Counts add up unless the text ended inside a character that continuation bytes at the start
  // of the part now complete.
  const bool joins =
      !ascii && !more.empty() && (static_cast<unsigned char>(more[0]) & 0xC0) == 0x80;
  // Leaves the count unknown in these cases. If the text ends in C3 and the part is A9, each
  // counts as one character alone, but together they are one, not two.
  if (!counted || joins) return;
  const bool moreAscii = basic::isAscii(more);
  rep_->chars = chars + (moreAscii ? more.size() : codePointCount(more));
  rep_->ascii = ascii && moreAscii;
}

// Takes over the pointer without raising a reference count, so the caller hands its ownership to
// the Value and must not delete the array.
Value Value::adoptArray(ArrRep* a) {
  Value v(Kind::Array);
  v.p_ = a;
  return v;
}

Value Value::adoptRecord(RecRep* r) {
  Value v(Kind::Record);
  v.p_ = r;
  return v;
}

// The pointer is stored untyped, so the kind selects the right delete. Kinds without a heap part
// do nothing. p_ is left as it is, so the caller must not use it afterwards.
void Value::destroyHeap() {
  switch (kind_) {
    case Kind::String:
      delete rawStr();
      break;
    case Kind::Object:
      delete rawObj();
      break;
    case Kind::Array:
      delete rawArray();
      break;
    case Kind::Record:
      delete rawRecord();
      break;
    default:
      break;
  }
}

// Returns a reference, so Nothing needs an empty pointer that outlives the call; the static one
// serves for that.
const std::shared_ptr<Dispatch>& Value::objectRef() const {
  static const std::shared_ptr<Dispatch> none;
  return p_ ? rawObj()->object : none;
}

// Searches in declaration order and ignores case; -1 means that there is no such field.
int RecordType::fieldIndex(std::string_view fieldName) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (equalsNoCase(fields[i].name, fieldName)) return static_cast<int>(i);
  }
  return -1;
}

// Makes one element and ignores isArray, which lets defaultValue and ArrRep pass the declared type
// of a whole array. Kinds without a case, such as Variant, start as an empty Value.
Value elementDefault(const DeclaredType& type) {
  switch (type.kind) {
    case Kind::Boolean:
      return Value::boolean(false);
    case Kind::Byte:
      return Value::byte(0);
    case Kind::Integer:
      return Value::integer(0);
    case Kind::Long:
      return Value::longValue(0);
    case Kind::Single:
      return Value::single(0);
    case Kind::Double:
      return Value::dbl(0);
    case Kind::Currency:
      return Value::currency(0);
    case Kind::Date:
      return Value::date(0);
    case Kind::String:
      // A fixed-length string starts filled with zero characters.
      if (type.fixedLength > 0) {
        return Value::text(std::string(static_cast<size_t>(type.fixedLength), '\0'));
      }
      return Value::string(Str());
    case Kind::Object:
      return Value::nothing();
    case Kind::Record: {
      auto* rec = new RecRep(type.record);
      // The record is adopted before its fields are filled, so it is freed if one of them throws.
      // Fields go through defaultValue because they can be arrays themselves.
      Value v = Value::adoptRecord(rec);
      rec->fields.reserve(type.record->fields.size());
      for (const FieldDef& f : type.record->fields)
        rec->fields.push_back(defaultValue(f.type));
      return v;
    }
    default:
      return Value();
  }
}

namespace {

// Multiplies without overflow: any product above the limit becomes the limit plus one, which
// callers read as too many. Dividing first means that the real product is never formed when it is
// too large. A zero on either side gives zero.
size_t saturatingProduct(size_t a, size_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMaxValuesPerVariable / b ? kMaxValuesPerVariable + 1 : a * b;
}

// Counts the values in one element: 1 for a plain kind, the sum of the fields for a record. A
// record of a Long and a fixed array of ten Doubles weighs 11. A nonzero weight stored in the
// record type saves the walk, and a record without fields still counts as 1.
size_t elementWeight(const DeclaredType& type) {
  if (type.kind != Kind::Record || !type.record) return 1;
  if (type.record->weight) return type.record->weight;
  size_t sum = 0;
  for (const FieldDef& f : type.record->fields) {
    sum += weightOf(f.type);
    // Stopping here keeps the sum from overflowing, as each term is at most the limit plus one.
    if (sum > kMaxValuesPerVariable) return kMaxValuesPerVariable + 1;
  }
  return std::max<size_t>(sum, 1);
}

}  // namespace

size_t weightOf(const DeclaredType& type) {
  if (!type.isArray) return elementWeight(type);
  // Without fixed bounds the count stays 1, so a dynamic array weighs as much as one of its
  // elements. A negative count is taken as 0.
  size_t count = 1;
  for (const ArrayBound& b : type.fixedBounds)
    count = saturatingProduct(count, static_cast<size_t>(std::max(b.count, 0)));
  return saturatingProduct(count, elementWeight(type));
}

// Keeps a pointer to the element type and does not own it, so the type must outlive the array. No
// bounds means no items, while a dimension with count 0 is allowed and also gives none.
ArrRep::ArrRep(const DeclaredType* elementType, ArrayBounds b)
    : element(elementType), bounds(std::move(b)) {
  size_t total = bounds.empty() ? 0 : 1;
  for (const ArrayBound& d : bounds) {
    if (d.count < 0) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
    total = saturatingProduct(total, static_cast<size_t>(d.count));
  }
  // Checked before anything is reserved, and by weight rather than item count: 1000 records of
  // weight 11 count as 11000 values.
  if (saturatingProduct(total, elementWeight(*element)) > kMaxValuesPerVariable) {
    throw AutomationError(ErrorNumber::OutOfMemory);
  }
  items.reserve(total);
  for (size_t i = 0; i < total; ++i)
    items.push_back(elementDefault(*element));
}

void ArrRep::throwSubscript() {
  throw AutomationError(ErrorNumber::SubscriptOutOfRange);
}

// The first index varies fastest. With bounds 0 To 2 and 1 To 4, the indices (2, 3) lie 2 and 2
// above their lower bounds, giving 2 * 1 + 2 * 3 = 8. The wrong number of indices is a subscript
// error too.
size_t ArrRep::offsetOfDimensions(const int32_t* indices, size_t count) const {
  if (count != bounds.size() || bounds.empty()) throwSubscript();
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < count; ++d) {
    // Worked out in 64 bits, because a large index minus a negative lower bound would overflow 32.
    const int64_t rel = static_cast<int64_t>(indices[d]) - bounds[d].lower;
    if (rel < 0 || rel >= bounds[d].count) throwSubscript();
    offset += static_cast<size_t>(rel) * stride;
    stride *= static_cast<size_t>(bounds[d].count);
  }
  return offset;
}

const DeclaredType& variantElement() {
  static const DeclaredType declared{};
  return declared;
}

const DeclaredType& stringElement() {
  static const DeclaredType declared{Kind::String};
  return declared;
}

// The numbers in the switch are positions in the table, so a new kind has to be added to both in
// step. The entries are static, so their addresses can serve as the element type of an array.
const DeclaredType& declaredTypeOf(Kind kind) {
  static const DeclaredType declaredTypes[] = {
      DeclaredType{Kind::Variant}, DeclaredType{Kind::Boolean},  DeclaredType{Kind::Byte},
      DeclaredType{Kind::Integer}, DeclaredType{Kind::Long},     DeclaredType{Kind::Single},
      DeclaredType{Kind::Double},  DeclaredType{Kind::Currency}, DeclaredType{Kind::Date},
      DeclaredType{Kind::String},  DeclaredType{Kind::Object}};
  switch (kind) {
    case Kind::Boolean:
      return declaredTypes[1];
    case Kind::Byte:
      return declaredTypes[2];
    case Kind::Integer:
      return declaredTypes[3];
    case Kind::Long:
      return declaredTypes[4];
    case Kind::Single:
      return declaredTypes[5];
    case Kind::Double:
      return declaredTypes[6];
    case Kind::Currency:
      return declaredTypes[7];
    case Kind::Date:
      return declaredTypes[8];
    case Kind::String:
      return declaredTypes[9];
    case Kind::Object:
      return declaredTypes[10];
    default:
      return declaredTypes[0];
  }
}

namespace {

// The element type of empty ParamArray arrays: a Variant, told apart by its address.
const DeclaredType& paramArrayElement() {
  static const DeclaredType declared{};
  return declared;
}

}  // namespace

Value emptyParamArray() {
  // A single dimension with count 0, so its upper bound lies one below the lower: 0 To -1.
  return Value::adoptArray(new ArrRep(&paramArrayElement(), {ArrayBound{0, 0}}));
}

// Compares addresses, not contents, so an ordinary empty Variant array is not mistaken for one. A
// copy still passes, as copyOf hands on the same element pointer.
bool isEmptyParamArray(const Value& v) {
  return v.kind() == Kind::Array && v.rawArray()->element == &paramArrayElement() &&
         v.rawArray()->items.empty();
}

Value defaultValue(const DeclaredType& type) {
  if (!type.isArray) return elementDefault(type);
  // The array points at the declared type itself, so that type must live as long as the array.
  auto* array = new ArrRep(&type, type.fixedBounds);
  array->fixed = !type.fixedBounds.empty();
  return Value::adoptArray(array);
}

namespace {

// Copies arrays and records through all their levels. Other values are returned as they are: a
// copied object value still refers to the same object, and a string can share its text because
// mutableText separates it before a change.
Value copyOf(const Value& v, bool keepFixed) {
  if (v.kind() == Kind::Array && v.rawArray()) {
    const ArrRep& from = *v.rawArray();
    // Built without bounds, so that the constructor does not fill it with defaults that would be
    // replaced at once. The real bounds follow below.
    auto* copy = new ArrRep(from.element, {});
    Value result = Value::adoptArray(copy);
    copy->bounds = from.bounds;
    copy->fixed = keepFixed && from.fixed;
    copy->items.reserve(from.items.size());
    for (const Value& item : from.items)
      copy->items.push_back(copyOf(item, false));
    return result;
  }
  if (v.kind() == Kind::Record && v.rawRecord()) {
    const RecRep& from = *v.rawRecord();
    auto* copy = new RecRep(from.type);
    Value result = Value::adoptRecord(copy);
    copy->fields.reserve(from.fields.size());
    for (const Value& field : from.fields)
      copy->fields.push_back(copyOf(field, true));
    return result;
  }
  return v;
}

}  // namespace

Value deepCopy(const Value& v) {
  // A copy of an array is dynamic wherever it goes (a Variant may ReDim it); the arrays of a
  // record's fields keep their fixed size.
  return copyOf(v, false);
}

// The length counts characters, not bytes: cutting "héllo" to 2 keeps three bytes. Shorter text is
// padded with blanks, so "ab" at length 5 gains three. n must not be negative.
Str fitToLength(Str text, int32_t n) {
  const std::string_view view = text.view();
  const size_t have = isAscii(view) ? view.size() : codePointCount(view);
  const size_t want = static_cast<size_t>(n);
  if (have == want) return text;
  if (have > want) return Str(view.substr(0, byteOffsetOf(view, want)));
  std::string padded(view);
  padded.append(want - have, ' ');
  return Str(std::move(padded));
}

// Gives arrays and records value semantics. One that has another holder is copied first, so later
// changes to either side stay apart, while a fresh result with a single reference is moved in
// without a copy. A locked target array throws before anything changes.
void storeValue(Value& target, Value value) {
  if (target.kind() == Kind::Array && target.rawArray() && target.rawArray()->locks > 0) {
    throw AutomationError(ErrorNumber::ArrayFixedOrLocked);
  }
  if ((value.kind() == Kind::Array || value.kind() == Kind::Record) && value.heapRefs() > 1) {
    value = deepCopy(value);
  }
  target = std::move(value);
}

namespace {

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Empty:
      return "Empty";
    case Kind::Null:
      return "Null";
    case Kind::Missing:
    case Kind::Error:
      return "Error";
    case Kind::Boolean:
      return "Boolean";
    case Kind::Byte:
      return "Byte";
    case Kind::Integer:
      return "Integer";
    case Kind::Long:
      return "Long";
    case Kind::Single:
      return "Single";
    case Kind::Double:
      return "Double";
    case Kind::Currency:
      return "Currency";
    case Kind::Date:
      return "Date";
    case Kind::String:
      return "String";
    case Kind::Object:
      return "Object";
    case Kind::Array:
      return "Array";
    case Kind::Record:
      return "Record";
    case Kind::Variant:
      return "Variant";
  }
  return "Variant";
}

// The numbers are those that VarType gives in Visual Basic. A missing argument reports as an error
// value, 10, and kinds without a case report as Variant, 12.
int kindCode(Kind kind) {
  switch (kind) {
    case Kind::Empty:
      return 0;
    case Kind::Null:
      return 1;
    case Kind::Integer:
      return 2;
    case Kind::Long:
      return 3;
    case Kind::Single:
      return 4;
    case Kind::Double:
      return 5;
    case Kind::Currency:
      return 6;
    case Kind::Date:
      return 7;
    case Kind::String:
      return 8;
    case Kind::Object:
      return 9;
    case Kind::Missing:
    case Kind::Error:
      return 10;
    case Kind::Boolean:
      return 11;
    case Kind::Byte:
      return 17;
    case Kind::Record:
      return 36;
    default:
      return 12;
  }
}

}  // namespace

std::string typeNameOf(const Value& v) {
  switch (v.kind()) {
    case Kind::Object:
      // Has to come first, as the next line goes through the object pointer.
      if (v.isNothing()) return "Nothing";
      return v.objectRef()->classInfo().name();
    case Kind::Array: {
      // The name comes from the declared element type, not from the items: a Variant array full of
      // Longs is "Variant()". Records and objects of a named class give their own name, such as
      // "Point()" for a record type Point.
      const DeclaredType& e = *v.rawArray()->element;
      if (e.kind == Kind::Record && e.record) return e.record->name + "()";
      if (e.kind == Kind::Object && !e.className.empty()) return e.className + "()";
      return std::string(kindName(e.kind)) + "()";
    }
    case Kind::Record:
      return v.rawRecord()->type->name;
    default:
      return std::string(kindName(v.kind()));
  }
}

int varTypeOf(const Value& v) {
  if (v.kind() == Kind::Array) {
    const Kind e = v.rawArray()->element->kind;
    // The array flag is added to the code of the element type: an array of Long gives 8192 + 3 =
    // 8195, and one of Variant gives 8204 whatever it holds.
    return 0x2000 | (e == Kind::Record ? 36 : kindCode(e));
  }
  return kindCode(v.kind());
}

}  // namespace tavlo::basic
