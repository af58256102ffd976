// Conversions and Variant operators of the Basic run time.
#include "basic/value_ops.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "basic/currency.h"
#include "basic/date_parts.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

// Converts run-time values between kinds and evaluates the language's operators on them. A typed
// converter such as toLong answers directly for the kinds it can read cheaply and sends the rest
// through numericOf, which yields a double or raises. binaryOp picks a helper by operator;
// arithmetic helpers refuse unusable operands, let Null through, choose a result kind from the
// operand kinds, compute in a wider type and then fit the result. Conversion and operator failures
// leave as a thrown AutomationError, while the text parser parseDate reports refusal by returning
// false. Nothing here keeps state between calls.
void raiseError(int number) {
  throw AutomationError(number);
}

namespace {

// The value of a numeric or numeric-text value as a double.
double numericOf(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return 0;
    case Kind::Boolean:
      // True is -1, all bits set, so the bitwise operators in logical also work as truth
      // operators.
      return v.rawBool() ? -1 : 0;
    case Kind::Byte:
      return v.rawByte();
    case Kind::Integer:
      return v.rawInteger();
    case Kind::Long:
      return v.rawLong();
    case Kind::Single:
      return v.rawSingle();
    case Kind::Double:
    case Kind::Date:
      return v.rawDouble();
    case Kind::Currency:
      return currencyToDouble(v.rawCurrency());
    case Kind::String: {
      double out = 0;
      const std::string_view text = v.strView();
      // Text is tried as a number first and only then as the words True and False, ignoring case
      // and outer blanks; any other text is a Type mismatch.
      if (parseNumber(text, out)) return out;
      const std::string_view trimmed = trimBlanks(text);
      if (equalsNoCase(trimmed, "True")) return -1;
      if (equalsNoCase(trimmed, "False")) return 0;
      raiseError(ErrorNumber::TypeMismatch);
    }
    case Kind::Null:
      // raiseError always throws, so this case and the ones like it cannot run on into the next.
      raiseError(ErrorNumber::InvalidUseOfNull);
    case Kind::Missing:
      raiseError(ErrorNumber::ArgumentNotOptional);
    default:
      raiseError(ErrorNumber::TypeMismatch);
  }
}

}  // namespace

float checkSingle(double v) {
  // The range is tested before the cast because casting a finite double beyond float's range is
  // undefined. 1e39 raises Overflow; an infinity or NaN is not finite, so it skips the test and is
  // kept as it is.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
    raiseError(ErrorNumber::Overflow);
  }
  return static_cast<float>(v);
}

double checkDate(double serial) {
  // Written as a negated range so that NaN, which fails every comparison, raises too. The upper
  // bound is exclusive, which leaves room for a time of day on the last day: 2958465.75 passes and
  // 2958466 does not.
  if (!(serial >= -657434.0 && serial < 2958466.0)) raiseError(ErrorNumber::Overflow);
  return serial;
}

int64_t doubleToCurrency(double v) {
  const double scaled = roundHalfEven(v * 10000.0);
  // The limit is 2 to the power 63, the first value too large for int64_t. It must be tested
  // before the cast, which would be undefined outside the range, and the negated form also catches
  // NaN.
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) raiseError(ErrorNumber::Overflow);
  return static_cast<int64_t>(scaled);
}

double currencyToDouble(int64_t scaled) {
  return static_cast<double>(scaled) / 10000.0;
}

double toDouble(const Value& v) {
  if (v.kind() == Kind::Double) return v.rawDouble();
  return numericOf(v);
}

float toSingle(const Value& v) {
  if (v.kind() == Kind::Single) return v.rawSingle();
  return checkSingle(numericOf(v));
}

int16_t toInteger(const Value& v) {
  switch (v.kind()) {
    case Kind::Integer:
      return v.rawInteger();
    case Kind::Byte:
      return v.rawByte();
    case Kind::Boolean:
      return v.rawBool() ? -1 : 0;
    case Kind::Long:
      // A Long is narrowed as a whole number by checkInteger; only kinds not listed here take the
      // way through a double.
      return checkInteger(v.rawLong());
    default:
      return toInt16(numericOf(v));
  }
}

int32_t toLong(const Value& v) {
  switch (v.kind()) {
    case Kind::Long:
      return v.rawLong();
    case Kind::Integer:
      return v.rawInteger();
    case Kind::Byte:
      return v.rawByte();
    case Kind::Boolean:
      return v.rawBool() ? -1 : 0;
    default:
      return toInt32(numericOf(v));
  }
}

