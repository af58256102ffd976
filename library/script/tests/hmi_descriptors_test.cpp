// The operator panel's slave under a low limit of open descriptors (set in the test and put back
// after it): a flood of clients from a child process is taken from the accept queue and refused
// before the program's last descriptors go, so a thread with an event loop of its own still
// starts; an accept that finds no descriptor pauses the slave only briefly, and a panel (libmodbus
// on 127.0.0.1) is served afterwards.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/script/hmi_slave.h"
#include "library/script/tests/log_recorder.h"
#include "platform/event_pump.h"
#include "testsupport/modbus_panel.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::ModbusPanel;

// The descriptors the process has open now.
size_t openDescriptors() {
  size_t count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder))
      count += entry->d_name[0] != '.';
    ::closedir(folder);
    --count;  // the folder's own
  }
  return count;
}

// Connections waiting in the accept queue of the listening socket on the loopback port.
int acceptQueueLength(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues;
    fields >> slot >> address >> remote >> state >> queues;
    if (address == local && state == "0A")
      return std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return -1;
}

// Lowers the soft limit of open descriptors for its lifetime.
class SoftDescriptorLimit {
 public:
  explicit SoftDescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = soft;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~SoftDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  const rlimit& before() const { return before_; }

 private:
  rlimit before_{};
};

// Clients connected to the loopback port from a child process, held until the flood ends. The
// child makes only calls that are safe after a fork of a process with threads.
class ClientFlood {
 public:
  ClientFlood(uint16_t port, int clients, const rlimit& limit) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::pipe2(release_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(ready_, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      ::close(ready_[0]);
      ::setrlimit(RLIMIT_NOFILE, &limit);
      int connected = 0;
      for (int i = 0; i < clients; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s >= 0 &&
            ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
          ++connected;
      }
      (void)!::write(ready_[1], &connected, sizeof connected);
      char end;
      (void)!::read(release_[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready_[1]);
    ::close(release_[0]);
    if (::read(ready_[0], &connected_, sizeof connected_) != sizeof connected_) connected_ = -1;
  }
  ~ClientFlood() { end(); }

  int connected() const { return connected_; }
  // The child closes every client and ends.
  void end() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    ::close(ready_[0]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  int ready_[2] = {-1, -1};
  int connected_ = 0;
};

class HmiDescriptorsTest : public ::testing::Test {
 protected:
  HmiDescriptorsTest() : log_(lib_.library()) {
    HmiSlave::Settings settings{0, "127.0.0.1", {}, 1000};
    settings.descriptorReserve = 16;
    settings.acceptPause = 50ms;
    slave_ = std::make_unique<HmiSlave>(settings);
    slave_->start();
    slave_->allocate(HmiSlave::Table::Coils);
  }

  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 10s) {
    return tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + within, done);
  }
  bool served() {
    ModbusPanel panel(slave_->listeningPort());
    return panel.connected() && panel.readCoils(1, 1).has_value();
  }

  tavlo::testing::TempLibrary lib_;
  testing::LogRecorder log_;
  std::unique_ptr<HmiSlave> slave_;
};

TEST_F(HmiDescriptorsTest, AFloodOfClientsLeavesTheProgramItsReserveOfDescriptors) {
  ASSERT_TRUE(served());
  const uint16_t port = slave_->listeningPort();
  const size_t soft = openDescriptors() + 24;
  {
    SoftDescriptorLimit limit(soft);
    ClientFlood flood(port, 40, limit.before());
    ASSERT_EQ(flood.connected(), 40);
    // Every client is taken from the queue: served, or refused and closed.
    EXPECT_TRUE(pumpUntil([&] { return acceptQueueLength(port) == 0; }))
        << "the slave stopped taking connections";
    EXPECT_LE(openDescriptors() + 8, soft) << "the panels took the program's last descriptors";
    // A thread with an event loop of its own needs descriptors of its own.
    QThread thread;
    thread.start();
    thread.quit();
    EXPECT_TRUE(thread.wait(10000));
    EXPECT_FALSE(log_.at(LogLevel::WARNING).empty());
    EXPECT_EQ(log_.at(LogLevel::WARNING).front(),
              "HMI panel refused: 127.0.0.1 would leave the program fewer than the 16 "
              "descriptors it keeps in reserve");
    flood.end();
    EXPECT_TRUE(pumpUntil([&] { return slave_->panelCount() == 0; }));
  }
  EXPECT_TRUE(served());
}

TEST_F(HmiDescriptorsTest, AnAcceptWithoutADescriptorPausesTheSlaveOnlyBriefly) {
  const uint16_t port = slave_->listeningPort();
  {
    SoftDescriptorLimit limit(openDescriptors() + 24);
    // UndefinedBehaviorSanitizer checks an object's dynamic type the first time a call meets it
    // by probing memory through a pipe, which needs two descriptors: the waits below meet their
    // event loop here first, while there are descriptors left.
    tavlo::pumpEventsFor(std::chrono::milliseconds(1));
    // A client waits in the accept queue while every descriptor left is taken.
    ClientFlood waiting(port, 1, limit.before());
    ASSERT_EQ(waiting.connected(), 1);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
      taken.push_back(fd);
    const bool failed = pumpUntil([&] {
      for (const std::string& line : log_.at(LogLevel::WARNING))
        if (line.rfind("HMI Modbus slave: no descriptor for a new connection (", 0) == 0)
          return true;
      return false;
    });
    for (const int fd : taken)
      ::close(fd);
    EXPECT_TRUE(failed) << "no accept failed";
    // Once the pause is over the waiting client is taken.
    EXPECT_TRUE(pumpUntil([&] { return slave_->panelCount() == 1; }))
        << "the slave stopped taking connections";
    EXPECT_EQ(acceptQueueLength(port), 0);
  }
  EXPECT_TRUE(served());
}

}  // namespace
}  // namespace korrin
