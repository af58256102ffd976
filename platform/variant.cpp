// Conversions and arrays of the automation value.
#include "platform/variant.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/automation_error.h"
#include "platform/dispatch.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace tavlo {

std::string_view typeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Integer:
      return "Integer";
    case VarType::Long:
      return "Long";
    case VarType::Single:
      return "Single";
    case VarType::Double:
      return "Double";
    case VarType::Currency:
      return "Currency";
    case VarType::Date:
      return "Date";
    case VarType::String:
      return "String";
    case VarType::Object:
      return "Object";
    case VarType::Error:
      return "Error";
    case VarType::Boolean:
      return "Boolean";
    case VarType::Variant:
      return "Variant";
    case VarType::Byte:
      return "Byte";
    case VarType::Array:
      return "Array";
  }
  return "Unknown";
}

VarType Variant::type() const {
  struct Visitor {
    VarType operator()(std::monostate) const { return VarType::Empty; }
    VarType operator()(NullTag) const { return VarType::Null; }
    // An omitted argument reports the same type as a real error value; errorCode tells the two
    // apart by their tags.
    VarType operator()(MissingTag) const { return VarType::Error; }
    VarType operator()(ErrorTag) const { return VarType::Error; }
    VarType operator()(bool) const { return VarType::Boolean; }
    VarType operator()(uint8_t) const { return VarType::Byte; }
    VarType operator()(int16_t) const { return VarType::Integer; }
    VarType operator()(int32_t) const { return VarType::Long; }
    VarType operator()(float) const { return VarType::Single; }
    VarType operator()(double) const { return VarType::Double; }
    VarType operator()(Currency) const { return VarType::Currency; }
    VarType operator()(Date) const { return VarType::Date; }
    VarType operator()(const std::string&) const { return VarType::String; }
    VarType operator()(const std::shared_ptr<Dispatch>&) const { return VarType::Object; }
    // An array's type is the Array bit joined with its element type, so callers test the bit
    // rather than compare with VarType::Array. A null array pointer counts as an array of Variant.
    VarType operator()(const std::shared_ptr<VariantArray>& a) const {
      return static_cast<VarType>(static_cast<uint16_t>(VarType::Array) |
                                  static_cast<uint16_t>(a ? a->elementType() : VarType::Variant));
    }
  };
  return std::visit(Visitor{}, storage_);
}

bool Variant::isNumeric() const {
  switch (type()) {
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
      return true;
    default:
      return false;
  }
}

// Always throws, which is why callers that return a value can end with it. Null gets an error of
// its own; every other value that does not convert is a type mismatch.
void Variant::failConversion() const {
  if (isNull()) throw AutomationError(ErrorNumber::InvalidUseOfNull);
  throw AutomationError(ErrorNumber::TypeMismatch);
}

int32_t Variant::errorCode() const {
  if (const auto* e = std::get_if<ErrorTag>(&storage_)) return e->code;
  // An omitted argument is the error value "parameter not found".
  if (isMissing()) return static_cast<int32_t>(0x80020004u);
  failConversion();
}

// The value as a double, following the numeric conversion rules of Basic.
double Variant::numericValue() const {
  return std::visit(
      [this](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        // The order of the branches matters: bool is an arithmetic type too, so it must be caught
        // before the general case or True would become 1 instead of -1. Null, missing, error,
        // object and array values reach the last branch and fail.
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? -1 : 0;
        } else if constexpr (std::is_arithmetic_v<T>) {
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, Currency>) {
          // Currency counts ten-thousandths: a scaled value of 12345 is 1.2345.
          return static_cast<double>(v.scaled) / 10000.0;
        } else if constexpr (std::is_same_v<T, Date>) {
          return v.serial;
        } else if constexpr (std::is_same_v<T, std::string>) {
          double value = 0;
          // Numbers are tried first, including the "&H" and "&O" forms, and only then the two
          // Boolean words in any letter case. Empty text is neither, so it fails with a type
          // mismatch, while an Empty value gives 0.
          if (parseNumber(v, value)) return value;
          const std::string_view trimmed = trimBlanks(v);
          if (equalsNoCase(trimmed, "True")) return -1;
          if (equalsNoCase(trimmed, "False")) return 0;
          failConversion();
        } else {
          failConversion();
        }
      },
      storage_);
}

