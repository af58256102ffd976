// The remainder by a divisor fixed at compile time (x Mod 1000): the same as a division gives
// for every sign and size, directly and in a program against the divisor held in a variable.
#include "basic/fixed_remainder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(FixedRemainderTest, EqualsTheRemainderOfADivision) {
  const std::vector<int32_t> divisors = {1,        2,     3,       7,       10,    641,
                                         1000,     65536, 1000003, 6700417, kMax,  kMin,
                                         kMin + 1, -2,    -3,      -1000,   -65536};
  // Edge values, then a spread over the whole range (a fixed linear sequence).
  std::vector<int32_t> dividends = {0,    1,     -1,    2,    -2,       999,  1000,    1001,
                                    -999, -1000, -1001, kMax, kMax - 1, kMin, kMin + 1};
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1664525u + 1013904223u;
    dividends.push_back(static_cast<int32_t>(x));
  }
  for (const int32_t d : divisors) {
    const basic::FixedRemainder remainder(d);
    for (const int32_t a : dividends)
      ASSERT_EQ(remainder.of(a), a % d) << a << " Mod " << d;
    // The divisor and its neighbours, where they are 32-bit numbers.
    for (const int64_t near : {int64_t{d}, int64_t{d} - 1, int64_t{d} + 1, -int64_t{d}}) {
      if (near < kMin || near > kMax) continue;
      const auto a = static_cast<int32_t>(near);
      ASSERT_EQ(remainder.of(a), a % d) << a << " Mod " << d;
    }
  }
}

TEST(FixedRemainderTest, ModByAConstantMatchesModByAVariable) {
  const std::string program =
      "Sub Main()\n"
      "  Dim x As Long, i As Integer, d As Long, k As Long, n As Integer, same As Long\n"
      "  Dim xs\n"
      "  xs = Array(0, 1, -1, 7, -7, 999, -1000, 1001, 32767, -32768, 2147483647, "
      "-2147483647, -2147483647 - 1, 123456789, -987654321)\n"
      "  For k = 0 To UBound(xs)\n"
      "    x = xs(k)\n"
      "    d = 1000: If x Mod 1000 = x Mod d Then same = same + 1\n"
      "    d = 3: If x Mod 3 = x Mod d Then same = same + 1\n"
      "    d = -7: If x Mod -7 = x Mod d Then same = same + 1\n"
      "    d = 1: If x Mod 1 = x Mod d Then same = same + 1\n"
      "    d = 2147483647: If x Mod 2147483647 = x Mod d Then same = same + 1\n"
      "    d = 3: If x Mod 2.6 = x Mod d Then same = same + 1\n"
      "  Next\n"
      "  For n = -300 To 300 Step 7\n"
      "    i = n\n"
      "    d = 16: If i Mod 16 = i Mod d Then same = same + 1\n"
      "  Next\n"
      "  x = -1234\n"
      "  Debug.Print same; x Mod 1000; -x Mod -1000\n"
      "  On Error Resume Next\n"
      "  x = 5\n"
      "  d = x Mod 0\n"
      "  Debug.Print Err.Number\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program), " 176 -234  234 \n 11 \n");
}

}  // namespace
}  // namespace tavlo::testing
