/*
 * Pins down the value rules: rounding to whole numbers, reading and printing numbers, Like
 * patterns, comparison without regard to case, and the conversions and arrays of Variant. Most
 * tests walk a table of inputs and expected results, and failures are checked by error number
 * through errorOf. The rounding and case tests also compare the code with a plain reference over
 * many values. Variant is tested last, as its conversions show the same rounding and overflow
 * results as the functions before it.
 */
#include "platform/value_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "platform/automation_error.h"
#include "platform/like_pattern.h"
#include "platform/text_case.h"
#include "platform/variant.h"
#include "platform/whole_number.h"
#include "testsupport/comma_locale.h"

namespace tavlo {
namespace {

// Returns the number of the AutomationError that the action throws, or 0 when it throws nothing.
// Other exceptions pass through and fail the test.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST(ValueRulesTest, WholeNumberConversionsRoundHalvesToEven) {
  struct Case {
    double in;
    int expected;  // 0 with overflow true means overflow
    bool overflow;
  };
  // The range is judged after rounding: 32767.5 goes to the even 32768 and overflows, while
  // -32768.5 goes to the even -32768 and still fits. -32768.6 rounds to -32769 and overflows.
  const Case int16Cases[] = {
      {2.5, 2, false},
      {3.5, 4, false},
      {-2.5, -2, false},
      {-3.5, -4, false},
      {0.5, 0, false},
      {1.4999, 1, false},
      {32767.4, 32767, false},
      {32767.5, 0, true},
      {-32768.4, -32768, false},
      {-32768.5, -32768, false},
      {-32768.6, 0, true},
      {-32769.5, 0, true},
      {NAN, 0, true},
  };
  for (const Case& c : int16Cases) {
    if (c.overflow) {
      EXPECT_EQ(errorOf([&] { toInt16(c.in); }), 6) << c.in;
    } else {
      EXPECT_EQ(toInt16(c.in), c.expected) << c.in;
    }
  }
  EXPECT_EQ(toInt32(2147483647.4), 2147483647);
  // The lowest value is written as a difference because 2147483648 does not fit an int.
  EXPECT_EQ(toInt32(-2147483648.4), -2147483647 - 1);
  EXPECT_EQ(errorOf([] { toInt32(2147483647.5); }), 6);
  EXPECT_EQ(toInt32(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(errorOf([] { toInt32(-2147483648.6); }), 6);
  EXPECT_EQ(toInt32(4.5), 4);
  EXPECT_EQ(toInt32(5.5), 6);
  EXPECT_EQ(toInt64(-0x1p63), INT64_MIN);
  // Doubles just below 2^63 lie 1024 apart, so this is the largest one that fits. Below -2^63 the
  // step is 2048, which gives the nearest value outside in the loop further down. toInt64 reports
  // those by an empty result, not by an error.
  EXPECT_EQ(toInt64(0x1p63 - 1024), INT64_C(9223372036854774784));
  EXPECT_EQ(toInt64(2.5), 2);
  for (double outside : {0x1p63, -0x1p63 - 2048, 1e300, -1e300, double(INFINITY), double(NAN)})
    EXPECT_EQ(toInt64(outside), std::nullopt) << outside;
}

// The 32-bit rounding agrees with rounding halves to even through the floor, on every half, on
// the neighbours of halves and on random values across the whole range.
TEST(ValueRulesTest, Int32RoundingMatchesHalfToEvenEverywhere) {
  auto reference = [](double v) {
    const double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction != 0.5) return static_cast<int32_t>(fraction < 0.5 ? whole : whole + 1);
    // fmod keeps the sign, so an odd negative gives -1 and the test must be against 0. For -2.5
    // the floor is -3 and the fraction 0.5; -3 is odd, so the result is -2.
    return static_cast<int32_t>(std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1);
  };
  // 0.49999999999999994 is the largest double below 0.5. Rounding by adding 0.5 and taking the
  // floor would turn it into 1, because the sum itself rounds up.
  std::vector<double> values = {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 1e-300};
  for (double half : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 1073741823.5, -1073741824.5, 2147483646.5,
                      -2147483647.5, 4194303.5}) {
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0));
    // Doubling the half gives a target farther from zero for either sign, so this is the neighbour
    // on the outer side; the line before takes the inner one.
    values.push_back(std::nextafter(half, half * 2));
  }
  std::mt19937_64 random(51);
  // The limits keep to values whose rounded result fits 32 bits. Beyond them the reference's cast
  // to int32_t would be undefined.
  std::uniform_real_distribution<double> anywhere(-2147483648.5, 2147483647.4);
  // Numbers drawn from the whole range are mostly huge; this narrow range adds small ones, whose
  // fractions have more bits.
  std::uniform_real_distribution<double> near(-1000.0, 1000.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(anywhere(random));
    values.push_back(near(random));
  }
  for (double v : values)
    ASSERT_EQ(tavlo::roundToInt32(v), reference(v)) << std::hexfloat << v;
}

