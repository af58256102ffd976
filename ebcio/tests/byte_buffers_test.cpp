// The byte-buffer members on a caller's byte array, passed by reference through the member
// table.
#include <gtest/gtest.h>

#include "ebcio/tests/ebc_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace vrel::testing {
namespace {

using tavlo::MemberKind;
using tavlo::Variant;
using tavlo::VariantArray;
using tavlo::VarType;

// Calls the control's byte-buffer methods by name through invokeMember and checks the caller's
// array afterwards. byteArray wraps plain numbers as a Byte array with a chosen lower bound, and
// bytesOf turns the array back into numbers for comparison. One table covers conversions, counts
// and error numbers; the second test covers arguments that are not Byte arrays.
Variant byteArray(const std::vector<int>& bytes, int32_t lowerBound = 0) {
  auto array = std::make_shared<VariantArray>(
      VarType::Byte,
      std::vector<tavlo::ArrayBound>{{lowerBound, static_cast<int32_t>(bytes.size())}});
  for (size_t i = 0; i < bytes.size(); ++i)
    array->atOffset(i) = Variant(static_cast<uint8_t>(bytes[i]));
  return Variant(array);
}

// Reads by offset from the first element, so the lower bound does not matter.
std::vector<int> bytesOf(const Variant& v) {
  std::vector<int> out;
  for (size_t i = 0; i < v.array().size(); ++i)
    out.push_back(v.array().atOffset(i).toByte());
  return out;
}

TEST_F(EbcTest, ByteBufferMembers) {
  // When error is not 0, after and result are not compared, because the call is expected to throw.
  struct Case {
    const char* what;
    const char* member;
    std::string text;  // StringToByteArray's inString
    Variant buffer;
    int16_t count;
    std::vector<int> after;  // the caller's array afterwards (when no error)
    int16_t result;
    int error;
  };
  // The count works as a last index, not as a length. HexConvert with count 2 on '0' '7' '5' 0
  // also reads index 3, takes that zero byte as digit 0 and gives 07 50. ByteSwap with count 2
  // swaps the pairs at 0 and 2 and returns 4, so an array of three ends in error 9, subscript out
  // of range. Error 13 is a type mismatch, here from a character that is no upper-case hexadecimal
  // digit.
  const std::vector<Case> cases = {
      {"text to upper-case bytes",
       "StringToByteArray",
       "ab1",
       byteArray({9, 9, 9, 0}),
       7,
       {65, 66, 49, 0},
       0,
       0},
      {"hexadecimal digits packed",
       "HexConvert",
       "",
       byteArray({'1', 'F', '2', 'A'}),
       3,
       {0x1F, 0x2A, 0, 0},
       2,
       0},
      {"an even count reads the byte after it",
       "HexConvert",
       "",
       byteArray({'0', '7', '5', 0}),
       2,
       {0x07, 0x50, 0, 0},
       2,
       0},
      {"byte pairs swapped, even count",
       "ByteSwap",
       "",
       byteArray({1, 2, 3, 4}),
       2,
       {2, 1, 4, 3},
       4,
       0},
      {"byte pairs swapped, odd count",
       "ByteSwap",
       "",
       byteArray({1, 2, 3, 4}),
       3,
       {2, 1, 4, 3},
       4,
       0},
      {"a count of 1", "ByteSwap", "", byteArray({1, 2, 3}), 1, {2, 1, 3}, 2, 0},
      {"a negative count", "ByteSwap", "", byteArray({1, 2}), -3, {1, 2}, 0, 0},
      {"a lower-case digit", "HexConvert", "", byteArray({'1', 'f'}), 1, {}, 0, 13},
      {"a blank", "HexConvert", "", byteArray({'1', ' '}), 1, {}, 0, 13},
      {"HexConvert beyond the array", "HexConvert", "", byteArray({'1', 'F', '2'}), 2, {}, 0, 9},
      {"ByteSwap beyond the array", "ByteSwap", "", byteArray({1, 2, 3}), 2, {}, 0, 9},
      {"a text longer than the array", "StringToByteArray", "abcd", byteArray({0, 0}), 0, {}, 0, 9},
      {"an array from 1", "ByteSwap", "", byteArray({1, 2}, 1), 0, {}, 0, 9},
  };
  auto c = control({}, false);
  for (const Case& k : cases) {
    std::vector<Variant> args;
    if (std::string(k.member) == "StringToByteArray") args.push_back(Variant(k.text));
    args.push_back(k.buffer);
    args.push_back(Variant(k.count));
    // Only StringToByteArray takes a text first, so the buffer's place is counted from the end:
    // index 1 of three arguments, index 0 of two.
    const size_t bufferAt = args.size() - 2;
    try {
      const Variant result = tavlo::invokeMember(*c, k.member, MemberKind::Method, args);
      // Reached only when nothing was thrown, so a row that expects an error fails here.
      EXPECT_EQ(k.error, 0) << k.what;
      EXPECT_EQ(result, Variant(k.result)) << k.what;
      EXPECT_EQ(bytesOf(args[bufferAt]), k.after) << k.what;
      EXPECT_EQ(args[bufferAt].array().size(), k.buffer.array().size()) << "never resized";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.number(), k.error) << k.what;
    }
  }
}

TEST_F(EbcTest, ByteBuffersTakeByteArraysOnly) {
  auto c = control({}, false);
  // Four elements are enough for a count of 1, so the error comes from the element type and not
  // from the bounds.
  auto longs =
      std::make_shared<VariantArray>(VarType::Long, std::vector<tavlo::ArrayBound>{{0, 4}});
  std::vector<Variant> args = {Variant(longs), Variant(int16_t{1})};
  try {
    tavlo::invokeMember(*c, "ByteSwap", MemberKind::Method, args);
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::TypeMismatch);
  }
  // A text in place of the array must fail too; its error number is left open.
  std::vector<Variant> text = {Variant("1F"), Variant(int16_t{1})};
  EXPECT_THROW(tavlo::invokeMember(*c, "HexConvert", MemberKind::Method, text),
               tavlo::AutomationError);
}

}  // namespace
}  // namespace vrel::testing
