// Locale-free number texts: the decimal form that parseDecimal takes and refuses, the range ends
// as the C library reads them, and the significant digits of a double. ctest runs these a second
// time under a comma locale, where the answers must be the same.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavlo {
namespace {

TEST(NumberTextTest, ParseDecimalReadsTheDecimalFormWithAPoint) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"2.5", 2.5},
      {"-12.375", -12.375},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"00012.50", 12.5},
      {"1e-3", 0.001},
      {"1.5E+2", 150},
      {"0.1234568e2", 12.34568},
      {"-0", -0.0},
      {"4e-320", 4e-320},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      // Seventeen digits and more round to the nearest double, as a literal does.
      {"0.1000000000000000055511151231257827", 0.1},
  };
  for (const Case& c : cases) {
    const std::optional<double> read = parseDecimal(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.value) << c.text;
    EXPECT_EQ(std::signbit(*read), std::signbit(c.value)) << c.text;
  }
}

TEST(NumberTextTest, ParseDecimalRefusesWhatIsNotOneDecimalNumber) {
  for (const char* text :
       {"",      "2,5", " 2.5", "2.5 ", "2.5x", ".",   "+",         "-",   "--1",  "+-1",
        "1.2.3", "e5",  "1e",   "1e+",  "1d3",  "inf", "-infinity", "nan", "0x10", "1'000"})
    EXPECT_FALSE(parseDecimal(text)) << '"' << text << '"';
}

TEST(NumberTextTest, BeyondTheRangeOfADoubleIsAnInfinityOrAZeroOfItsSign) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"123456.7e99999999999999999999", infinity},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0.000001e-320", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"0e99999", 0.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> read = parseDecimal(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.value) << c.text;
    EXPECT_EQ(std::signbit(*read), std::signbit(c.value)) << c.text;
  }
}

TEST(NumberTextTest, SignificantDigitsAndThePowerOfTheFirst) {
  struct Case {
    double value;
    int count;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {1234.5, 3, "123", 3},
      {-1234.5, 3, "123", 3},
      {0.0625, 2, "62", -2},  // a tie goes to the even digit
      {0.0675, 2, "68", -2},
      {9.99999, 3, "100", 1},
      {12.3456789, 15, "123456789000000", 1},
      {0.1, 17, "10000000000000001", -1},
      {0, 3, "000", 0},
      {5e-324, 3, "494", -324},
      {std::numeric_limits<double>::max(), 17, "17976931348623157", 308},
      {7, 1, "7", 0},
  };
  for (const Case& c : cases) {
    const SignificantDigits d = significantDigits(c.value, c.count);
    EXPECT_EQ(d.digits, c.digits) << c.value;
    EXPECT_EQ(d.exponent, c.exponent) << c.value;
  }
  EXPECT_THROW(significantDigits(std::nan(""), 3), std::invalid_argument);
  EXPECT_THROW(significantDigits(1, 0), std::invalid_argument);
  EXPECT_THROW(significantDigits(1, 18), std::invalid_argument);
}

}  // namespace
}  // namespace tavlo