uint8_t toByte(const Value& v) {
  const double d = numericOf(v);
  // The bounds are those of the rounded result: -0.5 rounds to the even 0 and is let in, while
  // 255.5 would round to 256 and is refused. True reads as -1 and so overflows.
  if (!(d >= -0.5 && d < 255.5)) raiseError(ErrorNumber::Overflow);
  return static_cast<uint8_t>(roundHalfEven(d));
}

int64_t toCurrency(const Value& v) {
  if (v.kind() == Kind::Currency) return v.rawCurrency();
  if (isWholeKind(v.kind())) {
    // Widened to 64 bits before scaling, because the largest Long times 10,000 is 21474836470000,
    // far beyond 32 bits.
    return static_cast<int64_t>(toLong(v)) * kCurrencyScale;
  }
  if (v.kind() == Kind::String) {
    // Decimal text converts exactly ("0.1" is one tenth, not the nearest binary fraction).
    int64_t scaled = 0;
    // Text this parser refuses is not an error yet: it goes on to numericOf, which also knows True
    // and False, and is then scaled through a double.
    if (parseCurrencyText(v.strView(), scaled)) return scaled;
  }
  return doubleToCurrency(numericOf(v));
}

double toDate(const Value& v) {
  if (v.kind() == Kind::Date) return v.rawDouble();
  if (v.kind() == Kind::String) {
    double serial = 0;
    // Text is read as a date before it is read as a plain serial number, and only the number is
    // range-checked here. Unlike numericOf, this path does not take the words True and False; they
    // are a Type mismatch.
    if (parseDate(v.strView(), serial)) return serial;
    double number = 0;
    if (parseNumber(v.strView(), number)) return checkDate(number);
    raiseError(ErrorNumber::TypeMismatch);
  }
  return checkDate(numericOf(v));
}

bool toBoolean(const Value& v) {
  switch (v.kind()) {
    case Kind::Boolean:
      return v.rawBool();
    case Kind::Integer:
      return v.rawInteger() != 0;
    case Kind::Long:
      return v.rawLong() != 0;
    default:
      return numericOf(v) != 0;
  }
}

std::string currencyText(int64_t scaled) {
  return Variant(Currency{scaled}).toString();
}

std::string dateText(double serial) {
  return Variant(tavlo::Date{serial}).toString();
}

std::string toText(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return {};
    case Kind::String:
      return std::string(v.strView());
    case Kind::Boolean:
      return v.rawBool() ? "True" : "False";
    case Kind::Byte:
      return std::to_string(v.rawByte());
    case Kind::Integer:
      return std::to_string(v.rawInteger());
    case Kind::Long:
      return std::to_string(v.rawLong());
    case Kind::Single:
      return singleToText(v.rawSingle());
    case Kind::Double:
      return doubleToText(v.rawDouble());
    case Kind::Currency:
      return currencyText(v.rawCurrency());
    case Kind::Date:
      return dateText(v.rawDouble());
    case Kind::Error:
      // An error value can be turned into text although checkValidOperand bars it from arithmetic
      // and comparison, so joining one with the & operator gives text such as "Error 13".
      return "Error " + std::to_string(v.rawError());
    case Kind::Null:
      raiseError(ErrorNumber::InvalidUseOfNull);
    case Kind::Missing:
      raiseError(ErrorNumber::ArgumentNotOptional);
    default:
      raiseError(ErrorNumber::TypeMismatch);
  }
}

Str toStr(const Value& v) {
  // Shares the existing text by raising its reference count. A caller that then appends gets its
  // own copy first, so v keeps its text.
  if (v.kind() == Kind::String) return v.str();
  return Str(toText(v));
}

std::shared_ptr<Dispatch> toObject(const Value& v) {
  if (v.kind() == Kind::Object) return v.objectRef();
  raiseError(ErrorNumber::TypeMismatch);
}

