// The Format function: named formats and format strings for numbers, dates and texts.
#include "basic/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "basic/date_parts.h"
#include "basic/value_ops.h"
#include "platform/automation_error.h"
#include "platform/number_text.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

namespace {

// ---------------------------------------------------------------------------------------------
// Format strings split into sections and tokens.

std::vector<std::string> splitSections(std::string_view format) {
  // Starts with one section, so sections[0] exists even for an empty format.
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') {
      const size_t end = format.find('"', i + 1);
      // Quoted text is copied with its quotes, because the section is scanned for them again
      // later, and a ";" inside does not split. A quote that is never closed runs to the end of
      // the format.
      const size_t stop = end == std::string_view::npos ? format.size() : end + 1;
      sections.back().append(format.substr(i, stop - i));
      i = stop - 1;
    } else if (c == '\\' && i + 1 < format.size()) {
      // The backslash stays with its character, so "0\;0;x" splits into "0\;0" and "x".
      sections.back() += format.substr(i, 2);
      ++i;
    } else if (c == ';') {
      sections.emplace_back();
    } else {
      sections.back() += c;
    }
  }
  return sections;
}

// A decimal expansion of a non-negative number: digits and the position of the decimal point
// (digits before it), read from the 15 significant digits a Double carries.
struct Decimal {
  std::string digits;
  // May be zero or negative: 123.45 is "12345" with point 3, and 0.00123 is "123" with point -2.
  int point = 0;
};

Decimal toDecimal(double value) {
  Decimal d;
  // Zero has no first significant digit, so its expansion is set by hand.
  if (value == 0) {
    d.digits = "0";
    d.point = 1;
    return d;
  }
  // Rounding to 15 digits first hides the binary error of the Double: 1.005, stored slightly below
  // that value, becomes "1005" and rounds to 1.01 at two places.
  const tavlo::SignificantDigits decimal = tavlo::significantDigits(value, 15);
  d.digits = decimal.digits;
  d.point = decimal.exponent + 1;
  return d;
}

// The exact decimal expansion of a Currency amount's magnitude.
Decimal currencyDecimal(int64_t scaled) {
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  const uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  Decimal d;
  char buffer[32];
  // Currency is scaled by 10000. Five digits at least leave one before the four fraction digits: 5
  // gives "00005" with point 1, which is 0.0005.
  std::snprintf(buffer, sizeof buffer, "%05llu", static_cast<unsigned long long>(magnitude));
  d.digits = buffer;
  d.point = static_cast<int>(d.digits.size()) - 4;
  return d;
}

// Rounds half away from zero to the given count of fraction digits; the integer and fraction
// digit strings result.
void roundDecimal(const Decimal& d, int fractionDigits, std::string& whole, std::string& fraction) {
  std::string digits = d.digits;
  int point = d.point;
  // Pad so that every needed position exists.
  if (point < 0) {
    // Writes out the zeros behind the point: "123" with point -2 becomes "00123" with point 0.
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  const int keep = point + fractionDigits;
  if (static_cast<int>(digits.size()) < keep)
    digits.append(static_cast<size_t>(keep) - digits.size(), '0');
  // The first dropped digit decides alone. Callers pass magnitudes, so rounding up here is
  // rounding away from zero.
  bool roundUp = static_cast<int>(digits.size()) > keep && digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (roundUp) {
    // The carry runs left through the nines. For 9.996 at two places, "999" turns into "000", i
    // drops to -1, and the added "1" moves the point: "10" and "00".
    int i = keep - 1;
    while (i >= 0) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
        --i;
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      digits.insert(0, "1");
      ++point;
    }
  }
  whole = digits.substr(0, static_cast<size_t>(point));
  // The fraction always has exactly fractionDigits characters; formatNumberSection indexes it by
  // placeholder and relies on that.
  fraction = digits.substr(static_cast<size_t>(point));
  while (whole.size() > 1 && whole[0] == '0')
    whole.erase(0, 1);
  if (whole.empty()) whole = "0";
}

std::string groupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    // A comma follows a digit when a positive multiple of three digits is still to come: "1234567"
    // becomes "1,234,567".
    const size_t remaining = n - i - 1;
    if (remaining > 0 && remaining % 3 == 0) out += ',';
  }
  return out;
}

