/*
 * Sends mails through Utils::SendMail to a local SMTP sink and checks the result, what reached the
 * sink and what the log says. The mail settings live in the user's settings store, where SetUp
 * puts a sender address before each test and single tests then change or add values. SendMail
 * reads them when it is called, so a setting must be written before the call it is meant for.
 * Failures are expected as a return of false, not as an exception.
 */
#include "library/foundation/send_mail.h"

#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/foundation/utils.h"
#include "platform/settings_store.h"
#include "testsupport/smtp_sink.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::SmtpSink;
using tavlo::testing::TempLibrary;

class SendMailTest : public ::testing::Test {
 protected:
  TempLibrary lib;  // also gives the test its own settings folders
  SmtpSink sink;
  // Members are built in the order of their declaration, and u is bound to an object reached
  // through lib, so lib has to stay above it.
  Utils& u = *lib.library().utils();

  void SetUp() override { setMail("SenderAddress", "cell7@plant.example"); }
  static void setMail(const std::string& name, const std::string& value) {
    auto key =
        tavlo::SettingsStore::create("SOFTWARE\\Marrek\\korrin\\Mail", tavlo::SettingsScope::User);
    key.setText(name, value);
    key.sync();
  }
  bool warned(const std::string& server, const std::string& recipient) const {
    // The closing CR LF makes the match end with the recipient, so an entry for a longer address
    // does not count. An empty recipient is looked for as " to " directly before the line end.
    return lib.logText().find("] Error sending email using SMTP server = " + server + " to " +
                              recipient + "\r\n") != std::string::npos;
  }
};

TEST_F(SendMailTest, DeliversWithTheExpectedHeaders) {
  // SMTP ends a mail's data at a line that holds one dot, so the sender has to escape the body's
  // middle line or "Bye" would be cut off.
  ASSERT_TRUE(u.SendMail(sink.address(), "lead@plant.example", "Cycle done.\n.\nBye"));
  // An ASSERT ends the test when no mail has come within 5 s, so at(0) below is not called on an
  // empty list.
  ASSERT_TRUE(sink.waitForMails(1, 5s));
  const SmtpSink::Mail mail = sink.mails().at(0);
  EXPECT_EQ(mail.mailFrom, "cell7@plant.example");
  EXPECT_EQ(mail.recipients, std::vector<std::string>{"lead@plant.example"});
  const std::string& d = mail.data;
  EXPECT_NE(d.find("From: \"Tavlo Software\" <cell7@plant.example>\r\n"), std::string::npos) << d;
  EXPECT_NE(d.find("To: <lead@plant.example>\r\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Subject: Email from Tavlo Software\r\n"), std::string::npos) << d;
  EXPECT_TRUE(d.starts_with("Date: ")) << d;
  // The body with CR LF line ends; its line of one "." arrives intact.
  EXPECT_NE(d.find("\r\n\r\nCycle done.\r\n.\r\nBye\r\n"), std::string::npos) << d;
  EXPECT_FALSE(warned(sink.address(), "lead@plant.example"));
}

TEST_F(SendMailTest, HeaderInjectionIsRefused) {
  // A line break would begin a header of its own, a lone LF counts as one too, and angle brackets
  // would break the "<address>" form of the To header. An empty recipient is refused in the same
  // way.
  for (const std::string recipient :
       {"lead@plant.example\r\nBcc: all@plant.example", "a@b\nc", "<x>@y", ""}) {
    EXPECT_FALSE(u.SendMail(sink.address(), recipient, "text")) << recipient;
    EXPECT_TRUE(warned(sink.address(), recipient)) << recipient;
  }
  // The configured sender goes into the From header, so it is held to the same rule as the
  // recipient, and so is the server name in the call after it.
  setMail("SenderAddress", "cell7@plant.example\r\nBcc: x@y");
  EXPECT_FALSE(u.SendMail(sink.address(), "lead@plant.example", "text"));
  EXPECT_FALSE(u.SendMail("host\r\nx", "lead@plant.example", "text"));
  // No command at all after six refused calls means that the texts are checked before the
  // conversation with the server begins.
  EXPECT_TRUE(sink.commands().empty()) << "nothing reached the server";
}

TEST_F(SendMailTest, UnreachableServerGivesFalseAndTheWarning) {
  // A loopback port that nobody listens on: bind one, then free it.
  int port = 0;
  {
    SmtpSink closed;
    port = closed.port();
  }
  const std::string server = "127.0.0.1:" + std::to_string(port);
  EXPECT_FALSE(u.SendMail(server, "lead@plant.example", "text"));
  EXPECT_TRUE(warned(server, "lead@plant.example"));
}

TEST_F(SendMailTest, CredentialsAreNeverSentWithoutEncryption) {
  // A user name and a password in the settings make SendMail ask for a login, which the tests
  // without them do not need.
  setMail("UserName", "cell7");
  setMail("Password", "s3cret-pass");
  // The sink offers no STARTTLS: the mail is not sent, and no login is tried in the clear.
  EXPECT_FALSE(u.SendMail(sink.address(), "lead@plant.example", "text"));
  for (const std::string& command : sink.commands()) {
    // A login usually carries the password in Base64, where the plain text "s3cret" would not be
    // found, so the AUTH command itself is looked for as well.
    EXPECT_EQ(command.find("AUTH"), std::string::npos) << command;
    EXPECT_EQ(command.find("s3cret"), std::string::npos) << command;
  }
  EXPECT_EQ(lib.logText().find("s3cret"), std::string::npos);
  EXPECT_TRUE(sink.mails().empty());
}

TEST_F(SendMailTest, NoSenderConfiguredIsRefused) {
  // An empty address counts as no sender and stops the mail, although server, recipient and text
  // are good.
  setMail("SenderAddress", "");
  EXPECT_FALSE(u.SendMail(sink.address(), "lead@plant.example", "text"));
  EXPECT_TRUE(sink.mails().empty());
}

}  // namespace
}  // namespace korrin