bool Variant::toBool() const {
  if (const auto* b = std::get_if<bool>(&storage_)) return *b;
  // No rounding takes place, so 0.4 is True although it would become 0 as a whole number.
  return numericValue() != 0;
}

uint8_t Variant::toByte() const {
  const double v = numericValue();
  // Checked before rounding: 255.4 becomes 255, while 255.5 would round to 256 and overflows. The
  // negated form also sends NaN to the error, so the cast never sees it.
  if (!(v > -0.5 && v < 255.5)) throw AutomationError(ErrorNumber::Overflow);
  return static_cast<uint8_t>(roundHalfEven(v));
}

int16_t Variant::toInteger() const {
  if (const auto* i = std::get_if<int16_t>(&storage_)) return *i;
  return toInt16(numericValue());
}

int32_t Variant::toLong() const {
  if (const auto* i = std::get_if<int32_t>(&storage_)) return *i;
  return toInt32(numericValue());
}

float Variant::toSingle() const {
  const double v = numericValue();
  // Only finite values can overflow: 1e39 fails, but an infinity or NaN is passed on as it is.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
    throw AutomationError(ErrorNumber::Overflow);
  }
  return static_cast<float>(v);
}

double Variant::toDouble() const {
  if (const auto* d = std::get_if<double>(&storage_)) return *d;
  return numericValue();
}

Currency Variant::toCurrency() const {
  // Returned directly because a scaled value above 2^53 could lose its last digits on the way
  // through a double.
  if (const auto* c = std::get_if<Currency>(&storage_)) return *c;
  // Halves go to the even ten-thousandth: 0.03125 scales to 312.5, is rounded to 312 and so
  // becomes 0.0312.
  const double scaled = roundHalfEven(numericValue() * 10000.0);
  // The limit is 2^63 as a double, the first value too large for the cast below. NaN fails the
  // comparison and overflows as well.
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) throw AutomationError(ErrorNumber::Overflow);
  return Currency{static_cast<int64_t>(scaled)};
}

Date Variant::toDate() const {
  if (const auto* d = std::get_if<Date>(&storage_)) return *d;
  return Date{numericValue()};
}

namespace {

std::string currencyToText(Currency c) {
  const bool negative = c.scaled < 0;
  // Negated as an unsigned number, since the lowest int64_t has no positive counterpart and
  // negating it directly would be undefined.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[8];
    // Four padded digits keep the zeros after the point: 10500 leaves the fraction 500, which
    // becomes "0500", then "05", giving "1.05". The loop below stops because a nonzero fraction
    // has a nonzero digit.
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
    std::string text(digits);
    while (text.back() == '0')
      text.pop_back();
    out += "." + text;
  }
  return out;
}

