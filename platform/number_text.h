// Numbers as text for files, the motor wire, the database, program text and the log: always
// written and read with "." as the decimal point, whatever the process's locale.
//
// Qt sets the C library's locale from the user's environment, so strtod, atof, std::stod,
// sscanf("%f") and printf("%f") read and write "2,5" under a German locale. Code that reads or
// writes numbers for machines and files uses the functions here (or QString::number and
// QString::toDouble, which are locale-free too) and never those. The build checks it
// (tools/check-number-text.py).
//
// Numbers that a person reads or types in a window are the opposite case: they follow the
// user's locale through QLocale() (QLocale().toString(value, 'f', 2), QLocale().toDouble(text)),
// never the functions here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

// Reads a decimal number that fills the whole text: an optional sign, digits with an optional
// "." and fraction (at least one digit in all), an optional exponent "e" or "E" with an optional
// sign and at least one digit ("-12.5", "+3", ".5", "5.", "1e-3"). Beyond the range of a double
// the result is an infinity of the number's sign, below it a zero of its sign. Anything else is
// nullopt: blanks, a ",", "inf", "nan", hexadecimal, the empty text.
std::optional<double> parseDecimal(std::string_view text);

// The first `count` (1 to 17) significant decimal digits of a finite number's magnitude, rounded
// to nearest, and the power of ten of the first digit: 1234.5 with 3 digits is {"123", 3},
// 0.0625 with 2 is {"62", -2} (ties go to the even digit), 0 is {"00", 0}. The sign is left out.
struct SignificantDigits {
  std::string digits;
  int exponent = 0;
};
SignificantDigits significantDigits(double value, int count);

}  // namespace tavlo