Value convertTo(const Value& v, Kind target) {
  switch (target) {
    case Kind::Variant:
      return v;
    case Kind::Boolean:
      return Value::boolean(toBoolean(v));
    case Kind::Byte:
      return Value::byte(toByte(v));
    case Kind::Integer:
      return Value::integer(toInteger(v));
    case Kind::Long:
      return Value::longValue(toLong(v));
    case Kind::Single:
      return Value::single(toSingle(v));
    case Kind::Double:
      return Value::dbl(toDouble(v));
    case Kind::Currency:
      return Value::currency(toCurrency(v));
    case Kind::Date:
      return Value::date(toDate(v));
    case Kind::String:
      return Value::string(toStr(v));
    case Kind::Object:
      // Objects, arrays and records are only checked, never converted. The returned Value shares
      // the heap part with v, so value semantics for arrays and records still need storeValue or
      // deepCopy afterwards.
      if (v.kind() != Kind::Object) raiseError(ErrorNumber::TypeMismatch);
      return v;
    case Kind::Array:
      if (v.kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
      return v;
    case Kind::Record:
      if (v.kind() != Kind::Record) raiseError(ErrorNumber::TypeMismatch);
      return v;
    default:
      return v;
  }
}

// ---------------------------------------------------------------------------------------------
// Dates: serial days since 30 December 1899, the time of day as the fraction.

double dateSerial(int year, int month, int day) {
  return static_cast<double>(dayNumberOf(year, month, day));
}

namespace {

bool readInt(std::string_view& s, int& out, int maxDigits) {
  int digits = 0;
  int value = 0;
  // Stops after maxDigits digits and leaves the rest in s: "2024" with a limit of 2 yields 20 and
  // leaves "24". The limit also keeps value from overflowing, so callers must pass a small one.
  // With no digit at all, out becomes 0 and the result is false.
  while (!s.empty() && s.front() >= '0' && s.front() <= '9' && digits < maxDigits) {
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  out = value;
  return digits > 0;
}

void skipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
}

// "hh:mm[:ss] [AM|PM]" at the start of s.
bool readTime(std::string_view& s, double& fraction) {
  int h = 0, m = 0, sec = 0;
  // Parsing runs on a copy, so s and fraction change only when the whole time is accepted. "2:30
  // PM" becomes hour 14, that is 52200 of 86400 seconds, or about 0.604.
  std::string_view t = s;
  if (!readInt(t, h, 2) || t.empty() || t.front() != ':') return false;
  t.remove_prefix(1);
  if (!readInt(t, m, 2)) return false;
  if (!t.empty() && t.front() == ':') {
    t.remove_prefix(1);
    if (!readInt(t, sec, 2)) return false;
  }
  skipBlanks(t);
  if (t.size() >= 2 && (t[1] == 'M' || t[1] == 'm')) {
    const char ap = t[0];
    if (ap == 'A' || ap == 'a' || ap == 'P' || ap == 'p') {
      // With a marker the hour must be on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12, and
      // "14:00 PM" is refused.
      if (h < 1 || h > 12) return false;
      if (ap == 'P' || ap == 'p') {
        if (h != 12) h += 12;
      } else if (h == 12) {
        h = 0;
      }
      t.remove_prefix(2);
    }
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  fraction = (h * 3600 + m * 60 + sec) / 86400.0;
  s = t;
  return true;
}

bool validDay(int year, int month, int day) {
  // The month is checked first because it indexes the table of lengths below. That table gives
  // February 29 days, and the last line takes the 29th away in common years: 2000 has it, 1900
  // does not.
  if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999) return false;
  static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > lengths[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

}  // namespace

namespace {

// An English month name, in full or its first three letters.
bool readMonthName(std::string_view& t, int& month) {
  size_t n = 0;
  // Takes the whole run of letters as one word, so only the full name or exactly three letters
  // match: "Jan" and "January" do, "Janu" does not. t moves on only after a match.
  while (n < t.size() && ((t[n] >= 'A' && t[n] <= 'Z') || (t[n] >= 'a' && t[n] <= 'z')))
    ++n;
  if (n < 3) return false;
  const std::string_view word = t.substr(0, n);
  for (int m = 1; m <= 12; ++m) {
    const std::string_view name = monthName(m, false);
    if (equalsNoCase(word, name) || (n == 3 && equalsNoCase(word, name.substr(0, 3)))) {
      month = m;
      t.remove_prefix(n);
      return true;
    }
  }
  return false;
}

void skipDateSeparators(std::string_view& t) {
  while (!t.empty() &&
         (t.front() == ' ' || t.front() == '\t' || t.front() == '-' || t.front() == ',')) {
    t.remove_prefix(1);
  }
}

// "31 January 2024", "31-Jan-24", "January 31, 2024", "Jan 31 2024" at the start of t.
bool readNamedDate(std::string_view& text, int& year, int& month, int& day) {
  std::string_view t = text;
  // A leading number must be the day and be followed by a month name. A numeric date such as
  // "3/5/2024" therefore fails here and is left, unconsumed, to the second attempt in parseDate.
  if (readInt(t, day, 2)) {
    skipDateSeparators(t);
    if (!readMonthName(t, month)) return false;
  } else if (readMonthName(t, month)) {
    skipDateSeparators(t);
    if (!readInt(t, day, 2)) return false;
  } else {
    return false;
  }
  skipDateSeparators(t);
  std::string_view digits = t;
  if (!readInt(t, year, 4)) return false;
  // Goes by the number of digits read, not by the value: "24" becomes 2024 and "85" becomes 1985,
  // but "0024" stays 24 and is later refused by validDay.
  if (digits.size() - t.size() <= 2) year += year < 30 ? 2000 : 1900;
  text = t;
  return true;
}

}  // namespace

bool parseDate(std::string_view text, double& serial) {
  std::string_view s = trimBlanks(text);
  if (s.empty()) return false;
  double day = 0;
  bool haveDay = false;
  {
    int year = 0, month = 0, dayOfMonth = 0;
    std::string_view t = s;
    if (readNamedDate(t, year, month, dayOfMonth)) {
      // Text that has the form of a date but names an impossible day, such as "30 February 2024",
      // fails at once instead of being tried in another form.
      if (!validDay(year, month, dayOfMonth)) return false;
      day = dateSerial(year, month, dayOfMonth);
      haveDay = true;
      s = t;
      skipBlanks(s);
    }
  }
  if (!haveDay) {
    std::string_view t = s;
    int a = 0, b = 0, c = 0;
    // A time alone also begins with digits: in "14:30" the next character is a colon, so this test
    // fails, s is untouched and the time is read below with day 0.
    if (readInt(t, a, 4) && !t.empty() && (t.front() == '-' || t.front() == '/')) {
      const char sep = t.front();
      t.remove_prefix(1);
      // Both separators must be the same, so "2024-3/5" does not count as a date.
      if (readInt(t, b, 2) && !t.empty() && t.front() == sep) {
        t.remove_prefix(1);
        if (readInt(t, c, 4)) {
          int year = 0, month = 0, dayOfMonth = 0;
          // A dash always means year first; with slashes the year comes first only when the first
          // number cannot be a day. "2024/3/5" and "3/5/2024" are both 5 March 2024. Only the
          // month-first form widens short years, so "24-03-05" keeps year 24 and fails validDay.
          if (sep == '-' || a > 31) {
            year = a, month = b, dayOfMonth = c;  // year-month-day, year/month/day
          } else {
            month = a, dayOfMonth = b, year = c;  // month/day/year
            if (year < 100) year += year < 30 ? 2000 : 1900;
          }
          if (!validDay(year, month, dayOfMonth)) return false;
          day = dateSerial(year, month, dayOfMonth);
          haveDay = true;
          s = t;
          if (!s.empty() && (s.front() == 'T' || s.front() == ' ')) s.remove_prefix(1);
          skipBlanks(s);
        }
      }
    }
  }
  double fraction = 0;
  bool haveTime = false;
  if (!s.empty()) {
    // Whatever follows the date must be a time; any other remainder refuses the whole text, and
    // serial is then left as the caller had it.
    if (!readTime(s, fraction)) return false;
    haveTime = true;
    skipBlanks(s);
  }
  if (!s.empty() || (!haveDay && !haveTime)) return false;
  // The time of day is the fraction whatever the sign of the day.
  serial = day >= 0 ? day + fraction : day - fraction;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Result kinds.

namespace {

// Rank of the numeric lattice: Byte < Integer < Long < Single < Double; Currency and Date
// are handled apart.
int rankOf(Kind k) {
  switch (k) {
    case Kind::Byte:
      return 1;
    // Empty and Boolean count as Integer, so adding two Booleans gives an Integer.
    case Kind::Empty:
    case Kind::Boolean:
    case Kind::Integer:
      return 2;
    case Kind::Long:
      return 3;
    case Kind::Single:
      return 4;
    default:
      return 5;  // Double, and text read as a number
  }
}

Kind kindOfRank(int rank) {
  switch (rank) {
    case 1:
      return Kind::Byte;
    case 2:
      return Kind::Integer;
    case 3:
      return Kind::Long;
    case 4:
      return Kind::Single;
    default:
      return Kind::Double;
  }
}

}  // namespace

Kind arithmeticKind(BinOp op, Kind a, Kind b) {
  if (a == Kind::Variant || b == Kind::Variant) return Kind::Variant;
  // Currency is tested before Date, so it wins when the two meet. It keeps its kind with every
  // other partner except when multiplied by a Double.
  if (a == Kind::Currency || b == Kind::Currency) {
    const Kind other = a == Kind::Currency ? b : a;
    return op == BinOp::Mul && other == Kind::Double ? Kind::Double : Kind::Currency;
  }
  if (a == Kind::Date || b == Kind::Date) return Kind::Date;
  // Otherwise the wider operand decides. Long with Single is the exception because a float has 24
  // bits of precision and cannot hold a Long such as 16777217 exactly.
  const int ra = rankOf(a), rb = rankOf(b);
  // Single with Long widens to Double.
  if ((ra == 4 && rb == 3) || (ra == 3 && rb == 4)) return Kind::Double;
  return kindOfRank(std::max(ra, rb));
}

Kind divisionKind(Kind a, Kind b) {
  if (a == Kind::Variant || b == Kind::Variant) return Kind::Variant;
  const int ra = rankOf(a), rb = rankOf(b);
  // Single survives only with Single or with something no wider than Integer. All else, two
  // Integers included, divides as Double, so 7 / 2 is 3.5; Currency and Date also land here
  // through rankOf's default.
  if ((ra == 4 && rb <= 2) || (rb == 4 && ra <= 2) || (ra == 4 && rb == 4)) return Kind::Single;
  return Kind::Double;
}

Kind integerOpKind(Kind a, Kind b) {
  if (a == Kind::Variant || b == Kind::Variant) return Kind::Variant;
  if (a == Kind::Byte && b == Kind::Byte) return Kind::Byte;
  // Wider operands, Doubles and text included, give Long because the callers first turn both sides
  // into Longs.
  if (rankOf(a) <= 2 && rankOf(b) <= 2) return Kind::Integer;
  return Kind::Long;
}

// ---------------------------------------------------------------------------------------------
// Variant operators.

namespace {

Kind valueKindForOps(const Value& v) {
  // Text and Empty take part in arithmetic as numbers.
  switch (v.kind()) {
    case Kind::String:
      return Kind::Double;
    case Kind::Empty:
      return Kind::Integer;
    default:
      return v.kind();
  }
}

Value floatResult(double r, Kind kind) {
  if (kind == Kind::Single) {
    // A finite Single result too large for a float is returned as a Double instead of raising:
    // 3E38 + 3E38 gives 6E38. Double has nothing wider to go to, so there an infinite result is an
    // Overflow.
    if (std::isfinite(r) && std::fabs(r) > std::numeric_limits<float>::max()) {
      return Value::dbl(r);
    }
    return Value::single(static_cast<float>(r));
  }
  if (!std::isfinite(r)) raiseError(ErrorNumber::Overflow);
  if (kind == Kind::Date) return Value::date(checkDate(r));
  return Value::dbl(r);
}

void checkValidOperand(const Value& v) {
  // The operators call this before they look for Null, so Null plus an object is a Type mismatch,
  // not Null. Null, Empty and text pass.
  switch (v.kind()) {
    case Kind::Object:
    case Kind::Array:
    case Kind::Record:
    case Kind::Error:
      raiseError(ErrorNumber::TypeMismatch);
    case Kind::Missing:
      raiseError(ErrorNumber::ArgumentNotOptional);
    default:
      break;
  }
}

Value arithmetic(BinOp op, const Value& a, const Value& b) {
  checkValidOperand(a);
  checkValidOperand(b);
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  if (op == BinOp::Add) {
    const bool sa = a.kind() == Kind::String, sb = b.kind() == Kind::String;
    // Two texts are joined, so "1" + "2" is "12", and Empty beside a text counts as "". A text
    // with a number falls through to arithmetic instead: "1" + 2 is the Double 3.
    if ((sa && sb) || (sa && b.kind() == Kind::Empty) || (sb && a.kind() == Kind::Empty)) {
      Str s = toStr(a);
      s.append(toStr(b).view());
      return Value::string(std::move(s));
    }
  }
  const Kind ka = valueKindForOps(a), kb = valueKindForOps(b);
  Kind kind = arithmeticKind(op, ka, kb);
  // The difference of two dates is a number of days, not a date; a date plus or minus a number
  // stays a Date.
  if (op == BinOp::Sub && ka == Kind::Date && kb == Kind::Date) kind = Kind::Double;
  if (kind == Kind::Currency) {
    // Sums work directly on the scaled amounts: 1.50 + 0.25 is 15000 + 2500 = 17500. A product
    // would carry the scale twice, hence the separate currencyMultiply.
    const int64_t x = toCurrency(a), y = toCurrency(b);
    int64_t r = 0;
    if (op == BinOp::Add) {
      if (__builtin_add_overflow(x, y, &r)) raiseError(ErrorNumber::Overflow);
    } else if (op == BinOp::Sub) {
      if (__builtin_sub_overflow(x, y, &r)) raiseError(ErrorNumber::Overflow);
    } else {
      r = currencyMultiply(x, y);
    }
    return Value::currency(r);
  }
  if (kind == Kind::Byte || kind == Kind::Integer || kind == Kind::Long) {
    // 64 bits hold even the product of two Longs, so nothing overflows before wholeResult picks
    // the kind: Integers 30000 + 10000 give the Long 40000.
    const int64_t x = toLong(a), y = toLong(b);
    const int64_t r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
    return wholeResult(r, kind);
  }
  const double x = toDouble(a), y = toDouble(b);
  const double r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
  return floatResult(r, kind);
}

Value division(const Value& a, const Value& b) {
  checkValidOperand(a);
  checkValidOperand(b);
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  const Kind kind = divisionKind(valueKindForOps(a), valueKindForOps(b));
  const double x = toDouble(a), y = toDouble(b);
  // Tested before dividing, since floating-point division would quietly give infinity or NaN. 5 /
  // 0 is a division by zero, while 0 / 0 is reported as Overflow.
  if (y == 0) raiseError(x == 0 ? ErrorNumber::Overflow : ErrorNumber::DivisionByZero);
  return floatResult(x / y, kind);
}

Value integerDivision(BinOp op, const Value& a, const Value& b) {
  checkValidOperand(a);
  checkValidOperand(b);
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  const Kind kind = integerOpKind(valueKindForOps(a), valueKindForOps(b));
  const int64_t x = toLong(a), y = toLong(b);
  if (y == 0) raiseError(ErrorNumber::DivisionByZero);
  const int64_t r = op == BinOp::IntDiv ? x / y : x % y;
  return wholeResult(r, kind);
}

Value power(const Value& a, const Value& b) {
  checkValidOperand(a);
  checkValidOperand(b);
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  const double x = toDouble(a), y = toDouble(b);
  if (x == 0 && y < 0) raiseError(ErrorNumber::DivisionByZero);
  const double r = std::pow(x, y);
  // pow gives NaN for a negative base with a fractional exponent, such as (-8) ^ 0.5. It is tested
  // before the overflow check because NaN is not finite either and would be reported as Overflow.
  if (std::isnan(r)) raiseError(ErrorNumber::InvalidProcedureCall);
  if (!std::isfinite(r)) raiseError(ErrorNumber::Overflow);
  return Value::dbl(r);
}

// -1, 0, 1 for two values of a comparison; Null is handled by the caller.
int compareValues(const Value& a, const Value& b, CompareMode mode) {
  checkValidOperand(a);
  checkValidOperand(b);
  const bool sa = a.kind() == Kind::String, sb = b.kind() == Kind::String;
  if (sa && sb) return compareText(a.strView(), b.strView(), mode);
  if (sa && b.kind() == Kind::Empty) return compareText(a.strView(), {}, mode);
  if (sb && a.kind() == Kind::Empty) return compareText({}, b.strView(), mode);
  // No parsing is tried here, so the text "10" is greater than the number 99. compareTyped handles
  // the cases where declared types call for another rule.
  if (sa || sb) {
    // A number sorts before any text.
    return sa ? 1 : -1;
  }
  // Compared as scaled integers because large amounts that differ in the last place can become the
  // same double.
  if (a.kind() == Kind::Currency && b.kind() == Kind::Currency) {
    return a.rawCurrency() < b.rawCurrency() ? -1 : a.rawCurrency() > b.rawCurrency() ? 1 : 0;
  }
  if (isWholeKind(a.kind()) && isWholeKind(b.kind())) {
    const int32_t x = toLong(a), y = toLong(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const double x = toDouble(a), y = toDouble(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

Value comparison(BinOp op, const Value& a, const Value& b, CompareMode mode) {
  // Null is looked for before compareValues checks the operands, so comparing Null with an object
  // gives Null and does not raise.
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  const int c = compareValues(a, b, mode);
  bool r = false;
  switch (op) {
    case BinOp::Eq:
      r = c == 0;
      break;
    case BinOp::Ne:
      r = c != 0;
      break;
    case BinOp::Lt:
      r = c < 0;
      break;
    case BinOp::Gt:
      r = c > 0;
      break;
    case BinOp::Le:
      r = c <= 0;
      break;
    default:
      r = c >= 0;
      break;
  }
  return Value::boolean(r);
}

Value logical(BinOp op, const Value& a, const Value& b) {
  checkValidOperand(a);
  checkValidOperand(b);
  const bool na = a.kind() == Kind::Null, nb = b.kind() == Kind::Null;
  // Null is an unknown value, and the result is known only when the other side settles it alone: 0
  // And Null is 0, -1 Or Null is -1, Null Imp -1 is -1 and 0 Imp Null is True. Xor and Eqv always
  // depend on both sides, so they give Null.
  if (na || nb) {
    if (na && nb) return Value::null();
    const Value& other = na ? b : a;
    const int32_t o = toLong(other);
    switch (op) {
      case BinOp::And:
        return o == 0 ? other : Value::null();
      case BinOp::Or:
        return o == -1 ? other : Value::null();
      case BinOp::Imp:
        if (na) return o == -1 ? other : Value::null();
        return o == 0 ? Value::boolean(true) : Value::null();
      default:
        return Value::null();
    }
  }
  const bool bothBool = a.kind() == Kind::Boolean && b.kind() == Kind::Boolean;
  const int32_t x = toLong(a), y = toLong(b);
  int32_t r = 0;
  switch (op) {
    case BinOp::And:
      r = x & y;
      break;
    case BinOp::Or:
      r = x | y;
      break;
    case BinOp::Xor:
      r = x ^ y;
      break;
    case BinOp::Eqv:
      r = ~(x ^ y);
      break;
    default:
      r = ~x | y;
      break;
  }
  // Two Booleans enter as 0 or -1, and every operator here maps those to 0 or -1 again, so testing
  // for non-zero loses nothing.
  if (bothBool) return Value::boolean(r != 0);
  const Kind kind = integerOpKind(valueKindForOps(a), valueKindForOps(b));
  // The cast keeps the low bits that belong to the operand kind: for two equal Bytes, Eqv computes
  // -1 in 32 bits and returns 255.
  if (kind == Kind::Byte) return Value::byte(static_cast<uint8_t>(r));
  if (kind == Kind::Integer) return Value::integer(static_cast<int16_t>(r));
  return Value::longValue(r);
}

bool compareResultOf(BinOp op, int c) {
  switch (op) {
    case BinOp::Eq:
      return c == 0;
    case BinOp::Ne:
      return c != 0;
    case BinOp::Lt:
      return c < 0;
    case BinOp::Gt:
      return c > 0;
    case BinOp::Le:
      return c <= 0;
    default:
      return c >= 0;
  }
}

int compareNumbers(double x, double y) {
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Value compareTyped(BinOp op, const Value& a, Kind aDeclared, const Value& b, Kind bDeclared,
                   CompareMode mode) {
  if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
  const bool aVariant = aDeclared == Kind::Variant, bVariant = bDeclared == Kind::Variant;
  // When both sides are Variants, or neither is, the values' own kinds decide. With exactly one
  // Variant, the typed side decides below.
  if (aVariant == bVariant) {
    if (!aVariant && (a.kind() == Kind::String) != (b.kind() == Kind::String)) {
      // A typed text against a typed number compares numbers.
      return Value::boolean(compareResultOf(op, compareNumbers(toDouble(a), toDouble(b))));
    }
    return comparison(op, a, b, mode);
  }
  const Value& typed = aVariant ? b : a;
  const Value& other = aVariant ? a : b;
  int c = 0;
  // A typed String "10" against a Variant 9 compares the texts "10" and "9" and is less. A typed
  // number 9 against a Variant "10" compares numbers, and there text that is no number raises Type
  // mismatch.
  if (typed.kind() == Kind::String) {
    const Str text = other.kind() == Kind::Empty ? Str() : toStr(other);
    c = compareText(typed.strView(), text.view(), mode);
  } else {
    c = compareNumbers(toDouble(typed), toDouble(other));
  }
  // c was worked out as typed against other; when a is the Variant the sides were swapped, so the
  // sign is turned back to mean a against b.
  if (aVariant) c = -c;
  return Value::boolean(compareResultOf(op, c));
}

int compareText(std::string_view a, std::string_view b, CompareMode mode) {
  if (mode == CompareMode::Text) return compareNoCase(a, b);
  // Compares byte by byte, so case matters. The library promises only the sign of its result,
  // which the next line reduces to -1, 0 or 1.
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Value wholeResult(int64_t r, Kind start) {
  // Climbs from the starting kind to the first one that holds the result and never goes below the
  // start: Byte 3 - 5 gives Integer -2, Long 2 + 3 stays Long, and 2147483647 + 1 becomes a
  // Double.
  if (start == Kind::Byte && r >= 0 && r <= 255) return Value::byte(static_cast<uint8_t>(r));
  if ((start == Kind::Byte || start == Kind::Integer) && r >= -32768 && r <= 32767) {
    return Value::integer(static_cast<int16_t>(r));
  }
  if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()) {
    return Value::longValue(static_cast<int32_t>(r));
  }
  return Value::dbl(static_cast<double>(r));
}

bool wholeVariantArithmetic(BinOp op, const Value& a, const Value& b, Value& out) {
  if (op != BinOp::Add && op != BinOp::Sub && op != BinOp::Mul) return false;
  const Kind ka = a.kind(), kb = b.kind();
  // A shortcut for Integer and Long operands that gives the same result as arithmetic. On false,
  // out is untouched and the caller must take the general way through binaryOp.
  if ((ka != Kind::Integer && ka != Kind::Long) || (kb != Kind::Integer && kb != Kind::Long)) {
    return false;
  }
  // Both operands are read before out is written, so out may be one of them.
  const int64_t x = ka == Kind::Integer ? a.rawInteger() : a.rawLong();
  const int64_t y = kb == Kind::Integer ? b.rawInteger() : b.rawLong();
  const int64_t r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
  out = wholeResult(r, ka == Kind::Integer && kb == Kind::Integer ? Kind::Integer : Kind::Long);
  return true;
}

Value binaryOp(BinOp op, const Value& a, const Value& b, CompareMode mode) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
      return arithmetic(op, a, b);
    case BinOp::Div:
      return division(a, b);
    case BinOp::IntDiv:
    case BinOp::Mod:
      return integerDivision(op, a, b);
    case BinOp::Pow:
      return power(a, b);
    case BinOp::Concat: {
      // Null joined with a text counts as "", and only two Nulls give Null. It must be handled
      // before toStr, which raises on Null.
      if (a.kind() == Kind::Null && b.kind() == Kind::Null) return Value::null();
      Str s = a.kind() == Kind::Null ? Str() : toStr(a);
      if (b.kind() != Kind::Null) s.append(toStr(b).view());
      return Value::string(std::move(s));
    }
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge:
      return comparison(op, a, b, mode);
    case BinOp::Like:
      if (a.kind() == Kind::Null || b.kind() == Kind::Null) return Value::null();
      return Value::boolean(like(toStr(a).view(), toStr(b).view(), mode == CompareMode::Text));
    case BinOp::Is:
      if (a.kind() != Kind::Object || b.kind() != Kind::Object) {
        raiseError(ErrorNumber::ObjectRequired);
      }
      // Tests whether both sides refer to the same object, not whether two objects have equal
      // contents.
      return Value::boolean(a.objectRef().get() == b.objectRef().get());
    default:
      return logical(op, a, b);
  }
}

Value negateValue(const Value& v) {
  checkValidOperand(v);
  switch (v.kind()) {
    case Kind::Null:
      return Value::null();
    case Kind::Empty:
      return Value::integer(0);
    case Kind::Boolean:
      return Value::integer(v.rawBool() ? 1 : 0);
    case Kind::Byte:
      // Byte has no negative values, so the result moves to Integer: 5 becomes -5.
      return Value::integer(static_cast<int16_t>(-v.rawByte()));
    case Kind::Integer:
      // Negated in 64 bits because -32768 has no positive Integer counterpart; it becomes the Long
      // 32768. In the same way, the lowest Long becomes a Double.
      return wholeResult(-static_cast<int64_t>(v.rawInteger()), Kind::Integer);
    case Kind::Long:
      return wholeResult(-static_cast<int64_t>(v.rawLong()), Kind::Long);
    case Kind::Single:
      return Value::single(-v.rawSingle());
    case Kind::Currency:
      // The lowest 64-bit amount has no positive counterpart and negating it would be undefined,
      // so it raises instead.
      if (v.rawCurrency() == std::numeric_limits<int64_t>::min()) {
        raiseError(ErrorNumber::Overflow);
      }
      return Value::currency(-v.rawCurrency());
    case Kind::Date:
      return Value::date(checkDate(-v.rawDouble()));
    default:
      return Value::dbl(-toDouble(v));
  }
}

Value notValue(const Value& v) {
  checkValidOperand(v);
  switch (v.kind()) {
    case Kind::Null:
      return Value::null();
    case Kind::Boolean:
      // A Boolean is flipped and stays Boolean, while numbers have their bits inverted: Not 5 is
      // -6 for an Integer and 250 for a Byte.
      return Value::boolean(!v.rawBool());
    case Kind::Empty:
      return Value::integer(-1);
    case Kind::Byte:
      return Value::byte(static_cast<uint8_t>(~v.rawByte()));
    case Kind::Integer:
      return Value::integer(static_cast<int16_t>(~v.rawInteger()));
    default:
      return Value::longValue(~toLong(v));
  }
}

bool conditionOf(const Value& v) {
  // Null counts as false here, whereas toBoolean would raise. As Not Null is Null again, a
  // condition and its negation can both be false.
  if (v.kind() == Kind::Null) return false;
  return toBoolean(v);
}

}  // namespace tavlo::basic
