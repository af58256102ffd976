// The user session and its member table.
#include "library/foundation/user.h"

#include "platform/member_table.h"

namespace korrin {

std::string User::getRoleName(int16_t role) const {
  switch (role) {
    case UserRoles::DEBUGONLY:
      return "Debug";
    case UserRoles::DEVELOPER:
      return "Developer";
    case UserRoles::EXPERT:
      return "Expert";
    case UserRoles::OPERATOR:
      return "Operator";
    default:
      return {};
  }
}

const tavlo::ClassInfo& User::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<User>("User")
          .method("getRoleName", &User::getRoleName, {{"role"}})
          .method("validatePrivateLogin", &User::validatePrivateLogin, {{"login"}, {"password"}})
          .method("validatePublicLogin", &User::validatePublicLogin, {{"login"}, {"password"}})
          .property("connectTime", &User::connectTime, &User::setConnectTime)
          .property("userRole", &User::userRole, &User::setUserRole)
          .property("userName", &User::userName, &User::setUserName)
          .property("userKey", &User::userKey, &User::setUserKey)
          .property("userPassword", &User::userPassword, &User::setUserPassword)
          .property("userCompany", &User::userCompany, &User::setUserCompany)
          .build();
  return info;
}

}  // namespace korrin
