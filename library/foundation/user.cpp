// The user session and its member table.
#include "library/foundation/user.h"

#include "platform/automation_error.h"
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

namespace {

// Late-bound callers (every script, through Server.User) read who is logged in but cannot change
// it: only the logins and the main program's batch start, through the typed setters, fill the
// session. Writing an identity member by name fails and changes nothing.
tavlo::MemberInfo identityCannotBeWritten(std::string name, tavlo::VarType type) {
  tavlo::MemberInfo member;
  member.name = std::move(name);
  member.kind = tavlo::MemberKind::Let;
  tavlo::ParamInfo value;
  value.name = "value";
  value.type = type;
  member.params.push_back(std::move(value));
  member.invoke = [](tavlo::Dispatch&, std::span<tavlo::Variant>) -> tavlo::Variant {
    throw tavlo::AutomationError(tavlo::ErrorNumber::PermissionDenied,
                                 "The user session can be changed only by a login");
  };
  return member;
}

}  // namespace

const tavlo::ClassInfo& User::classInfo() const {
  // The stored password is not published at all.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<User>("User")
          .method("getRoleName", &User::getRoleName, {{"role"}})
          .method("validatePrivateLogin", &User::validatePrivateLogin, {{"login"}, {"password"}})
          .method("validatePublicLogin", &User::validatePublicLogin, {{"login"}, {"password"}})
          .get("connectTime", &User::connectTime)
          .member(identityCannotBeWritten("connectTime", tavlo::VarType::String))
          .get("userRole", &User::userRole)
          .member(identityCannotBeWritten("userRole", tavlo::VarType::Integer))
          .get("userName", &User::userName)
          .member(identityCannotBeWritten("userName", tavlo::VarType::String))
          .get("userKey", &User::userKey)
          .member(identityCannotBeWritten("userKey", tavlo::VarType::Integer))
          .property("userCompany", &User::userCompany, &User::setUserCompany)
          .build();
  return info;
}

}  // namespace korrin
