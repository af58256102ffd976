// Ethernet: the request texts as a caller builds them, directly and late-bound.
#include "library/script/ethernet.h"

#include <gtest/gtest.h>

#include "platform/member_table.h"

namespace korrin {
namespace {

// The configuration text is CONF followed by the four arguments in call order, with no separator
// or length. Field borders therefore rest on the widths the caller passes: four texts of 12
// characters give 4 + 48 = 52 characters. Nothing is padded either, so in the second call the
// empty third argument leaves no trace between True and 2.5.
TEST(EthernetTest, RequestTexts) {
  Ethernet ethernet;
  EXPECT_EQ(ethernet.getProvisioningProtocol(), "HELLO F2812?");
  EXPECT_EQ(ethernet.applyEnvelope("abc"), "abc");
  EXPECT_EQ(ethernet.getConfigurationProtocol(tavlo::Variant(std::string("001A2B3C4D5E")),
                                              tavlo::Variant(std::string("192168070003")),
                                              tavlo::Variant(std::string("255255255000")),
                                              tavlo::Variant(std::string("192168070001"))),
            "CONF001A2B3C4D5E192168070003255255255000192168070001");
  // Values that are not texts are written as their text.
  EXPECT_EQ(ethernet.getConfigurationProtocol(tavlo::Variant(int16_t{1}), tavlo::Variant(true),
                                              tavlo::Variant(std::string()), tavlo::Variant(2.5)),
            "CONF1True2.5");
}

// Calls by member name go through the member table, so a renamed or unregistered member fails here
// even though the direct calls still compile.
TEST(EthernetTest, LateBoundMembers) {
  const auto ethernet = std::make_shared<Ethernet>();
  EXPECT_EQ(tavlo::invokeMember(*ethernet, "getProvisioningProtocol", tavlo::MemberKind::Method, {})
                .toString(),
            "HELLO F2812?");
  // Four different letters make the argument order visible: any swap on the way through the table
  // would change CONFMING.
  std::vector<tavlo::Variant> args = {
      tavlo::Variant(std::string("M")), tavlo::Variant(std::string("I")),
      tavlo::Variant(std::string("N")), tavlo::Variant(std::string("G"))};
  EXPECT_EQ(
      tavlo::invokeMember(*ethernet, "getConfigurationProtocol", tavlo::MemberKind::Method, args)
          .toString(),
      "CONFMING");
}

}  // namespace
}  // namespace korrin
