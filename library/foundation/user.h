// The session of the logged-in user: who is logged in, with which role and company. The log,
// the motor link and the main program's windows consult the role.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

namespace UserRoles {
inline constexpr int16_t DEBUGONLY = -2;
inline constexpr int16_t DEVELOPER = -1;
inline constexpr int16_t NOTSET = 0;
inline constexpr int16_t EXPERT = 1;
inline constexpr int16_t OPERATOR = 2;
}  // namespace UserRoles

class User : public tavlo::Dispatch {
 public:
  // "Debug", "Developer", "Expert", "Operator"; the empty text for NOTSET and unknown numbers.
  std::string getRoleName(int16_t role) const;

  // The login checks (user_login.cpp). A successful check fills the session, a failed one
  // leaves it as it was. The privileged accounts come from the machine-wide settings, the
  // others from table USER of the loaded settings database.
  bool validatePrivateLogin(const std::string& login, const std::string& password);
  bool validatePublicLogin(const std::string& login, const std::string& password);
  // Whether table USER of the loaded settings database holds any account (a fresh database
  // holds none, so no login with it can succeed). True when it cannot be read: the failed
  // login then stands as it is.
  bool databaseHasAccounts() const;

  // Time of day of the login, as text in the user's time format (no date).
  std::string connectTime() const { return connectTime_; }
  void setConnectTime(std::string value) { connectTime_ = std::move(value); }
  int16_t userRole() const { return userRole_; }
  void setUserRole(int16_t value) { userRole_ = value; }
  std::string userName() const { return userName_; }
  void setUserName(std::string value) { userName_ = std::move(value); }
  // The key of the user's row; for a privileged account its role number.
  int16_t userKey() const { return userKey_; }
  void setUserKey(int16_t value) { userKey_ = value; }
  std::string userPassword() const { return userPassword_; }
  void setUserPassword(std::string value) { userPassword_ = std::move(value); }
  std::string userCompany() const { return userCompany_; }
  void setUserCompany(std::string value) { userCompany_ = std::move(value); }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::string connectTime_;
  int16_t userRole_ = UserRoles::NOTSET;
  std::string userName_;
  int16_t userKey_ = 0;
  std::string userPassword_;
  std::string userCompany_;
  // Whether the missing privileged accounts were reported already (once per session).
  bool privilegedLoginOffReported_ = false;
};

}  // namespace korrin
