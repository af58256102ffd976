// The automation value: one small value type for everything that crosses a late-bound call
// (script arguments, by-name property reads, Basic variables of type Variant).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavlo {

class Dispatch;
class VariantArray;

// Type codes as Basic's VarType reports them.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Byte = 17,
  Array = 0x2000,
};

std::string_view typeName(VarType type);

// Currency: a fixed-point number scaled by 10,000.
struct Currency {
  int64_t scaled = 0;
  friend bool operator==(Currency, Currency) = default;
};

// Date: days since 30 December 1899, the time of day as the fraction.
struct Date {
  double serial = 0;
  friend bool operator==(Date, Date) = default;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(bool value) : storage_(value) {}
  Variant(uint8_t value) : storage_(value) {}
  Variant(int16_t value) : storage_(value) {}
  Variant(int32_t value) : storage_(value) {}
  Variant(float value) : storage_(value) {}
  Variant(double value) : storage_(value) {}
  Variant(Currency value) : storage_(value) {}
  Variant(Date value) : storage_(value) {}
  Variant(std::string value) : storage_(std::move(value)) {}
  Variant(std::string_view value) : storage_(std::string(value)) {}
  Variant(const char* value) : storage_(std::string(value)) {}
  Variant(std::shared_ptr<Dispatch> object) : storage_(std::move(object)) {}
  template <class T>
  requires std::is_base_of_v<Dispatch, T> Variant(std::shared_ptr<T> object)
      : storage_(std::shared_ptr<Dispatch>(std::move(object))) {}
  Variant(std::shared_ptr<VariantArray> array) : storage_(std::move(array)) {}

  static Variant null() { return Variant(NullTag{}); }
  // The value that stands for an omitted optional argument.
  static Variant missing() { return Variant(MissingTag{}); }
  static Variant errorValue(int32_t code) { return Variant(ErrorTag{code}); }
  // The object reference Nothing.
  static Variant nothing() { return Variant(std::shared_ptr<Dispatch>()); }

  VarType type() const;
  bool isEmpty() const { return std::holds_alternative<std::monostate>(storage_); }
  bool isNull() const { return std::holds_alternative<NullTag>(storage_); }
  bool isMissing() const { return std::holds_alternative<MissingTag>(storage_); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<Dispatch>>(storage_); }
  bool isArray() const { return std::holds_alternative<std::shared_ptr<VariantArray>>(storage_); }
  bool isString() const { return std::holds_alternative<std::string>(storage_); }
  // True for Integer, Long, Single, Double, Currency, Byte, Boolean and Date values.
  bool isNumeric() const;

  // Conversions by the value rules: numbers round halves to even; a value outside the target
  // range fails with overflow (6); a text that is not a number, an object or an array fails
  // with type mismatch (13); Null fails with invalid use of Null (94).
  bool toBool() const;
  uint8_t toByte() const;
  int16_t toInteger() const;
  int32_t toLong() const;
  float toSingle() const;
  double toDouble() const;
  Currency toCurrency() const;
  Date toDate() const;
  std::string toString() const;
  // The object reference (null for Nothing); type mismatch for any non-object value.
  std::shared_ptr<Dispatch> toObject() const;
  template <class T>
  std::shared_ptr<T> toObjectOf() const;
  // Converts to the given type (Variant keeps the value as it is).
  Variant convertTo(VarType type) const;

  // Direct access to the stored text; only valid when isString().
  const std::string& stringRef() const { return std::get<std::string>(storage_); }
  // Direct access to the stored object reference; only valid when isObject().
  const std::shared_ptr<Dispatch>& objectRef() const {
    return std::get<std::shared_ptr<Dispatch>>(storage_);
  }
  int32_t errorCode() const;

  // Arrays copy on write: copies of a Variant share the array until one of them changes it.
  const VariantArray& array() const;
  VariantArray& mutableArray();

  // Same type and same value; objects compare by identity.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct NullTag {
    friend bool operator==(NullTag, NullTag) = default;
  };
  struct MissingTag {
    friend bool operator==(MissingTag, MissingTag) = default;
  };
  struct ErrorTag {
    int32_t code = 0;
    friend bool operator==(ErrorTag, ErrorTag) = default;
  };
  using Storage = std::variant<std::monostate, NullTag, MissingTag, ErrorTag, bool, uint8_t,
                               int16_t, int32_t, float, double, Currency, Date, std::string,
                               std::shared_ptr<Dispatch>, std::shared_ptr<VariantArray>>;

  explicit Variant(NullTag tag) : storage_(tag) {}
  explicit Variant(MissingTag tag) : storage_(tag) {}
  explicit Variant(ErrorTag tag) : storage_(tag) {}

  [[noreturn]] void failConversion() const;
  double numericValue() const;

  Storage storage_;
};

// One dimension of an array: its lower bound and element count.
struct ArrayBound {
  int32_t lower = 0;
  int32_t count = 0;
  int32_t upper() const { return lower + count - 1; }
};

// A Basic array: declared element type, one or more dimensions with their lower bounds,
// elements stored with the first index varying fastest.
class VariantArray {
 public:
  VariantArray(VarType elementType, std::vector<ArrayBound> bounds);

  VarType elementType() const { return elementType_; }
  const std::vector<ArrayBound>& bounds() const { return bounds_; }
  int dimensions() const { return static_cast<int>(bounds_.size()); }
  size_t size() const { return elements_.size(); }

  // Element by indices, one per dimension; subscript out of range (9) otherwise.
  const Variant& at(std::span<const int32_t> indices) const;
  Variant& at(std::span<const int32_t> indices);
  // Element by its position in storage order.
  const Variant& atOffset(size_t offset) const { return elements_[offset]; }
  Variant& atOffset(size_t offset) { return elements_[offset]; }

  // ReDim: new bounds; with preserve only the last dimension may change and the elements that
  // still exist keep their values.
  void redim(std::vector<ArrayBound> bounds, bool preserve);

  // The value a fresh element of this array holds (0, "", Empty, Nothing, ...).
  static Variant defaultValueOf(VarType type);

 private:
  size_t offsetOf(std::span<const int32_t> indices) const;

  VarType elementType_;
  std::vector<ArrayBound> bounds_;
  std::vector<Variant> elements_;
};

template <class T>
std::shared_ptr<T> Variant::toObjectOf() const {
  std::shared_ptr<Dispatch> object = toObject();
  if (!object) return nullptr;
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) failConversion();
  return typed;
}

}  // namespace tavlo
