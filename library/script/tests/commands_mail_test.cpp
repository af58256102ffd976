// Commands.SendMail with the mail settings in the test's own settings folders: a mail that
// arrives at an SMTP server on loopback, a closed port, and a server that accepts and never
// answers, during which the GUI thread's timers and another program's call go on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/foundation/log.h"
#include "library/script/tests/commands_library.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/settings_store.h"
#include "platform/stepped_wait.h"
#include "testsupport/smtp_sink.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::Variant;
using tavlo::testing::SmtpSink;
using Lines = std::vector<std::string>;

// A loopback port that takes connections (the system completes them) and never says a word.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback listener");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (client_ >= 0) ::close(client_);
    ::close(fd_);
  }
  // Whether the client of the first connection has closed it by now (the connection taken
  // from the queue first).
  bool firstClientClosed() {
    if (client_ < 0) client_ = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
    char byte = 0;
    return client_ >= 0 && ::recv(client_, &byte, 1, MSG_DONTWAIT) == 0;
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int client_ = -1;
  int port_ = 0;
};

class CommandsMailTest : public ::testing::Test {
 protected:
  CommandsMailTest() {
    setMail("SenderAddress", "cell7@plant.example");
    lib_.log().clear();
  }
  static void setMail(const std::string& name, const std::string& value) {
    auto key =
        tavlo::SettingsStore::create("SOFTWARE\\Marrek\\korrin\\Mail", tavlo::SettingsScope::User);
    key.setText(name, value);
    key.sync();
  }
  std::string sendMail(const std::string& server) {
    return lib_.call("SendMail",
                     {Variant(server), Variant("lead@plant.example"), Variant("Cycle done.")});
  }
  // The warning and progress lines, in order.
  Lines outcome() {
    Lines lines;
    for (const auto& line : lib_.log().lines())
      if (line.level == LogLevel::WARNING || line.level == LogLevel::DISPLAYONLY)
        lines.push_back(line.text);
    return lines;
  }
  static Lines failed(const std::string& server) {
    return {"Error sending email using SMTP server = " + server + " to lead@plant.example",
            "Sending email to ->lead@plant.example"};
  }

  testing::CommandsLibrary lib_;
};

TEST_F(CommandsMailTest, TheMailArrivesThenTheLine) {
  SmtpSink sink;
  EXPECT_EQ(sendMail(sink.address()), "");
  ASSERT_TRUE(sink.waitForMails(1, 10s));
  const SmtpSink::Mail mail = sink.mails().at(0);
  EXPECT_EQ(mail.recipients, Lines{"lead@plant.example"});
  EXPECT_NE(mail.data.find("Subject: Email from Tavlo Software\r\n"), std::string::npos);
  EXPECT_NE(mail.data.find("\r\n\r\nCycle done.\r\n"), std::string::npos);
  EXPECT_EQ(outcome(), Lines{"Sending email to ->lead@plant.example"});
}

TEST_F(CommandsMailTest, AClosedPortGivesTheWarningThenTheLine) {
  std::string server;
  {
    SmtpSink closed;
    server = closed.address();
  }
  EXPECT_EQ(sendMail(server), "") << "the member never fails";
  EXPECT_EQ(outcome(), failed(server));
}

TEST_F(CommandsMailTest, ASilentServerHoldsNeitherTheGuiThreadNorOtherPrograms) {
  setMail("TimeoutSeconds", "1");
  SilentServer silent;
  tavlo::prepareGuiThreadCalls();
  std::atomic<bool> mailPending{false};
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  // Another program, on its own thread, calls the library while the mail is on its way.
  std::atomic<bool> otherCallDone{false};
  std::atomic<bool> otherCallDuringMail{false};
  lib_.commands().SaveValue("Count", "7", false);
  std::thread other([&] {
    tavlo::callOnGuiThread([&] {
      otherCallDuringMail = mailPending.load();
      EXPECT_EQ(lib_.commands().GetValue("count"), "7");
    });
    otherCallDone = true;
  });

  mailPending = true;
  EXPECT_EQ(sendMail(silent.address()), "");
  mailPending = false;
  timer.stop();
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 20s, [&] { return otherCallDone.load(); });
  other.join();

  EXPECT_GE(ticks, 5) << "the GUI timer kept ticking";
  EXPECT_TRUE(otherCallDuringMail) << "the other program's call completed meanwhile";
  EXPECT_EQ(outcome(), failed(silent.address()));
}

TEST_F(CommandsMailTest, AProgramStoppedMeanwhileLeavesTheExchangeToTheLibrarysEnd) {
  setMail("TimeoutSeconds", "5");
  SilentServer silent;
  tavlo::prepareGuiThreadCalls();
  // A program's thread whose run is stopped once the mail is on its way.
  struct Stopped {};
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> endedByStop{false};
  std::thread program([&] {
    const tavlo::WaitingThreadHooks hooks{
        [](std::chrono::microseconds pause) { std::this_thread::sleep_for(pause); },
        [&] {
          if (stop) throw Stopped{};
        },
        {},
        {}};
    tavlo::setWaitingThreadHooks(&hooks);
    try {
      lib_.commands().SendMail(silent.address(), "lead@plant.example", "text");
    } catch (const Stopped&) {
      endedByStop = true;
    }
    tavlo::setWaitingThreadHooks(nullptr);
    ended = true;
  });
  stop = true;
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 20s, [&] { return ended.load(); });
  program.join();
  ASSERT_TRUE(endedByStop);
  EXPECT_EQ(lib_.log().count("Sending email to ->lead@plant.example"), 0u);

  // The library's end waits for the exchange, which gives up on the silent server within its
  // time-out and closes the connection.
  Library::shutdown();
  EXPECT_TRUE(silent.firstClientClosed());
}

}  // namespace
}  // namespace korrin
