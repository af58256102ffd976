// The services a stop signal installs: every box is answered at once, as a batch run answers
// it, and left in the log, so no window's closing waits for a user who may not be there.
#include "app/shell/unattended_ui_services.h"

#include <gtest/gtest.h>

#include <optional>

#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

TEST(UnattendedUiServicesTest, BoxesAreAnsweredAtOnceWithTheirFirstButtonAndLogged) {
  ShellFixture fixture;
  fixture.setUpShellState();
  fixture.logAsDeveloper();
  UnattendedUiServices services;

  EXPECT_EQ(services.messageBox("Please enter valid dataset name.", "Invalid name",
                                MessageButtons::Ok, MessageIcon::Exclamation),
            MessageAnswer::Ok);
  EXPECT_EQ(services.messageBox("Save the changes?", "Program", MessageButtons::YesNoCancel,
                                MessageIcon::Question),
            MessageAnswer::Yes);
  std::optional<MessageAnswer> shown;
  services.showMessageBox(nullptr, "Retry the transfer?", "Transfer", MessageButtons::RetryCancel,
                          MessageIcon::Exclamation, [&](MessageAnswer answer) { shown = answer; });
  EXPECT_EQ(shown, MessageAnswer::Retry) << "answered before the call returns";
  EXPECT_EQ(services.inputBox("Name of the dataset", "Create Dataset", "Dataset1"), std::nullopt);

  const std::string log = fixture.logText();
  for (const char* line :
       {"The program is ending: the message box \"Invalid name\" (Please enter valid dataset "
        "name.) was answered OK without waiting for a user.",
        "The program is ending: the message box \"Program\" (Save the changes?) was answered Yes "
        "without waiting for a user.",
        "The program is ending: the message box \"Transfer\" (Retry the transfer?) was answered "
        "Retry without waiting for a user.",
        "The program is ending: the input box \"Create Dataset\" (Name of the dataset) was "
        "answered Cancel without waiting for a user."})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
}  // namespace tavlo::shell
