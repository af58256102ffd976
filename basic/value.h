// Run-time values of the interpreter: a 16-byte tagged value whose texts, objects, arrays and
// records live in reference-counted parts. Values never leave their interpreter thread; at the
// boundary to registered objects they are converted to tavlo::Variant (see boundary.h).
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/variant.h"

namespace tavlo::basic {

// Run-time kinds, and Variant, which only static types use (a slot that may hold any kind).
enum class Kind : uint8_t {
  Empty,
  Null,
  Missing,  // an omitted optional argument
  Error,    // an error value (CVErr)
  Boolean,
  Byte,
  Integer,
  Long,
  Single,
  Double,
  Currency,
  Date,
  String,
  Object,
  Array,
  Record,
  Variant,
};

// The reference count shared by every heap part. The count is not atomic: values are confined
// to one interpreter thread.
struct HeapRep {
  uint32_t refs = 1;
};

struct StrRep : HeapRep {
  explicit StrRep(std::string t) : text(std::move(t)) {}
  std::string text;
  // The count of characters (code points) of the text and whether all are ASCII, kept from the
  // first count until the text changes (an append carries them on), so Len, Left, Mid, Right
  // and InStr need not scan the text on every call.
  static constexpr size_t kNotCounted = ~size_t{0};
  size_t chars = kNotCounted;
  bool ascii = false;
};

struct ObjRep : HeapRep {
  explicit ObjRep(std::shared_ptr<Dispatch> o) : object(std::move(o)) {}
  std::shared_ptr<Dispatch> object;
};

struct RecordType;
struct DeclaredType;
struct ArrRep;
struct RecRep;

// The most bytes a text built by the running program may have: a setting of the engine, taken
// by the interpreter's thread when a run starts. Longer texts are "Out of string space" (14).
size_t stringLimit();
void setStringLimit(size_t bytes);
[[noreturn]] void throwOutOfStringSpace();
inline void checkStringSize(size_t bytes) {
  if (bytes > stringLimit()) [[unlikely]]
    throwOutOfStringSpace();
}

// A text handle: shares the text until one holder appends to it while others still see it.
class Str {
 public:
  Str() = default;
  explicit Str(std::string text) : rep_(text.empty() ? nullptr : new StrRep(std::move(text))) {}
  explicit Str(std::string_view text) : Str(std::string(text)) {}
  Str(const Str& other) : rep_(other.rep_) {
    if (rep_) ++rep_->refs;
  }
  Str(Str&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  Str& operator=(const Str& other) {
    Str copy(other);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  Str& operator=(Str&& other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~Str() { release(); }

  // Takes a reference to a rep held elsewhere.
  static Str retain(StrRep* rep) {
    if (rep) ++rep->refs;
    return Str(rep);
  }
  // Takes over a reference the caller owned.
  static Str adopt(StrRep* rep) { return Str(rep); }
  StrRep* detach() {
    StrRep* r = rep_;
    rep_ = nullptr;
    return r;
  }

  std::string_view view() const { return rep_ ? std::string_view(rep_->text) : std::string_view(); }
  std::string text() const { return std::string(view()); }
  size_t size() const { return rep_ ? rep_->text.size() : 0; }
  bool empty() const { return size() == 0; }

  // The count of characters (code points): counted once, then kept with the text.
  size_t charCount() const {
    if (!rep_) return 0;
    if (rep_->chars == StrRep::kNotCounted) countCharacters();
    return rep_->chars;
  }
  // True when every character is ASCII, so that character positions are byte positions.
  bool isAscii() const {
    if (!rep_) return true;
    if (rep_->chars == StrRep::kNotCounted) countCharacters();
    return rep_->ascii;
  }
  // The byte offset of a character index (0-based), size() beyond the end; constant time for
  // ASCII text.
  size_t byteOffsetOf(size_t charIndex) const;

  // The text to change in place: copied first when another holder shares it. What was counted
  // of it is forgotten.
  std::string& mutableText();
  // Appends, keeping the count of characters when it was known.
  void append(std::string_view more);
  // Marks a text built only of ASCII characters (a part of ASCII text, say) as such.
  Str& knownAscii() {
    if (rep_) {
      rep_->chars = rep_->text.size();
      rep_->ascii = true;
    }
    return *this;
  }

 private:
  explicit Str(StrRep* rep) : rep_(rep) {}
  void countCharacters() const;
  void release() {
    if (rep_ && --rep_->refs == 0) delete rep_;
    rep_ = nullptr;
  }
  StrRep* rep_ = nullptr;
};

class Value {
 public:
  Value() noexcept : kind_(Kind::Empty) { bits_ = 0; }
  Value(const Value& other) noexcept : kind_(other.kind_) {
    bits_ = other.bits_;
    retain();
  }
  Value(Value&& other) noexcept : kind_(other.kind_) {
    bits_ = other.bits_;
    other.kind_ = Kind::Empty;
  }
  Value& operator=(const Value& other) noexcept {
    if (this != &other) {
      Value copy(other);
      swap(copy);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    swap(other);
    return *this;
  }
  ~Value() { release(); }
  void swap(Value& other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(bits_, other.bits_);
  }

  static Value null() { return Value(Kind::Null); }
  static Value missing() { return Value(Kind::Missing); }
  static Value errorValue(int32_t code) {
    Value v(Kind::Error);
    v.i32_ = code;
    return v;
  }
  static Value boolean(bool b) {
    Value v(Kind::Boolean);
    v.b_ = b;
    return v;
  }
  static Value byte(uint8_t x) {
    Value v(Kind::Byte);
    v.u8_ = x;
    return v;
  }
  static Value integer(int16_t x) {
    Value v(Kind::Integer);
    v.i16_ = x;
    return v;
  }
  static Value longValue(int32_t x) {
    Value v(Kind::Long);
    v.i32_ = x;
    return v;
  }
  static Value single(float x) {
    Value v(Kind::Single);
    v.f32_ = x;
    return v;
  }
  static Value dbl(double x) {
    Value v(Kind::Double);
    v.f64_ = x;
    return v;
  }
  // Currency: the amount scaled by 10,000.
  static Value currency(int64_t scaled) {
    Value v(Kind::Currency);
    v.i64_ = scaled;
    return v;
  }
  static Value date(double serial) {
    Value v(Kind::Date);
    v.f64_ = serial;
    return v;
  }
  static Value string(Str s) {
    Value v(Kind::String);
    v.p_ = s.detach();
    return v;
  }
  static Value text(std::string_view s) { return string(Str(s)); }
  static Value object(std::shared_ptr<Dispatch> o) {
    Value v(Kind::Object);
    if (o) v.p_ = new ObjRep(std::move(o));
    return v;
  }
  static Value nothing() { return Value(Kind::Object); }
  // Takes over one reference of the part.
  static Value adoptArray(ArrRep* a);
  static Value adoptRecord(RecRep* r);

  Kind kind() const { return kind_; }
  bool isHeapKind() const { return kind_ >= Kind::String && kind_ <= Kind::Record; }
  bool isNothing() const { return kind_ == Kind::Object && p_ == nullptr; }
  // How many holders share the heap part (0 for none); only for heap kinds.
  uint32_t heapRefs() const { return p_ ? p_->refs : 0; }

  // Unchecked payload access: the caller knows the kind.
  bool rawBool() const { return b_; }
  uint8_t rawByte() const { return u8_; }
  int16_t rawInteger() const { return i16_; }
  int32_t rawLong() const { return i32_; }
  float rawSingle() const { return f32_; }
  double rawDouble() const { return f64_; }
  int64_t rawCurrency() const { return i64_; }
  int32_t rawError() const { return i32_; }
  StrRep* rawStr() const { return static_cast<StrRep*>(p_); }
  ObjRep* rawObj() const { return static_cast<ObjRep*>(p_); }
  ArrRep* rawArray() const;
  RecRep* rawRecord() const;

  // A Long or a Double put into storage that holds no heap part (a parameter's fresh slot),
  // with no value in between.
  void setFreshLong(int32_t x) {
    assert(!isHeapKind() || !p_);
    kind_ = Kind::Long;
    bits_ = 0;
    i32_ = x;
  }
  void setFreshDouble(double x) {
    assert(!isHeapKind() || !p_);
    kind_ = Kind::Double;
    f64_ = x;
  }
  // Whether destroying this value has anything to release.
  bool holdsHeapPart() const { return isHeapKind() && p_; }

  // In-place writes to slots whose kind is fixed by their declaration.
  bool& boolSlot() { return b_; }
  uint8_t& byteSlot() { return u8_; }
  int16_t& integerSlot() { return i16_; }
  int32_t& longSlot() { return i32_; }
  float& singleSlot() { return f32_; }
  double& doubleSlot() { return f64_; }
  int64_t& currencySlot() { return i64_; }

  std::string_view strView() const {
    return p_ ? std::string_view(rawStr()->text) : std::string_view();
  }
  Str str() const { return Str::retain(rawStr()); }
  // Moves the text out of a String value, leaving it empty; the count of holders is kept, so a
  // text held only here can then grow in place.
  Str takeStr() {
    StrRep* rep = rawStr();
    p_ = nullptr;
    return Str::adopt(rep);
  }
  const std::shared_ptr<Dispatch>& objectRef() const;

 private:
  explicit Value(Kind k) : kind_(k) { bits_ = 0; }
  void retain() {
    if (isHeapKind() && p_) ++p_->refs;
  }
  void release() {
    if (isHeapKind() && p_ && --p_->refs == 0) destroyHeap();
  }
  void destroyHeap();

  Kind kind_;
  union {
    bool b_;
    uint8_t u8_;
    int16_t i16_;
    int32_t i32_;
    float f32_;
    double f64_;
    int64_t i64_;
    HeapRep* p_;
    uint64_t bits_;
  };
};

// The declared type of a variable, parameter, field, array element or function result.
struct DeclaredType {
  DeclaredType() = default;
  explicit DeclaredType(Kind k) : kind(k) {}

  Kind kind = Kind::Variant;           // the element kind for arrays
  const RecordType* record = nullptr;  // for Kind::Record
  std::string className;               // for Kind::Object: a registered type; empty: any object
  bool isArray = false;
  std::vector<ArrayBound> fixedBounds;  // a fixed-size array; empty with isArray: dynamic
  bool autoNew = false;                 // "As New": created on first use
  int32_t fixedLength = 0;              // String * n: always n characters; 0 for other types

  bool isScalarOf(Kind k) const { return !isArray && kind == k; }
};

// A record field of a user-defined type.
struct FieldDef {
  std::string name;
  DeclaredType type;
};

struct RecordType {
  std::string name;
  std::vector<FieldDef> fields;
  size_t weight = 0;  // values a fresh record holds, once known (see weightOf)
  // Position of the field, or -1.
  int fieldIndex(std::string_view name) const;
};

// The dimensions of an array. Up to two are kept in place, so the common array costs no
// allocation for them.
class ArrayBounds {
 public:
  ArrayBounds() = default;
  ArrayBounds(std::initializer_list<ArrayBound> list) {
    for (const ArrayBound& b : list)
      push_back(b);
  }
  ArrayBounds(const std::vector<ArrayBound>& list) {  // NOLINT: converts implicitly
    for (const ArrayBound& b : list)
      push_back(b);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ArrayBound& operator[](size_t i) { return data()[i]; }
  const ArrayBound& operator[](size_t i) const { return data()[i]; }
  // The bound of a one-dimensional array (size() is 1), kept in place.
  const ArrayBound& onlyBound() const { return inline_[0]; }
  const ArrayBound* begin() const { return data(); }
  const ArrayBound* end() const { return data() + size_; }
  void push_back(ArrayBound b) {
    if (size_ < kInline) {
      inline_[size_] = b;
    } else {
      if (size_ == kInline) heap_.assign(inline_, inline_ + kInline);
      heap_.push_back(b);
    }
    ++size_;
  }
  void clear() {
    size_ = 0;
    heap_.clear();
  }
  std::vector<ArrayBound> toVector() const { return std::vector<ArrayBound>(begin(), end()); }

 private:
  static constexpr size_t kInline = 2;
  ArrayBound* data() { return size_ > kInline ? heap_.data() : inline_; }
  const ArrayBound* data() const { return size_ > kInline ? heap_.data() : inline_; }
  ArrayBound inline_[kInline];
  std::vector<ArrayBound> heap_;
  size_t size_ = 0;
};

struct ArrRep : HeapRep {
  ArrRep(const DeclaredType* elementType, ArrayBounds b);
  const DeclaredType* element;  // owned by the program or static; outlives every value
  ArrayBounds bounds;           // empty: a dynamic array not yet dimensioned
  std::vector<Value> items;     // first index varying fastest
  bool fixed = false;           // declared with bounds: ReDim refused
  uint32_t locks = 0;  // held while an element is passed by reference or walked by For Each

  // The storage position of the element; subscript out of range (9) otherwise.
  size_t offsetOf(const int32_t* indices, size_t count) const {
    if (count == 1 && bounds.size() == 1) {
      const ArrayBound& only = bounds.onlyBound();
      const int64_t rel = static_cast<int64_t>(indices[0]) - only.lower;
      if (rel < 0 || rel >= only.count) throwSubscript();
      return static_cast<size_t>(rel);
    }
    return offsetOfDimensions(indices, count);
  }
  size_t offsetOfDimensions(const int32_t* indices, size_t count) const;
  Value& at1(int32_t index) {
    if (bounds.size() != 1) throwSubscript();
    const ArrayBound& only = bounds.onlyBound();
    const int64_t rel = static_cast<int64_t>(index) - only.lower;
    if (rel < 0 || rel >= only.count) throwSubscript();
    return items[static_cast<size_t>(rel)];
  }
  [[noreturn]] static void throwSubscript();
};

struct RecRep : HeapRep {
  explicit RecRep(const RecordType* t) : type(t) {}
  const RecordType* type;
  std::vector<Value> fields;
};

inline ArrRep* Value::rawArray() const {
  return static_cast<ArrRep*>(p_);
}
inline RecRep* Value::rawRecord() const {
  return static_cast<RecRep*>(p_);
}

// Element type declaredTypes of arrays the run time makes by itself (Split, Array, conversions).
const DeclaredType& variantElement();
const DeclaredType& stringElement();
const DeclaredType& declaredTypeOf(Kind kind);
// A fresh empty array of a ParamArray that took no arguments (UBound -1); IsMissing is true
// for it.
Value emptyParamArray();
bool isEmptyParamArray(const Value& v);

// The most values one variable may hold, nested arrays and records counted.
inline constexpr size_t kMaxValuesPerVariable = size_t{1} << 25;
// How many values a fresh variable of the type holds (saturating above the limit).
size_t weightOf(const DeclaredType& type);

// The value a fresh variable of the type holds: 0, "", Empty, Nothing, a fresh record, a
// dimensioned fixed array or an empty dynamic array.
Value defaultValue(const DeclaredType& type);
// The value of a fresh element of an array of the type (its array marks ignored).
Value elementDefault(const DeclaredType& type);
// Deep copies of arrays and records (value semantics on assignment).
Value deepCopy(const Value& v);

// A text made exactly n characters long: cut, or padded with blanks (String * n).
Str fitToLength(Str text, int32_t n);

// Stores a value into a variable, element or field: arrays and records are copied when anyone
// else still sees them, and an array that is locked refuses to be replaced (error 10).
void storeValue(Value& target, Value value);

// The names Basic's TypeName and VarType use.
std::string typeNameOf(const Value& v);
int varTypeOf(const Value& v);

}  // namespace tavlo::basic
