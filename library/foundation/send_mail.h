// One e-mail through an SMTP server, as the library's SendMail sends it: settings of the mail
// account, the checks on what goes into the message's envelope and headers, and the send.
#pragma once

#include <chrono>
#include <string>

namespace korrin {

// The mail account. Read from the settings key "SOFTWARE\Marrek\korrin\Mail" (per user, else
// machine-wide): "SenderAddress" (no default: a mail without a sender is refused), "Port"
// (25; 465 means TLS from the start), "UserName" and "Password" (empty: no login; with a user
// name the server must offer STARTTLS, so credentials never travel in the clear) and
// "TimeoutSeconds" (30).
struct MailSettings {
  std::string senderAddress;
  int port = 25;
  std::string userName;
  std::string password;
  std::chrono::seconds timeout{30};

  static MailSettings load();
};

struct MailMessage {
  std::string server;  // "host", "host:port" or "[v6-address]:port"
  std::string recipient;
  std::string senderName;
  std::string subject;
  std::string body;
};

// The message of the library's SendMail: sender name "Tavlo Software", subject "Email from Tavlo
// Software", the text as the body.
MailMessage libraryMail(const std::string& smtpServer, const std::string& recipient,
                        const std::string& text);
// The warning the library logs when such a message was not sent (it names no reason: the server
// and the recipient are what the user can act on).
std::string mailFailureText(const std::string& smtpServer, const std::string& recipient);

// Sends the message; throws std::runtime_error with the reason when the message is refused
// (a line break or control character in an address or the subject, a bad server name, no sender)
// or the server does not take it. The reason never holds the password.
void sendMail(const MailMessage& message, const MailSettings& settings);

// The text that goes to the server: headers, a blank line and the body with CR LF line ends.
std::string composeMail(const MailMessage& message, const MailSettings& settings);

}  // namespace korrin
