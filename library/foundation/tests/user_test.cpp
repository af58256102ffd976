/*
 * Checks a user session from two sides: C++ code fills it through typed setters, and callers by
 * name reach it through getMember, assignMember and invokeMember. By name the login's values can
 * be read but not written, the password cannot be reached, and the company can be set.
 */
#include "library/foundation/user.h"

#include <gtest/gtest.h>

#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

TEST(UserTest, RoleNames) {
  const User user;
  const std::pair<int16_t, const char*> table[] = {
      {-2, "Debug"}, {-1, "Developer"}, {0, ""}, {1, "Expert"}, {2, "Operator"}, {3, ""}, {-3, ""}};
  // Zero and numbers outside -2 to 2 give an empty name, not an error.
  for (const auto& [role, name] : table)
    EXPECT_EQ(user.getRoleName(role), name) << role;
}

TEST(UserTest, ByNameTheSessionIsReadOnlyButForTheCompany) {
  auto user = std::make_shared<User>();
  EXPECT_EQ(user->userRole(), UserRoles::NOTSET);
  EXPECT_EQ(user->userKey(), 0);
  user->setUserName("anna");
  user->setUserRole(UserRoles::OPERATOR);
  user->setUserKey(4);
  user->setConnectTime("08:15:00");
  user->setUserPassword("$argon2id$stored");
  // "USERROLE" is found although its spelling differs in case from the other names, so the lookup
  // by name ignores case.
  const std::pair<const char*, tavlo::Variant> identity[] = {
      {"connectTime", tavlo::Variant(std::string("08:15:00"))},
      {"USERROLE", tavlo::Variant(int16_t{2})},
      {"userName", tavlo::Variant(std::string("anna"))},
      {"userKey", tavlo::Variant(int16_t{4})},
  };
  for (const auto& [member, value] : identity) {
    EXPECT_EQ(tavlo::getMember(*user, member).toString(), value.toString()) << member;
    try {
      // The role number -1 is "Developer" in the table of role names, so a write that went through
      // would raise the operator's rights.
      tavlo::assignMember(*user, member, tavlo::Variant(int16_t{-1}));
      // ADD_FAILURE records the missing exception and lets the loop go on to the other members,
      // where FAIL would leave the test.
      ADD_FAILURE() << member << " was written";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.number(), tavlo::ErrorNumber::PermissionDenied) << member;
      EXPECT_EQ(e.description(), "The user session can be changed only by a login") << member;
    }
    // A second read shows that the refused write left the value alone and did not throw only after
    // changing it.
    EXPECT_EQ(tavlo::getMember(*user, member).toString(), value.toString()) << member;
  }
  // The stored password is not there for callers by name at all.
  EXPECT_THROW(tavlo::getMember(*user, "userPassword"), tavlo::AutomationError);
  EXPECT_THROW(tavlo::assignMember(*user, "userPassword", tavlo::Variant(std::string("x"))),
               tavlo::AutomationError);
  EXPECT_EQ(user->userPassword(), "$argon2id$stored");
  // The main program's windows set the company.
  tavlo::assignMember(*user, "userCompany", tavlo::Variant(std::string("Acme")));
  EXPECT_EQ(user->userCompany(), "Acme");
  std::vector<tavlo::Variant> args{tavlo::Variant(int16_t{2})};
  EXPECT_EQ(tavlo::invokeMember(*user, "getRoleName", tavlo::MemberKind::Method, args).toString(),
            "Operator");
}

}  // namespace
}  // namespace korrin