bool isDigitPlaceholder(char c) {
  return c == '0' || c == '#';
}

// One section of a number format applied to a non-negative value; exact, when given, is the
// value's own decimal expansion (a Currency amount), used unless the format scales the value.
std::string formatNumberSection(double value, const std::string& section,
                                const Decimal* exact = nullptr) {
  // First pass: find the layout.
  int intZeros = 0, intPlaces = 0, fracPlaces = 0, expZeros = 0;
  // The first pass only counts and sets these flags, then the digits are worked out, and the
  // second pass walks the section again to place them. Both passes must treat quotes, escapes and
  // the exponent alike, or digits end up where the count did not expect them.
  bool seenPoint = false, seenExp = false, grouping = false, expPlus = false;
  int percent = 0;
  std::vector<int> fracKinds;  // 0 or '#' per fraction placeholder
  int scaleCommas = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"') {
      const size_t end = section.find('"', i + 1);
      i = end == std::string::npos ? section.size() : end;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if (seenExp) {
      // Behind the exponent marker, placeholders set the least number of exponent digits and no
      // longer count as places.
      if (c == '0' || c == '#') ++expZeros;
      continue;
    }
    // An "E" is an exponent only with a sign behind it and a placeholder before it; otherwise it
    // is ordinary text.
    if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
        (section[i + 1] == '+' || section[i + 1] == '-') && (intPlaces + fracPlaces) > 0) {
      seenExp = true;
      expPlus = section[i + 1] == '+';
      ++i;
      continue;
    }
    // Each "%" multiplies by 100, and the sign itself is still written by the second pass: 0.256
    // under "0.00%" gives "25.60%".
    if (c == '%') ++percent;
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (isDigitPlaceholder(c)) {
      if (seenPoint) {
        ++fracPlaces;
        fracKinds.push_back(c);
      } else {
        ++intPlaces;
        if (c == '0') ++intZeros;
      }
      continue;
    }
    if (c == ',' && !seenPoint) {
      // Between placeholders it groups; right before the point (or the end) it scales.
      size_t j = i + 1;
      // Looks past a run of commas to see what follows. In "#,##0," the first comma groups and the
      // last divides by 1000, so 1234567 gives "1,235". A scaling run is skipped as a whole so
      // that its commas are counted once.
      while (j < section.size() && section[j] == ',')
        ++j;
      const bool placeholderAfter = j < section.size() && isDigitPlaceholder(section[j]);
      if (intPlaces > 0 && placeholderAfter) {
        grouping = true;
      } else if (intPlaces > 0) {
        scaleCommas += static_cast<int>(j - i);
        i = j - 1;
      }
    }
  }
  for (int p = 0; p < percent; ++p)
    value *= 100;
  for (int s = 0; s < scaleCommas; ++s)
    value /= 1000;
  // A percentage of a number near the top of the range has no digits to show.
  if (!std::isfinite(value)) raiseError(ErrorNumber::Overflow);

  std::string whole, fraction, exponentText;
  if (seenExp) {
    int exponent = 0;
    // Zero has no logarithm and keeps exponent 0.
    if (value != 0) {
      // The mantissa gets as many integer digits as there are integer placeholders: under
      // "000E+00", 12345 has exponent 4 - 2 = 2 and shows as "123E+02".
      exponent = static_cast<int>(std::floor(std::log10(value))) - (std::max(intPlaces, 1) - 1);
      value /= std::pow(10.0, exponent);
    }
    roundDecimal(toDecimal(value), fracPlaces, whole, fraction);
    if (static_cast<int>(whole.size()) > std::max(intPlaces, 1)) {
      // Rounding carried into a new digit.
      ++exponent;
      // 9.996 under "0.00E+00" rounds to "10.00", one digit too wide. Rounding a tenth of it with
      // the exponent raised by one gives "1.00E+01".
      roundDecimal(toDecimal(value / 10), fracPlaces, whole, fraction);
    }
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < expZeros)
      digits.insert(0, "0");
    // A minus is shown under "E-" as well as "E+"; a plus only under "E+".
    exponentText = (exponent < 0 ? "-" : (expPlus ? "+" : "")) + digits;
  } else if (exact && percent == 0 && scaleCommas == 0) {
    // The exact digits describe the unscaled amount, so they serve only when no "%" or scaling
    // comma changed the value. They keep the digits of large amounts that the 15-digit path would
    // round away.
    roundDecimal(*exact, fracPlaces, whole, fraction);
  } else {
    roundDecimal(toDecimal(value), fracPlaces, whole, fraction);
  }
  // Without a "0" before the point, a zero whole part is not shown: 0.5 is ".50" under "#.00" and
  // "0.50" under "0.00".
  if (whole == "0" && intZeros == 0) whole.clear();
  while (static_cast<int>(whole.size()) < intZeros)
    whole.insert(0, "0");
  // Trailing zeros stand only where the placeholder is "0".
  for (int k = fracPlaces - 1; k >= 0; --k) {
    // Works from the end and stops at the first digit that must stay: 1.5 under "0.0##" has
    // fraction "500", which shrinks to "5".
    if (fracKinds[static_cast<size_t>(k)] == '#' && fraction[static_cast<size_t>(k)] == '0') {
      fraction.pop_back();
    } else {
      break;
    }
  }
  // Comes after the padding so that added zeros are grouped too: 7 under "0,000" gives "0,007".
  if (grouping) whole = groupThousands(whole);

  // Second pass: write literals and the digits in place.
  std::string out;
  // The whole part is written in one piece at the first integer placeholder, the point or the
  // exponent marker, whichever comes first; wroteWhole keeps it from being written twice.
  bool wroteWhole = false, inFraction = false, inExponent = false;
  size_t fracIndex = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"') {
      const size_t end = section.find('"', i + 1);
      const size_t stop = end == std::string::npos ? section.size() : end;
      out.append(section, i + 1, stop - i - 1);
      i = stop;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < section.size()) out += section[++i];
      continue;
    }
    if (inExponent) {
      // The exponent digits went out with the marker, so their placeholders write nothing, while
      // other text behind them is still copied.
      if (isDigitPlaceholder(c)) continue;
      out += c;
      continue;
    }
    if (seenExp && (c == 'E' || c == 'e') && i + 1 < section.size() &&
        (section[i + 1] == '+' || section[i + 1] == '-')) {
      if (!wroteWhole) {
        out += whole;
        wroteWhole = true;
      }
      out += c;
      out += exponentText;
      inExponent = true;
      ++i;
      continue;
    }
    if (isDigitPlaceholder(c)) {
      if (!inFraction) {
        if (!wroteWhole) {
          out += whole;
          wroteWhole = true;
        }
      } else if (fracIndex < fraction.size()) {
        // Placeholders beyond the shortened fraction write nothing; these are the "#" places whose
        // zeros were removed.
        out += fraction[fracIndex++];
      } else {
        ++fracIndex;
      }
      continue;
    }
    if (c == '.' && !inFraction) {
      // A format may begin with the point: 12.5 under ".00" still shows its whole part, "12.50".
      if (!wroteWhole) {
        out += whole;
        wroteWhole = true;
      }
      out += '.';
      inFraction = true;
      continue;
    }
    // Commas before the point have done their work in the first pass and are not copied.
    if (c == ',' && !inFraction) continue;
    out += c;
  }
  if (!wroteWhole && intPlaces > 0) out += whole;
  return out;
}

