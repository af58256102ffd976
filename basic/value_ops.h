// Conversions between run-time values and the operators of the language on values whose kinds
// are known only at run time (Variants). Typed code takes the fast paths in expr_nodes.h; both
// follow the same rules: halves round to even, overflow is error 6, bad text error 13.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "basic/value.h"

namespace tavlo::basic {

[[noreturn]] void raiseError(int number);

enum class BinOp : uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Like,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};

// Option Compare: how texts compare in =, <, Like, InStr and friends.
enum class CompareMode : uint8_t { Binary, Text };

// Boolean, Byte, Integer, Long, Single, Double, Currency and Date.
inline bool isNumericKind(Kind k) {
  return k >= Kind::Boolean && k <= Kind::Date;
}
// Byte, Integer, Long and Boolean: values that fit a 32-bit whole number.
inline bool isWholeKind(Kind k) {
  return k == Kind::Boolean || k == Kind::Byte || k == Kind::Integer || k == Kind::Long;
}
// Single, Double and Date: values held as floating point.
inline bool isFloatKind(Kind k) {
  return k == Kind::Single || k == Kind::Double || k == Kind::Date;
}

double toDouble(const Value& v);
float toSingle(const Value& v);
int16_t toInteger(const Value& v);
int32_t toLong(const Value& v);
uint8_t toByte(const Value& v);
int64_t toCurrency(const Value& v);
double toDate(const Value& v);
bool toBoolean(const Value& v);
Str toStr(const Value& v);
std::string toText(const Value& v);
// The object of an object value (null for Nothing); type mismatch (13) otherwise.
std::shared_ptr<Dispatch> toObject(const Value& v);
// Converts to a declared kind; Variant keeps the value.
Value convertTo(const Value& v, Kind target);

// Range checks of the whole-number kinds: overflow (6) when outside.
inline int16_t checkInteger(int64_t v) {
  if (v < -32768 || v > 32767) [[unlikely]]
    raiseError(6);
  return static_cast<int16_t>(v);
}
inline int32_t checkLong(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) [[unlikely]]
    raiseError(6);
  return static_cast<int32_t>(v);
}
inline uint8_t checkByte(int64_t v) {
  if (v < 0 || v > 255) [[unlikely]]
    raiseError(6);
  return static_cast<uint8_t>(v);
}
float checkSingle(double v);
// A date serial within the years 100 to 9999; overflow (6) otherwise.
double checkDate(double serial);
int64_t doubleToCurrency(double v);
double currencyToDouble(int64_t scaled);

std::string currencyText(int64_t scaled);
std::string dateText(double serial);
// Reads "2024-01-31", "1/31/2024", "13:45:10", "1:45 PM" and combinations; false otherwise.
bool parseDate(std::string_view text, double& serial);
// The serial of a calendar date (months and days out of range roll over).
double dateSerial(int year, int month, int day);

// The kind of an arithmetic result (+ - *) of two declared kinds; Variant when either is.
// Currency ranks above Single and Double for + and -, but between them for *.
Kind arithmeticKind(BinOp op, Kind a, Kind b);
// The kind of / of two declared kinds.
Kind divisionKind(Kind a, Kind b);
// The kind of \ and Mod, and of And/Or/Xor/Eqv/Imp on whole numbers.
Kind integerOpKind(Kind a, Kind b);

Value binaryOp(BinOp op, const Value& a, const Value& b, CompareMode mode);
// +, - and * of two Integer or Long values as binaryOp gives them (a result that leaves the
// kind widens); false, and out untouched, for any other operator or operands.
bool wholeVariantArithmetic(BinOp op, const Value& a, const Value& b, Value& out);
// A whole-number result in the narrowest kind at or above the start kind that holds it (Byte,
// Integer, Long; Double beyond Long).
Value wholeResult(int64_t r, Kind start);
// A comparison (= <> < > <= >=) where the declared kinds of the operands matter: a typed
// number against a Variant text converts the text (type mismatch when it is no number), a typed
// text against a Variant compares texts; two Variants follow the Variant rules (a number sorts
// before a text). Kind::Variant marks a Variant operand.
Value compareTyped(BinOp op, const Value& a, Kind aDeclared, const Value& b, Kind bDeclared,
                   CompareMode mode);
Value negateValue(const Value& v);
Value notValue(const Value& v);
// -1, 0 or 1.
int compareText(std::string_view a, std::string_view b, CompareMode mode);
// The truth of a condition: Null counts as False.
bool conditionOf(const Value& v);

}  // namespace tavlo::basic