// Date values print as ISO local date and time; a whole day prints its date only and a day
// fraction alone prints its time only. Serials outside the years 100 to 9999 are no dates:
// overflow (6), as converting them would be.
std::string dateToText(Date d) {
  // Besides the range, this keeps NaN and infinities away from the integer cast of the day below.
  if (!(d.serial >= -657434.0 && d.serial < 2958466.0)) {
    throw AutomationError(ErrorNumber::Overflow);
  }
  // The whole part is the day and the fraction, whatever the sign, the time of day: -1.25 is
  // 29 December 1899, 06:00.
  const double days = std::trunc(d.serial);
  double seconds = std::round(std::fabs(d.serial - days) * 86400.0);
  int64_t dayNumber = static_cast<int64_t>(days);
  // Rounding to whole seconds can fill up the day: 1.9999999 gives 86400 seconds, which must
  // become day 2 at 00:00:00, not 24:00:00. Negative serials carry forward too, as their fraction
  // also counts onward from midnight.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++dayNumber;
  }
  // Civil date from days since 1899-12-30 (days since 1970-01-01 is dayNumber - 25569).
  int64_t z = dayNumber - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t year = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month 0 is March. Five months from there hold 153 days (31, 30, 31, 30, 31), so whole-number
  // division finds the month without a table.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the counted year that began the March before, so they belong to the
  // next calendar year.
  if (month <= 2) ++year;
  const int total = static_cast<int>(seconds);
  char buffer[128];
  // Compares the serial itself, not the rounded seconds: a serial a fraction of a second past
  // midnight still prints its time, as 00:00:00. Day 0 is left to the next branch.
  if (d.serial == days && dayNumber != 0) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
  } else if (dayNumber == 0) {
    // Serial 0 has neither day nor fraction and prints as 00:00:00. The sign is lost on day 0, so
    // 0.25 and -0.25 both print 06:00:00.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02d:%02d:%02d",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), total / 3600, total / 60 % 60, total % 60);
  }
  return buffer;
}

}  // namespace

std::string Variant::toString() const {
  return std::visit(
      [this](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          // Must come before the integral branch, which would also accept bool and print 1 or 0.
          return v ? "True" : "False";
        } else if constexpr (std::is_same_v<T, float>) {
          return singleToText(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return doubleToText(v);
        } else if constexpr (std::is_integral_v<T>) {
          // A Byte is widened to int by the call, so 65 prints as "65" and not as a letter.
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, Currency>) {
          return currencyToText(v);
        } else if constexpr (std::is_same_v<T, Date>) {
          return dateToText(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else {
          failConversion();
        }
      },
      storage_);
}

std::shared_ptr<Dispatch> Variant::toObject() const {
  // The pointer is returned untested, so an object value that holds no object yields null and the
  // caller must check for it.
  if (const auto* o = std::get_if<std::shared_ptr<Dispatch>>(&storage_)) return *o;
  failConversion();
}

Variant Variant::convertTo(VarType target) const {
  switch (target) {
    case VarType::Variant:
      return *this;
    case VarType::Boolean:
      return Variant(toBool());
    case VarType::Byte:
      return Variant(toByte());
    case VarType::Integer:
      return Variant(toInteger());
    case VarType::Long:
      return Variant(toLong());
    case VarType::Single:
      return Variant(toSingle());
    case VarType::Double:
      return Variant(toDouble());
    case VarType::Currency:
      return Variant(toCurrency());
    case VarType::Date:
      return Variant(toDate());
    case VarType::String:
      return Variant(toString());
    case VarType::Object:
      return Variant(toObject());
    case VarType::Empty:
      // Empty and Null as targets drop the value whatever it was, so these two conversions cannot
      // fail.
      return Variant();
    case VarType::Null:
      return null();
    default:
      // The element type in the target is not compared and no element is converted: an array
      // passes unchanged, anything else fails.
      if (static_cast<uint16_t>(target) & static_cast<uint16_t>(VarType::Array)) {
        if (!isArray()) failConversion();
        return *this;
      }
      failConversion();
  }
}

const VariantArray& Variant::array() const {
  const auto* a = std::get_if<std::shared_ptr<VariantArray>>(&storage_);
  if (!a || !*a) failConversion();
  return **a;
}

VariantArray& Variant::mutableArray() {
  auto* a = std::get_if<std::shared_ptr<VariantArray>>(&storage_);
  if (!a || !*a) failConversion();
  // Copies of a value share one array until one of them is written to; this gives the writer its
  // own copy first. Get the reference anew after copying the value, since writing through an old
  // one would change both.
  if (a->use_count() > 1) *a = std::make_shared<VariantArray>(**a);
  return **a;
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.isArray() && b.isArray()) {
    const VariantArray& x = a.array();
    const VariantArray& y = b.array();
    if (x.elementType() != y.elementType() || x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      // Elements are compared by this same operator, so arrays nested in arrays are compared by
      // content as well.
      if (!(x.atOffset(i) == y.atOffset(i))) return false;
    }
    return true;
  }
  // The stored types must match too: Integer 1 does not equal Long 1. Objects are equal only when
  // they are the same object, and NaN does not equal itself.
  return a.storage_ == b.storage_;
}

VariantArray::VariantArray(VarType elementType, std::vector<ArrayBound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
  size_t total = 1;
  for (const ArrayBound& b : bounds_) {
    if (b.count < 0) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
    total *= static_cast<size_t>(b.count);
  }
  // The product over no dimensions is 1, but an array without dimensions has no elements.
  if (bounds_.empty()) total = 0;
  elements_.assign(total, defaultValueOf(elementType_));
}

Variant VariantArray::defaultValueOf(VarType type) {
  switch (type) {
    case VarType::Boolean:
      return Variant(false);
    case VarType::Byte:
      return Variant(uint8_t{0});
    case VarType::Integer:
      return Variant(int16_t{0});
    case VarType::Long:
      return Variant(int32_t{0});
    case VarType::Single:
      return Variant(0.0f);
    case VarType::Double:
      return Variant(0.0);
    case VarType::Currency:
      return Variant(Currency{});
    case VarType::Date:
      return Variant(Date{});
    case VarType::String:
      return Variant(std::string());
    case VarType::Object:
      return Variant::nothing();
    default:
      return Variant();
  }
}

size_t VariantArray::offsetOf(std::span<const int32_t> indices) const {
  if (indices.size() != bounds_.size()) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < bounds_.size(); ++d) {
    // Widened before subtracting, so extreme indices and lower bounds cannot overflow. A dimension
    // with count 0 rejects every index.
    const int64_t rel = static_cast<int64_t>(indices[d]) - bounds_[d].lower;
    if (rel < 0 || rel >= bounds_[d].count) {
      throw AutomationError(ErrorNumber::SubscriptOutOfRange);
    }
    // The first index varies fastest. With lower bounds of 1 and counts 3 and 4, the indices (2,
    // 3) become 1 + 2 * 3 = offset 7.
    offset += static_cast<size_t>(rel) * stride;
    stride *= static_cast<size_t>(bounds_[d].count);
  }
  return offset;
}