std::string formatNumber(double value, std::string_view format, const Decimal* exact = nullptr) {
  const std::vector<std::string> sections = splitSections(format);
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  // Only an exact zero takes the third section; a small value that merely rounds to zero does not.
  // An empty section falls back to the first.
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    return formatNumberSection(0, sections[2]);
  }
  // The second section gets the magnitude and no added minus, since its own text shows the sign:
  // -5 under "0.00;(0.00)" is "(5.00)".
  if (negative && sections.size() >= 2 && !sections[1].empty()) {
    return formatNumberSection(magnitude, sections[1], exact);
  }
  std::string text = formatNumberSection(magnitude, sections[0], exact);
  if (negative) {
    // Avoids a minus before a result that rounded to zero: -0.001 under "0.00" gives "0.00".
    const bool allZero = text.find_first_of("123456789") == std::string::npos;
    if (!allZero) text.insert(0, "-");
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Dates.

std::string twoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// at must not be past the end of s, because the subtraction is unsigned; the loop in formatDate
// keeps to this.
bool startsNoCase(std::string_view s, size_t at, std::string_view word) {
  return s.size() - at >= word.size() && equalsNoCase(s.substr(at, word.size()), word);
}

std::string formatDate(double serial, std::string_view format) {
  const CivilTime t = civilOf(checkDate(serial));
  const int year = t.year, month = t.month, day = t.day, hour = t.hour, minute = t.minute,
            second = t.second, weekday = t.weekday;
  // A 12-hour clock when the format has an AM/PM marker.
  const bool twelve = format.find("AM/PM") != std::string_view::npos ||
                      format.find("am/pm") != std::string_view::npos ||
                      format.find("A/P") != std::string_view::npos ||
                      format.find("a/p") != std::string_view::npos;
  // Midnight and noon both show as 12, and 13 shows as 1.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  std::string out;
  // Remembers that the last token was an hour, which makes a following "m" mean minutes.
  bool lastWasHour = false;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    auto run = [&](char letter) {
      size_t n = 0;
      while (i + n < format.size() && (format[i + n] == letter || format[i + n] == letter - 32 ||
                                       format[i + n] == letter + 32)) {
        ++n;
      }
      return n;
    };
    if (c == '"') {
      const size_t end = format.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      // May step past the end when the quote is not closed; the loop condition then ends the scan.
      i = stop + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < format.size()) out += format[i + 1];
      i += 2;
      continue;
    }
    // The markers are tested before the single letters, or the "M" in "AM/PM" would be taken for a
    // month. The case of the marker's first letter sets the case of the output.
    if (startsNoCase(format, i, "AM/PM")) {
      const std::string marker = hour < 12 ? "AM" : "PM";
      out += format[i] == 'a' ? foldCase(marker) : marker;
      i += 5;
      continue;
    }
    if (startsNoCase(format, i, "A/P")) {
      const char marker = hour < 12 ? 'A' : 'P';
      out += format[i] == 'a' ? static_cast<char>(marker + 32) : marker;
      i += 3;
      continue;
    }
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == 'y') {
      const size_t n = run('y');
      // Three or more letters give the full year, fewer give two digits: 2024 becomes "24" under
      // "yy".
      out += n >= 3 ? std::to_string(year) : twoDigits(year % 100);
      i += n;
      lastWasHour = false;
      continue;
    }
    if (lower == 'd') {
      const size_t n = run('d');
      if (n == 1) out += std::to_string(day);
      if (n == 2) out += twoDigits(day);
      if (n >= 3) out += weekdayName(weekday, n == 3);
      i += n;
      lastWasHour = false;
      continue;
    }
    if (lower == 'h' || lower == 'n' || lower == 's') {
      // Hours, minutes ("n") and seconds: one letter for the plain number, two for two digits.
      const size_t n = run(lower);
      const int value = lower == 'h' ? (twelve ? hour12 : hour) : lower == 'n' ? minute : second;
      out += n >= 2 ? twoDigits(value) : std::to_string(value);
      i += n;
      lastWasHour = lower == 'h';
      continue;
    }
    if (lower == 'm') {
      const size_t n = run('m');
      // After an hour, or before seconds, "m" and "mm" mean minutes.
      size_t k = i + n;
      // Looks over colons and blanks to the next token, so "mm:ss" starts with minutes and "mm/dd"
      // with the month.
      while (k < format.size() && (format[k] == ':' || format[k] == ' '))
        ++k;
      const bool beforeSeconds = k < format.size() && (format[k] == 's' || format[k] == 'S');
      // Limited to two letters: "mmm" and longer are month names even next to an hour.
      if (n <= 2 && (lastWasHour || beforeSeconds)) {
        out += n == 2 ? twoDigits(minute) : std::to_string(minute);
      } else if (n == 1) {
        out += std::to_string(month);
      } else if (n == 2) {
        out += twoDigits(month);
      } else {
        out += monthName(month, n == 3);
      }
      i += n;
      lastWasHour = false;
      continue;
    }
    if (lower == 'w') {
      out += std::to_string(weekday);
      i += 1;
      continue;
    }
    if (lower == 'q') {
      // Months 1 to 3 give quarter 1; May gives (5 - 1) / 3 + 1 = 2 in whole numbers.
      out += std::to_string((month - 1) / 3 + 1);
      i += 1;
      continue;
    }
    // A colon or blank keeps the hour in mind, other literal characters forget it: "hh:mm" ends in
    // minutes, "hh-mm" in the month.
    if (c != ':' && c != ' ') lastWasHour = lastWasHour && (c == ':');
    out += c;
    ++i;
  }
  return out;
}

