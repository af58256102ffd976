// A TCP peer on a free loopback port that speaks a line protocol, on a thread of its own: it
// accepts connections, can greet each one, keeps every line it receives (CR LF or LF ended) and
// answers each line with the chunks its handler gives, written one by one. Tests of line-based
// devices (the smart camera) script it; it also tells when a connection was closed by the other
// side.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavlo::testing {

class TcpLinePeer {
 public:
  // The chunks to write for a received line (none: stay silent); each is written on its own,
  // after the pause between chunks.
  using Handler = std::function<std::vector<std::string>(const std::string& line)>;

  TcpLinePeer();
  ~TcpLinePeer();
  TcpLinePeer(const TcpLinePeer&) = delete;
  TcpLinePeer& operator=(const TcpLinePeer&) = delete;

  uint16_t port() const { return port_; }

  // Set before the connections they apply to.
  void setHandler(Handler handler);
  void setGreeting(std::string greeting);
  void setChunkPause(std::chrono::milliseconds pause);

  // Every line received, over all connections, in order.
  std::vector<std::string> lines() const;
  // Every byte received, over all connections.
  std::string received() const;
  int connections() const;
  // Connections the other side has closed.
  int closedByClient() const;
  // Waits until the condition on the counts holds or the time-out passes.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Closes, from this side, every connection accepted so far (wait for connections() first).
  void dropConnections();

 private:
  struct Client {
    int fd;
    std::string partial;
  };
  void run();
  void serve(Client& client, const char* data, size_t size);
  void writeAll(int fd, const std::string& bytes);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dropRequested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Handler handler_;
  std::string greeting_;
  std::chrono::milliseconds chunkPause_{20};
  std::vector<std::string> lines_;
  std::string received_;
  int connections_ = 0;
  int closedByClient_ = 0;
  std::thread thread_;
};

// A listening socket on a free loopback port whose accept queue is full: it never accepts, and
// clients already fill its queue, so a further connection attempt gets no answer at all.
class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<int> fillers_;
};

}  // namespace tavlo::testing