TEST(ValueRulesTest, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double expected;
  };
  // Blanks inside the number are skipped, so " 1 2 3" gives 123, and an exponent without digits is
  // dropped. Hex of up to four digits is read as 16 bits with a sign: "&HFFFF" is -1, but
  // "&H10000" is 65536.
  const Case cases[] = {
      {" 12abc", 12},     {"&H1F", 31},   {"1e3", 1000},      {"", 0},
      {"abc", 0},         {"-1.5", -1.5}, {" 1 2 3", 123},    {"&HFFFF", -1},
      {"&H10000", 65536}, {"&O17", 15},   {"1.5e", 1.5},      {"2D2", 200},
      {".5", 0.5},        {"\t-7x", -7},  {"&HFFFFFFFF", -1},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(val(c.text), c.expected) << c.text;
}

TEST(ValueRulesTest, TrimRemovesBlanksOnly) {
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
  // A tab is no blank here, although val skips one before a number.
  EXPECT_EQ(trimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(trimLeadingBlanks("  x "), "x ");
  EXPECT_EQ(trimTrailingBlanks("  x "), "  x");
}

TEST(ValueRulesTest, NumbersPrintAsBasicPrintsThem) {
  struct Case {
    double in;
    const char* text;
  };
  // Doubles print with up to 15 significant digits. 123456789012345 just fits, while 1e15 would
  // need 16 and turns to an exponent of at least two digits; on the small side 0.0001 stays plain
  // and 0.00001 does not.
  const Case doubles[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e20, "1.5E+20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.25e-7, "-1.25E-07"},
      {100, "100"},
  };
  for (const Case& c : doubles)
    EXPECT_EQ(doubleToText(c.in), c.text) << c.in;
  EXPECT_EQ(singleToText(0.1f), "0.1");
  EXPECT_EQ(singleToText(1234567.0f), "1234567");
  // Singles keep seven digits, so the eighth is rounded away: 1.2345678 becomes 1.234568.
  EXPECT_EQ(singleToText(12345678.0f), "1.234568E+07");
}

TEST(ValueRulesTest, NumbersKeepTheirPointUnderACommaLocale) {
  // Qt takes the user's locale at start; numbers in files and motor commands must not follow it.
  testing::ScopedCommaLocale comma;
  EXPECT_EQ(doubleToText(20.5), "20.5");
  EXPECT_EQ(doubleToText(-1.25e-7), "-1.25E-07");
  EXPECT_EQ(singleToText(0.1f), "0.1");
  double parsed = 0;
  EXPECT_TRUE(parseNumber("20.5", parsed));
  EXPECT_EQ(parsed, 20.5);
  // The comma makes the whole text fail; it is not read as 20 with a rest.
  EXPECT_FALSE(parseNumber("20,5", parsed));
  EXPECT_EQ(val("3.25abc"), 3.25);
  EXPECT_EQ(Variant("2.5").toLong(), 2);
  EXPECT_EQ(Variant(0.75).toString(), "0.75");
}

TEST(ValueRulesTest, LikePatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  // "?" takes one character and not one byte: "é" is two bytes in UTF-8. In brackets "*" and "-"
  // stand for themselves.
  const Case cases[] = {
      {"aBBBa", "a*a", true},
      {"F", "[A-Z]", true},
      {"F", "[!A-Z]", false},
      {"a2a", "a#a", true},
      {"aM5b", "a[L-P]#[!c-e]", true},
      {"BAT123khg", "B?T*", true},
      {"CAT123khg", "B?T*", false},
      {"ab", "a?b", false},
      {"", "*", true},
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"a*b", "a[*]b", true},
      {"axb", "a[*]b", false},
      {"é", "?", true},
      {"Straße", "Stra?e", true},
      {"mississippi", "*sip*", true},
      {"x-y", "x[-]y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(like(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
  EXPECT_TRUE(like("abc", "ABC", true));
  EXPECT_TRUE(like("ÄRGER", "ä*", true));
  EXPECT_EQ(errorOf([] { like("a", "[a-"); }), 93);
  EXPECT_EQ(errorOf([] { like("a", "[z-a]"); }), 93);
}

TEST(ValueRulesTest, CompiledPatternMatchesManyTexts) {
  // One compiled pattern against texts that pass and fail at each of its items, including a
  // backtrack over multi-byte characters and bytes that are no valid UTF-8.
  const LikePattern pattern("AB[0-9]*é?#");
  struct Case {
    const char* text;
    bool matches;
  };
  // After the digit, the text must end in "é", one more character and a digit. In "AB1é5" the "?"
  // uses up the 5 and nothing is left for "#", while in "AB1ééé5" the star takes the first "é" and
  // the rest fits.
  const Case cases[] = {
      {"AB1é x5", false}, {"AB1 é x5", false}, {"AB1éé5", true},         {"AB1ééé5", true},
      {"AB1é5", false},   {"ab1éé5", false},   {"AB1\xFF\xC3éx5", true}, {"AB", false},
      {"AX1éé5", false},  {"AB1éé", false},    {"AB1éé55", true},        {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pattern.matches(c.text), c.matches) << c.text;
    EXPECT_EQ(like(c.text, "AB[0-9]*é?#"), c.matches) << c.text;
  }
  const LikePattern noCase("ab*Ä", true);
  EXPECT_TRUE(noCase.matches("ABxä"));
  EXPECT_TRUE(noCase.matches("aB\u212Aä"));  // the Kelvin sign folds to a shorter "k"
  EXPECT_FALSE(noCase.matches("ÄBxä"));
  EXPECT_FALSE(noCase.matches("abxa"));
  EXPECT_EQ(errorOf([] { LikePattern("[!"); }), 93);
}

TEST(ValueRulesTest, LikeKeepsResultsAcrossManyPatterns) {
  // More patterns than like keeps compiled, used in turn twice: every result stays right as
  // compiled patterns are replaced, and a malformed pattern fails each time it is used.
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 40; ++n) {
      const std::string number = std::to_string(n);
      EXPECT_TRUE(like("M" + number + "=7", "M" + number + "=#")) << n;
      EXPECT_FALSE(like("M" + number + "x=7", "M" + number + "=#")) << n;
      EXPECT_TRUE(like("m" + number, "M" + number, true)) << n;
      // The same pattern text was just used without regard to case. Compiled patterns kept by
      // their text alone would wrongly match here.
      EXPECT_FALSE(like("m" + number, "M" + number)) << n;
    }
    EXPECT_EQ(errorOf([] { like("a", "[b"); }), 93);
  }
}