bool hasDigitPlaceholders(std::string_view format) {
  // Quoted and escaped characters are passed over, so a "0" that is mere text does not make the
  // format numeric.
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '0' || c == '#') return true;
  }
  return false;
}

bool hasDateTokens(std::string_view format) {
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\\') {
      ++i;
      continue;
    }
    const char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's') return true;
  }
  return false;
}

std::string formatText(std::string_view s, std::string_view format) {
  std::string out(s);
  // ">" wins when both marks are present. Only ASCII letters change, which leaves the bytes of
  // longer UTF-8 characters intact; without either mark the text is returned as it is.
  if (format.find('>') != std::string_view::npos) {
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  } else if (format.find('<') != std::string_view::npos) {
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

std::string formatValue(const Value& v, std::string_view format) {
  // Null gives empty text before the format is looked at, and values without a text form are
  // refused next.
  if (v.kind() == Kind::Null) return {};
  if (v.kind() == Kind::Object || v.kind() == Kind::Array || v.kind() == Kind::Record) {
    throw AutomationError(ErrorNumber::TypeMismatch);
  }
  if (format.empty()) return toText(v);

  // Blanks around the format are ignored only when comparing names; a custom format is used with
  // its blanks.
  const std::string_view trimmed = trimBlanks(format);
  auto named = [&](std::string_view n) { return equalsNoCase(trimmed, n); };
  if (v.kind() == Kind::Boolean || isNumericKind(v.kind()) || v.kind() == Kind::Empty) {
    if (named("Yes/No")) return toBoolean(v) ? "Yes" : "No";
    if (named("True/False")) return toBoolean(v) ? "True" : "False";
    if (named("On/Off")) return toBoolean(v) ? "On" : "Off";
  }
  double number = 0;
  double serial = 0;
  if (v.kind() == Kind::String) {
    // A text is tried as a number, then as a date, and only then formatted as text. A date goes
    // round once more as a date value, which does not enter this branch again.
    if (!parseNumber(v.strView(), number)) {
      if (parseDate(v.strView(), serial)) return formatValue(Value::date(serial), format);
      return formatText(v.strView(), format);
    }
  } else {
    number = toDouble(v);
  }
  // Declared out here because exact points to it until the function returns.
  Decimal amount;
  const Decimal* exact = nullptr;
  if (v.kind() == Kind::Currency) {
    amount = currencyDecimal(v.rawCurrency());
    exact = &amount;
  }
  if (named("General Number")) return exact ? toText(v) : doubleToText(number);
  // The named formats reuse the custom ones: -1234.5 takes the second section and gives
  // "($1,234.50)".
  if (named("Currency")) return formatNumber(number, "$#,##0.00;($#,##0.00)", exact);
  if (named("Fixed")) return formatNumber(number, "0.00", exact);
  if (named("Standard")) return formatNumber(number, "#,##0.00", exact);
  // No exact digits are passed here, since the "%" scales the value and they would not be used.
  if (named("Percent")) return formatNumber(number, "0.00%");
  if (named("Scientific")) return formatNumber(number, "0.00E+00");
  if (named("General Date")) return dateText(number);
  if (named("Long Date")) return formatDate(number, "dddd, mmmm d, yyyy");
  if (named("Medium Date")) return formatDate(number, "dd-mmm-yy");
  if (named("Short Date")) return formatDate(number, "yyyy-mm-dd");
  if (named("Long Time")) return formatDate(number, "hh:nn:ss");
  if (named("Medium Time")) return formatDate(number, "hh:nn AM/PM");
  if (named("Short Time")) return formatDate(number, "hh:nn");
  // Digit placeholders are tested before date letters, so "0 days" is a number format and 5 gives
  // "5 days" despite its "d", "y" and "s".
  if (hasDigitPlaceholders(format)) return formatNumber(number, format, exact);
  if (hasDateTokens(format)) return formatDate(number, format);
  // Neither digits nor date letters: the format is mostly literal text, and the number itself
  // appears only if a point calls for its whole part.
  return formatNumber(number, format, exact);
}

}  // namespace tavlo::basic
