// The loopback SMTP sink: one thread, one session at a time, plain SMTP without extensions
// beyond the greeting (no STARTTLS, no AUTH).
#include "testsupport/smtp_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace tavlo::testing {
namespace {

// Accepts mail over loopback and keeps it for tests to inspect. The constructor listens before it
// starts the thread, so clients can connect as soon as the object exists. serve() hands an
// accepted socket to session(), which buffers bytes, answers complete command lines and, after
// DATA, collects a message up to its closing dot. Mails and commands are kept under mutex_ and
// read as copies. Waits for input last at most this long, so stopping_ is noticed soon and the
// destructor can join.
constexpr int kPollMs = 50;
// Counted from the last bytes received. Without this limit a silent client would hold the only
// thread and keep later clients waiting.
constexpr auto kSessionIdle = std::chrono::seconds(10);

// send() may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed connection
// into a false return instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Takes the first open and the last close character. "MAIL FROM:<>" gives an empty string, and so
// does a line without brackets.
std::string between(const std::string& line, char open, char close) {
  const size_t a = line.find(open);
  const size_t b = line.rfind(close);
  if (a == std::string::npos || b == std::string::npos || b < a) return {};
  return line.substr(a + 1, b - a - 1);
}

}  // namespace

SmtpSink::SmtpSink() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("SMTP sink: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so parallel tests do not collide; getsockname() reads
  // the choice back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 4) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("SMTP sink: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

SmtpSink::~SmtpSink() {
  // The thread uses listenFd_ until it ends, so the order is flag, join, close.
  stopping_ = true;
  thread_.join();
  ::close(listenFd_);
}

std::vector<SmtpSink::Mail> SmtpSink::mails() const {
  std::lock_guard lock(mutex_);
  return mails_;
}

std::vector<std::string> SmtpSink::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

bool SmtpSink::waitForMails(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so mails that came earlier count too; on timeout the
  // result is false if there are still too few.
  return arrived_.wait_for(lock, timeout, [&] { return mails_.size() >= count; });
}

void SmtpSink::serve() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    session(fd);
    ::close(fd);
  }
}

void SmtpSink::session(int fd) {
  if (!sendAll(fd, "220 sink.localhost ESMTP test sink\r\n")) return;
  std::string buffer;
  bool inData = false;
  Mail mail;
  auto lastActivity = std::chrono::steady_clock::now();
  while (!stopping_ && std::chrono::steady_clock::now() - lastActivity < kSessionIdle) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    lastActivity = std::chrono::steady_clock::now();
    buffer.append(chunk, static_cast<size_t>(n));
    // One recv() may bring several commands or half a line. The loop handles what is complete and
    // leaves the rest in buffer for the next bytes.
    while (true) {
      if (inData) {
        // The data ends with a line holding only ".".
        const size_t end = buffer.find("\r\n.\r\n");
        if (end == std::string::npos) break;
        // Skip the line end put in front at DATA; undo the client's dot-stuffing.
        std::string data = buffer.substr(0, end + 2);
        // Each "\r\n.." loses one dot. The search resumes at + 3, past the dot that stays, so a
        // line starting "..." becomes ".." and is not shortened twice.
        for (size_t at = data.find("\r\n.."); at != std::string::npos;
             at = data.find("\r\n..", at + 3))
          data.erase(at + 2, 1);
        // An empty message leaves "\r\n.\r\n" in buffer: end is 0, data is "\r\n", and dropping
        // two characters gives "".
        mail.data = data.substr(2);
        buffer.erase(0, end + 5);
        inData = false;
        {
          std::lock_guard lock(mutex_);
          // Stored before the 250 goes out, so a client that has seen the acceptance finds its
          // mail in mails(). The lock ends before the notify and the send, so neither holds up a
          // reading test.
          mails_.push_back(mail);
        }
        arrived_.notify_all();
        mail = Mail{};
        if (!sendAll(fd, "250 2.0.0 accepted\r\n")) return;
        continue;
      }
      const size_t end = buffer.find("\r\n");
      if (end == std::string::npos) break;
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
      }
      // Without a space find() gives npos and substr() takes the whole line, so a bare "quit"
      // becomes "QUIT".
      const std::string verb = upper(line.substr(0, line.find(' ')));
      // Verbs without a branch below, such as HELO or NOOP, get this plain acceptance.
      std::string reply = "250 2.0.0 ok\r\n";
      if (verb == "EHLO") {
        reply = "250-sink.localhost\r\n250 8BITMIME\r\n";
      } else if (verb == "MAIL") {
        mail = Mail{};
        mail.mailFrom = between(line, '<', '>');
      } else if (verb == "RCPT") {
        mail.recipients.push_back(between(line, '<', '>'));
      } else if (verb == "DATA") {
        reply = "354 end data with <CR><LF>.<CR><LF>\r\n";
        inData = true;
        // A data block that starts right away still needs its leading line end to be found.
        buffer.insert(0, "\r\n");
      } else if (verb == "QUIT") {
        sendAll(fd, "221 2.0.0 bye\r\n");
        return;
      } else if (verb == "STARTTLS" || verb == "AUTH") {
        reply = "502 5.5.1 not offered\r\n";
      }
      if (!sendAll(fd, reply)) return;
    }
  }
}

}  // namespace tavlo::testing
