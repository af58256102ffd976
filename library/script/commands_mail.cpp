// Commands.SendMail as a wait: the start step reads the mail settings and hands the exchange to a
// worker thread, each poll asks whether it has ended, and the finish step logs the outcome on the
// GUI thread. The member never fails.
#include <chrono>
#include <exception>

#include "library/foundation/send_mail.h"
#include "library/script/command_support.h"
#include "library/script/commands.h"
#include "library/script/mail_exchanges.h"
#include "library/script/script_wait.h"

namespace korrin {

using namespace commands;

MailExchanges::~MailExchanges() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (Worker& worker : workers)
    worker.thread.join();
}

std::shared_ptr<const MailExchange> MailExchanges::start(MailMessage message,
                                                         MailSettings settings) {
  reapEnded();
  auto exchange = std::make_shared<MailExchange>();
  std::thread thread([exchange, message = std::move(message), settings = std::move(settings)] {
    try {
      sendMail(message, settings);
      exchange->sent_ = true;
    } catch (const std::exception&) {
      exchange->sent_ = false;
    }
    exchange->ended_.store(true, std::memory_order_release);
  });
  std::lock_guard lock(mutex_);
  workers_.push_back({exchange, std::move(thread)});
  return exchange;
}

void MailExchanges::reapEnded() {
  std::vector<Worker> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->exchange->ended()) {
        ended.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Worker& worker : ended)
    worker.thread.join();
}

namespace {

class MailWait final : public tavlo::SteppedWait {
 public:
  MailWait(MailExchanges& exchanges, std::string smtpServer, std::string recipient,
           std::string message)
      : exchanges_(exchanges),
        server_(std::move(smtpServer)),
        recipient_(std::move(recipient)),
        message_(std::move(message)) {}

  void start() override {
    try {
      const MailSettings settings = MailSettings::load();
      // The exchange ends within its time-out; the wait gives up a little later should it not.
      giveUpAt_ = std::chrono::steady_clock::now() + settings.timeout + kGrace;
      exchange_ = exchanges_.start(libraryMail(server_, recipient_, message_), settings);
    } catch (const std::exception&) {
      exchange_.reset();
    }
  }

  bool poll() override {
    return !exchange_ || exchange_->ended() || std::chrono::steady_clock::now() >= giveUpAt_;
  }

  void finish() override {
    if (!exchange_ || !exchange_->ended() || !exchange_->sent())
      logWarning(mailFailureText(server_, recipient_));
    logProgress("Sending email to ->" + recipient_);
  }

 private:
  static constexpr std::chrono::seconds kGrace{5};

  MailExchanges& exchanges_;
  std::string server_;
  std::string recipient_;
  std::string message_;
  std::shared_ptr<const MailExchange> exchange_;
  std::chrono::steady_clock::time_point giveUpAt_;
};

}  // namespace

void Commands::SendMail(const std::string& smtpServer, const std::string& recipient,
                        const std::string& message) {
  MailWait wait(*mail_, smtpServer, recipient, message);
  runScriptWait(wait);
}

}  // namespace korrin
