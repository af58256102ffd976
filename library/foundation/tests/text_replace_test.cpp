// Replacing every occurrence of a placeholder in one pass, as the template steps do.
#include "library/foundation/text_replace.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

// The scan goes on behind the value it has just put in: a value that holds the placeholder twice
// stays as it is and cannot make the loop endless. "aaa" with "aa" to "b" gives "ba", as one "a"
// is left over.
TEST(TextReplaceTest, EveryOccurrenceLeftToRightWithoutLookingAtWhatWasPutIn) {
  struct Case {
    std::string text;
    const char* placeholder;
    const char* value;
    const char* result;
  };
  const Case cases[] = {
      {"x = __X__\r\ny = __X__", " __X__", "250", "x =250\r\ny =250"},
      {" __X__ __X__", " __X__", "1", "11"},
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},
      {" __X__", " __X__", " __X__ __X__", " __X__ __X__"},
      {"A __x__", " __X__", "1", "A __x__"},
      {"no placeholder", " __X__", "1", "no placeholder"},
      {" __X__!", " __X__", "", "!"},
      {"text", "", "1", "text"},
      {"", " __X__", "1", ""},
  };
  for (const Case& c : cases) {
    // replaceAll changes its argument, so it gets a copy and c.text stays readable for the failure
    // message.
    std::string text = c.text;
    replaceAll(text, c.placeholder, c.value);
    EXPECT_EQ(text, c.result) << c.text << " / " << c.placeholder;
  }
}

}  // namespace
}  // namespace korrin
