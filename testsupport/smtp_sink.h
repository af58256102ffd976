// An SMTP server on a loopback port for tests: it accepts every message and keeps what it
// received (envelope, commands and the data), so tests check what a client really sent.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavlo::testing {

class SmtpSink {
 public:
  struct Mail {
    std::string mailFrom;                 // the address inside MAIL FROM:<...>
    std::vector<std::string> recipients;  // the addresses inside RCPT TO:<...>
    std::string data;                     // the message as sent, without the final "."
  };

  // Listens on 127.0.0.1 at a free port.
  SmtpSink();
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  std::vector<Mail> mails() const;
  // Every command line received (EHLO, MAIL, RCPT, DATA, AUTH ..., QUIT), in order.
  std::vector<std::string> commands() const;
  // Waits until at least count mails arrived or the time-out passed.
  bool waitForMails(size_t count, std::chrono::milliseconds timeout) const;

 private:
  void serve();
  void session(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Mail> mails_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace tavlo::testing