const Variant& VariantArray::at(std::span<const int32_t> indices) const {
  return elements_[offsetOf(indices)];
}

Variant& VariantArray::at(std::span<const int32_t> indices) {
  return elements_[offsetOf(indices)];
}

// All checks, and the building of the new array, come before the old one is touched, so a failed
// call leaves it unchanged. References obtained from `at` do not survive a successful call.
void VariantArray::redim(std::vector<ArrayBound> bounds, bool preserve) {
  if (!preserve || bounds_.empty()) {
    *this = VariantArray(elementType_, std::move(bounds));
    return;
  }
  if (bounds.size() != bounds_.size()) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
  for (size_t d = 0; d < bounds.size(); ++d) {
    const bool last = d + 1 == bounds.size();
    if (bounds[d].lower != bounds_[d].lower || (!last && bounds[d].count != bounds_[d].count)) {
      throw AutomationError(ErrorNumber::SubscriptOutOfRange);
    }
  }
  // With the first index varying fastest, changing only the last dimension keeps every
  // surviving element at its offset.
  VariantArray resized(elementType_, bounds);
  // Shrinking drops the tail, growing leaves the new places at their default: going from 3 by 4 to
  // 3 by 5 keeps 12 elements and adds 3.
  const size_t keep = std::min(resized.elements_.size(), elements_.size());
  for (size_t i = 0; i < keep; ++i)
    resized.elements_[i] = std::move(elements_[i]);
  *this = std::move(resized);
}

}  // namespace tavlo
