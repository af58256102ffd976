// A multi-motor program reaches the user session through Server.User: it may read who is logged
// in, but neither change the identity nor read the stored password.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"
#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/user.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

// The session is prepared from C++, attacked by a script through late binding, and then read again
// from C++. The setters called here directly still work, so the refusal concerns the program's
// access and not the User object as such.
TEST(UserSessionScriptTest, AProgramCannotMakeItselfDeveloperNorReadThePassword) {
  tavlo::testing::TempLibrary lib;
  User& user = *lib.library().user();
  // As a login leaves it.
  user.setUserName("anna");
  // The script's last line prints this role as 2 and its name as Operator, which shows that
  // reading stays allowed.
  user.setUserRole(UserRoles::OPERATOR);
  user.setUserKey(4);
  user.setConnectTime("08:15:00");
  user.setUserPassword("$argon2id$stored");

  // On Error Resume Next lets the script continue after each refused statement, and Err.Clear
  // resets the number, so every printed number belongs to the one statement before it.
  const tavlo::testing::ProgramRun run = tavlo::testing::runProgram(
      "Sub Main()\n"
      "  On Error Resume Next\n"
      "  Server.User.userRole = -1\n"
      "  Debug.Print \"userRole \" & Err.Number & \" \" & Err.Description\n"
      "  Err.Clear\n"
      "  Server.User.userKey = -1\n"
      "  Debug.Print \"userKey \" & Err.Number\n"
      "  Err.Clear\n"
      "  Server.User.userName = \"chief\"\n"
      "  Debug.Print \"userName \" & Err.Number\n"
      "  Err.Clear\n"
      "  Server.User.connectTime = \"00:00:00\"\n"
      "  Debug.Print \"connectTime \" & Err.Number\n"
      "  Err.Clear\n"
      "  Dim stored\n"
      "  stored = Server.User.userPassword\n"
      "  Debug.Print \"userPassword \" & Err.Number & \" [\" & stored & \"]\"\n"
      "  Err.Clear\n"
      "  Server.User.userCompany = \"Acme\"\n"
      "  Debug.Print \"userCompany \" & Err.Number & \" \" & Server.User.userCompany\n"
      "  Debug.Print Server.User.userName & \" \" & Server.User.userRole & \" \" & _\n"
      "              Server.User.getRoleName(Server.User.userRole)\n"
      "End Sub\n",
      [&](tavlo::basic::Engine& engine) {
        // The program finds the name Server only because this object is added to the engine before
        // the run. A failed ASSERT_TRUE leaves just this lambda, not the whole test.
        ASSERT_TRUE(engine.addExtension("-Server.", std::make_shared<Server>()));
      });
  // The refused statements are handled inside the script, so the run as a whole must still
  // complete.
  EXPECT_EQ(run.result.outcome, tavlo::basic::RunResult::Outcome::Completed)
      << run.result.description;
  // The four refused writes give 70, while reading the password gives 438 and leaves `stored`
  // empty between the brackets. Writing userCompany gives 0, so the session is not closed to
  // writing altogether.
  EXPECT_EQ(run.output,
            "userRole 70 The user session can be changed only by a login\n"
            "userKey 70\n"
            "userName 70\n"
            "connectTime 70\n"
            "userPassword 438 []\n"
            "userCompany 0 Acme\n"
            "anna 2 Operator\n");
  // The values are checked on the C++ object as well, so the test does not depend only on what the
  // script printed.
  EXPECT_EQ(user.userRole(), UserRoles::OPERATOR);
  EXPECT_EQ(user.userKey(), 4);
  EXPECT_EQ(user.userName(), "anna");
  EXPECT_EQ(user.connectTime(), "08:15:00");
}

}  // namespace
}  // namespace korrin