TEST(ValueRulesTest, CaseInsensitiveCompare) {
  EXPECT_TRUE(equalsNoCase("Motor", "MOTOR"));
  EXPECT_TRUE(equalsNoCase("Ärger", "äRGER"));
  EXPECT_FALSE(equalsNoCase("Motor", "Motor1"));
  EXPECT_EQ(compareNoCase("apple", "BANANA"), -1);
  // By bytes "B" comes before "a", so this order shows that the folded letters are compared.
  EXPECT_EQ(compareNoCase("B", "a"), 1);
  EXPECT_EQ(NoCaseHash{}("ÄRGER"), NoCaseHash{}("ärger"));
}

// Equality without regard to case is equality of the folded texts, and equal texts hash alike,
// however ASCII and other characters mix: texts of two pieces each, among them characters that
// fold to ASCII (the Kelvin sign), a byte order mark (dropped by folding at the start of a text
// only), stray bytes and prefixes of one another.
TEST(ValueRulesTest, NoCaseEqualityAndHashAgreeWithTheFoldedTexts) {
  const std::string byteOrderMark = "\xEF\xBB\xBF";
  // Sixteen pieces give 256 texts. As a second piece the byte order mark stands inside a text,
  // where folding keeps it, and as a first piece at the start, where it is dropped.
  const std::vector<std::string> pieces = {
      "",     "a", "A",  "k", "K", "\u212A", "ä", "Ä", byteOrderMark, byteOrderMark + "b",
      "\xC3", "ß", "ss", "Σ", "ς", "ab"};
  std::vector<std::string> texts;
  for (const std::string& first : pieces)
    for (const std::string& second : pieces)
      texts.push_back(first + second);
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const bool equal = foldCase(a) == foldCase(b);
      ASSERT_EQ(equalsNoCase(a, b), equal) << a << " / " << b;
      if (equal) {
        // Hashes are compared for equal texts only, since different texts may share one. Equal
        // texts with different hashes would be lost in a hashed container.
        ASSERT_EQ(NoCaseHash{}(a), NoCaseHash{}(b)) << a << " / " << b;
      }
    }
  }
}

