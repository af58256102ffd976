// SMTP sending on libcurl. The message is composed here; libcurl speaks the protocol, makes the
// dot-stuffing of the body and, when asked, the STARTTLS upgrade.
#include "library/foundation/send_mail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "library/foundation/library_links.h"
#include "library/foundation/text_file.h"
#include "library/foundation/utils.h"
#include "platform/settings_store.h"

namespace korrin {
namespace {

// Sends a plain text mail through an SMTP server with libcurl. Utils::SendMail builds the message,
// loads the stored settings and turns any failure into a logged warning and false; sendMail itself
// throws. sendMail checks addresses, subject and sender name before composeMail puts them into
// headers, since composeMail inserts them as they are. The composed text is then handed to libcurl
// piece by piece through readUpload, so it must stay alive until the transfer returns.
constexpr const char* kMailSettingsKey = "SOFTWARE\\Marrek\\korrin\\Mail";

bool hasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Read as unsigned, so the bytes of UTF-8 letters (0x80 and above) do not count as negative
    // and pass.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// An address that may stand in the envelope and in a header: no line break (header
// injection), no control character, no angle bracket or blank that would end it early.
void checkAddress(std::string_view what, std::string_view address) {
  if (address.empty()) throw std::runtime_error(std::string(what) + " address is empty");
  if (hasControlCharacters(address) || address.find_first_of("<> ,;\"") != std::string_view::npos)
    throw std::runtime_error(std::string(what) + " address holds characters an address cannot");
}

// "host", "host:port" or "[v6]:port" with the characters host names and addresses use.
std::string serverUrl(const std::string& server, int defaultPort) {
  if (server.empty()) throw std::runtime_error("no SMTP server is named");
  // The name becomes part of a URL; a slash, an at sign or a question mark would change what
  // libcurl reads as the host.
  const bool allowed = std::all_of(server.begin(), server.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr(".-_:[]", c) != nullptr;
  });
  if (!allowed) throw std::runtime_error("the SMTP server name holds characters a host cannot");
  std::string host = server;
  int port = defaultPort;
  const size_t bracket = server.rfind(']');
  const size_t colon = server.rfind(':');
  const bool ipv6 = server.front() == '[';
  // In a bracketed address only a colon after the bracket starts a port: "[::1]:2525" gives host
  // "[::1]" and port 2525, while "[::1]" keeps the default port.
  if (colon != std::string::npos && (!ipv6 || (bracket != std::string::npos && colon > bracket))) {
    // More than one colon without brackets, as in "::1", leaves open where the port begins and is
    // refused.
    if (!ipv6 && server.find(':') != colon) throw std::runtime_error("bad SMTP server name");
    host = server.substr(0, colon);
    try {
      size_t used = 0;
      port = std::stoi(server.substr(colon + 1), &used);
      // stoi stops at the first character that is no digit: for "25x" it returns 25 with used at 2
      // of 3, which is refused here. An empty or overflowing port makes stoi throw into the same
      // handler.
      if (used != server.size() - colon - 1) throw std::invalid_argument("port");
    } catch (const std::exception&) {
      throw std::runtime_error("bad SMTP server port");
    }
  }
  if (host.empty() || port <= 0 || port > 65535) throw std::runtime_error("bad SMTP server name");
  // Port 465 speaks TLS from the first byte, hence smtps. Other ports start in plain text and can
  // be upgraded by STARTTLS.
  return std::string(port == 465 ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
}

std::string withCrLf(std::string_view text) {
  std::string out;
  const std::vector<std::string> lines = splitLines(text);
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Only views the text; offset is how much libcurl has already taken.
struct UploadSource {
  std::string_view data;
  size_t offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<UploadSource*>(user);
  // Never more than the buffer holds or the text has left. With a buffer of 16384, a text of 20000
  // bytes goes out as 16384, then 3616, then 0, and 0 tells libcurl that the upload is complete.
  const size_t n = std::min(size * count, source->data.size() - source->offset);
  std::memcpy(buffer, source->data.data() + source->offset, n);
  source->offset += n;
  return n;
}

// "Tue, 05 Mar 2009 07:04:12 +0100"
std::string mailDate(const QDateTime& now) {
  // The offset in minutes. The sign is written apart and both parts use the absolute value: -12600
  // seconds is -210 minutes and gives "-0330".
  const int offset = now.offsetFromUtc() / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                std::abs(offset) % 60);
  // The C locale keeps day and month names English, as the mail format demands, whatever language
  // the system uses.
  return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toStdString() +
         zone;
}

void initCurlOnce() {
  static std::once_flag once;
  // curl_global_init must not run twice at the same time, so concurrent first mails wait here for
  // one call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

MailSettings MailSettings::load() {
  MailSettings settings;
  // Without stored settings the defaults of MailSettings stay. The sender address then has to come
  // from elsewhere, as sendMail refuses an empty one.
  if (auto key = tavlo::SettingsStore::openUserThenMachine(kMailSettingsKey)) {
    settings.senderAddress = key->text("SenderAddress").value_or("");
    settings.port = key->number("Port").value_or(settings.port);
    settings.userName = key->text("UserName").value_or("");
    settings.password = key->text("Password").value_or("");
    // Zero or less is ignored: libcurl takes a transfer timeout of 0 as no limit, and a dead
    // server could then block the caller.
    if (auto seconds = key->number("TimeoutSeconds"); seconds && *seconds > 0)
      settings.timeout = std::chrono::seconds(*seconds);
  }
  return settings;
}

std::string composeMail(const MailMessage& message, const MailSettings& settings) {
  std::string text;
  text += "Date: " + mailDate(QDateTime::currentDateTime()) + "\r\n";
  text += "From: \"" + message.senderName + "\" <" + settings.senderAddress + ">\r\n";
  text += "To: <" + message.recipient + ">\r\n";
  text += "Subject: " + message.subject + "\r\n";
  text += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
          "@tavlo>\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: 8bit\r\n";
  // The empty line ends the headers; all that follows is body.
  text += "\r\n";
  text += withCrLf(message.body);
  return text;
}

void sendMail(const MailMessage& message, const MailSettings& settings) {
  checkAddress("The recipient", message.recipient);
  checkAddress("The sender", settings.senderAddress);
  // A line break here would start a header of its own, and a quote would end the quoted sender
  // name early.
  if (hasControlCharacters(message.subject) || hasControlCharacters(message.senderName) ||
      message.senderName.find('"') != std::string::npos)
    throw std::runtime_error("the subject or sender name holds a line break");
  const std::string url = serverUrl(message.server, settings.port);
  const std::string text = composeMail(message, settings);

  initCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("the mail transfer cannot be created");
  CURL* h = curl.get();
  const std::string from = "<" + settings.senderAddress + ">";
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.recipient + ">").c_str());
  // libcurl keeps only the pointer to the list, so the list is freed when the function ends, after
  // the transfer, on the throwing path too.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientList(recipients,
                                                                            curl_slist_free_all);
  UploadSource source{text};
  // Starts empty so that the end of the function can tell whether libcurl wrote a text of its own.
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  // Makes libcurl send a mail; without it the recipients would only be looked up on the server.
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  const long seconds = static_cast<long>(settings.timeout.count());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, seconds);
  // Bounds the whole transfer, connecting included, so the call blocks for about this long at
  // most.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, seconds);
  if (!settings.userName.empty()) {
    // Credentials only over an encrypted connection: STARTTLS is required, not tried.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_USERNAME, settings.userName.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, settings.password.c_str());
  }
  const CURLcode result = curl_easy_perform(h);
  if (result != CURLE_OK)
    throw std::runtime_error(errorText[0] ? errorText : curl_easy_strerror(result));
}

MailMessage libraryMail(const std::string& smtpServer, const std::string& recipient,
                        const std::string& text) {
  // Filled by position, so the values must follow the order of MailMessage's members.
  return MailMessage{smtpServer, recipient, "Tavlo Software", "Email from Tavlo Software", text};
}

std::string mailFailureText(const std::string& smtpServer, const std::string& recipient) {
  return "Error sending email using SMTP server = " + smtpServer + " to " + recipient;
}

bool Utils::SendMail(const std::string& smtpServer, const std::string& recipient,
                     const std::string& message) const {
  try {
    // The settings are read for each mail, so a change takes effect with the next one.
    sendMail(libraryMail(smtpServer, recipient, message), MailSettings::load());
    return true;
  } catch (const std::exception&) {
    // Names only the server and the recipient; a caller that needs the cause calls sendMail and
    // catches its exception.
    logMessage(LogLevel::WARNING, mailFailureText(smtpServer, recipient));
    return false;
  }
}

}  // namespace korrin
