#include "library/foundation/user.h"

#include <gtest/gtest.h>

#include "platform/member_table.h"

namespace korrin {
namespace {

TEST(UserTest, RoleNames) {
  const User user;
  const std::pair<int16_t, const char*> table[] = {
      {-2, "Debug"}, {-1, "Developer"}, {0, ""}, {1, "Expert"}, {2, "Operator"}, {3, ""}, {-3, ""}};
  for (const auto& [role, name] : table)
    EXPECT_EQ(user.getRoleName(role), name) << role;
}

TEST(UserTest, NewSessionIsEmptyAndEveryMemberIsWritableByName) {
  auto user = std::make_shared<User>();
  EXPECT_EQ(user->userRole(), UserRoles::NOTSET);
  EXPECT_EQ(user->userKey(), 0);
  for (const char* member : {"connectTime", "userName", "userPassword", "userCompany"}) {
    EXPECT_EQ(tavlo::getMember(*user, member).toString(), "") << member;
    tavlo::assignMember(*user, member, tavlo::Variant(std::string("v-") + member));
    EXPECT_EQ(tavlo::getMember(*user, member).toString(), std::string("v-") + member);
  }
  tavlo::assignMember(*user, "USERROLE", tavlo::Variant(int16_t{-1}));
  EXPECT_EQ(user->userRole(), UserRoles::DEVELOPER);
  tavlo::assignMember(*user, "userKey", tavlo::Variant(int16_t{7}));
  EXPECT_EQ(user->userKey(), 7);
  std::vector<tavlo::Variant> args{tavlo::Variant(int16_t{2})};
  EXPECT_EQ(tavlo::invokeMember(*user, "getRoleName", tavlo::MemberKind::Method, args).toString(),
            "Operator");
}

}  // namespace
}  // namespace korrin