TEST(VariantTest, ConversionsFollowTheValueRules) {
  EXPECT_EQ(Variant("12").toInteger(), 12);
  EXPECT_EQ(Variant(" 2.5 ").toInteger(), 2);
  EXPECT_EQ(Variant(true).toLong(), -1);
  EXPECT_EQ(Variant().toLong(), 0);
  EXPECT_EQ(Variant("True").toBool(), true);
  EXPECT_EQ(Variant("0").toBool(), false);
  EXPECT_EQ(Variant(2.5).toString(), "2.5");
  EXPECT_EQ(Variant(int16_t{-3}).toString(), "-3");
  EXPECT_EQ(Variant(false).toString(), "False");
  // Currency counts ten-thousandths, so 12345 is 1.2345.
  EXPECT_EQ(Variant(Currency{12345}).toString(), "1.2345");
  EXPECT_EQ(Variant(Date{45000.5}).toString(), "2023-03-15 12:00:00");
  // Before 30 December 1899 the fraction is still the time of day.
  EXPECT_EQ(Variant(Date{-1.25}).toString(), "1899-12-29 06:00:00");
  // A serial outside the years 100 to 9999 is no date.
  for (const double serial : {3.5e30, -1e9, 2958466.0, std::nan("")}) {
    EXPECT_THROW(Variant(Date{serial}).toString(), AutomationError) << serial;
  }
  // The last serial that is still a date; 2958466 in the loop above is one day too far. A serial
  // without a fraction prints no time.
  EXPECT_EQ(Variant(Date{2958465.0}).toString(), "9999-12-31");
  // Conversion needs the whole text to be a number, unlike val, which would read 12 here.
  EXPECT_EQ(errorOf([] { Variant("12abc").toLong(); }), 13);
  EXPECT_EQ(errorOf([] { Variant("40000").toInteger(); }), 6);
  EXPECT_EQ(errorOf([] { Variant::null().toString(); }), 94);
  EXPECT_EQ(errorOf([] { Variant(1).toObject(); }), 13);
  EXPECT_EQ(Variant(int16_t{5}).type(), VarType::Integer);
  EXPECT_EQ(Variant(5).type(), VarType::Long);
  EXPECT_TRUE(Variant::missing().isMissing());
}

TEST(VariantTest, ArraysKeepTheirLowerBoundsAndCopyOnWrite) {
  Variant a(
      std::make_shared<VariantArray>(VarType::Double, std::vector<ArrayBound>{{1, 3}, {0, 2}}));
  // One index for each dimension. A bound is a lower bound and a count, so {1, 3} runs from 1 to 3
  // and {0, 2} from 0 to 1; this is the last element.
  const int32_t idx[] = {3, 1};
  a.mutableArray().at(idx) = Variant(4.5);
  Variant copy = a;
  // Writing through the copy must give it an array of its own first, or the 4.5 in the original
  // would change as well.
  copy.mutableArray().at(idx) = Variant(9.0);
  EXPECT_EQ(a.array().at(idx).toDouble(), 4.5);
  EXPECT_EQ(copy.array().at(idx).toDouble(), 9.0);
  const int32_t below[] = {0, 0};
  EXPECT_EQ(errorOf([&] { a.array().at(below); }), 9);
  EXPECT_EQ(a.array().bounds()[0].upper(), 3);

  Variant list(std::make_shared<VariantArray>(VarType::Long, std::vector<ArrayBound>{{0, 2}}));
  const int32_t one[] = {1};
  list.mutableArray().at(one) = Variant(42);
  // With true the values survive the resize: the array grows from three elements to five, and
  // index 1 still holds 42.
  list.mutableArray().redim({{0, 5}}, true);
  EXPECT_EQ(list.array().at(one).toLong(), 42);
  EXPECT_EQ(list.array().size(), 5u);
  // Keeping the values while moving the lower bound from 0 to 1 is refused.
  EXPECT_EQ(errorOf([&] { list.mutableArray().redim({{1, 5}}, true); }), 9);
}

}  // namespace
}  // namespace tavlo
