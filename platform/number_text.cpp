// Locale-free number texts on std::from_chars and std::to_chars, which never consult a locale.
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace tavlo {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && isDigit(text[pos]))
    ++pos;
  return pos;
}

// Whether an unsigned text has the decimal form parseDecimal takes. from_chars alone would also
// take "inf", "nan" and a text that only starts with a number.
bool isDecimalForm(std::string_view text) {
  size_t pos = skipDigits(text, 0);
  size_t digits = pos;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fraction = pos + 1;
    pos = skipDigits(text, fraction);
    digits += pos - fraction;
  }
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponentDigits = pos;
    pos = skipDigits(text, pos);
    if (pos == exponentDigits) return false;
  }
  return pos == text.size();
}

// The power of ten of the first significant digit of an unsigned decimal text whose value lies
// beyond a double's range: positive for an overflow, negative for an underflow.
long long decimalOrder(std::string_view text) {
  const size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
      digits.remove_prefix(1);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // An exponent too long for any integer only says which way the value is out of range.
    if (error != std::errc()) exponent = std::numeric_limits<int>::max();
    if (negative) exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return -1;
  const long long order = first < point ? static_cast<long long>(point - first) - 1
                                        : -static_cast<long long>(first - point);
  return order + exponent;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (!isDecimalForm(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves the value alone there; the C library's reading gives these.
    value = decimalOrder(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

SignificantDigits significantDigits(double value, int count) {
  if (!std::isfinite(value) || count < 1 || count > 17)
    throw std::invalid_argument("significantDigits needs a finite number and 1 to 17 digits");
  // Scientific form "d.ddde+XX", as printf's "%.*e" writes it in the C locale.
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, count - 1);
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  const size_t e = text.find('e');
  SignificantDigits result;
  result.digits.reserve(static_cast<size_t>(count));
  for (char c : text.substr(0, e))
    if (isDigit(c)) result.digits += c;
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.exponent);
  return result;
}

}  // namespace tavlo
