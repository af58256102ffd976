// The mail exchanges of the script commands, each on a worker thread of its own: a slow or
// silent server holds neither the GUI thread nor the other programs. Every exchange ends within
// the mail settings' time-out; the owner's end waits for those still going.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/foundation/send_mail.h"

namespace korrin {

// One exchange as its starter sees it: whether it has ended, and how.
class MailExchange {
 public:
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // Once ended: whether the server took the message.
  bool sent() const { return sent_; }

 private:
  friend class MailExchanges;
  bool sent_ = false;
  std::atomic<bool> ended_{false};
};

class MailExchanges {
 public:
  MailExchanges() = default;
  // Waits for every exchange still going (each is bounded by its time-out).
  ~MailExchanges();
  MailExchanges(const MailExchanges&) = delete;
  MailExchanges& operator=(const MailExchanges&) = delete;

  // Starts sending the message on a worker thread.
  std::shared_ptr<const MailExchange> start(MailMessage message, MailSettings settings);

 private:
  struct Worker {
    std::shared_ptr<MailExchange> exchange;
    std::thread thread;
  };
  // Joins the workers whose exchange has ended.
  void reapEnded();

  std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace korrin
