// The loopback line peer and the listener with a full accept queue.
#include "testsupport/tcp_line_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavlo::testing {
namespace {

// Runs a scripted TCP server for tests on one background thread, and sets up a listener that
// leaves new connection attempts hanging. The thread polls the listener, a wake pipe and the
// accepted clients; it alone touches the client list, so that needs no lock. The mutex guards what
// test threads share with it: the handler, greeting, pause, received text and counts. Test threads
// steer it through two atomic flags, each followed by a byte into the pipe that ends the poll
// early.
int listenOnLoopback(int backlog, uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on loopback");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

TcpLinePeer::TcpLinePeer() {
  listener_ = listenOnLoopback(16, port_);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe");
  // Started last, because run() uses the listener and the wake pipe from its first pass.
  thread_ = std::thread([this] { run(); });
}

TcpLinePeer::~TcpLinePeer() {
  stop_ = true;
  const char byte = 0;
  (void)::write(wake_[1], &byte, 1);
  // Joined before the descriptors are closed, since run() still polls them until it sees stop_.
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// serve() copies the handler for each block of data, so a new one applies from the next block
// received.
void TcpLinePeer::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void TcpLinePeer::setGreeting(std::string greeting) {
  std::lock_guard lock(mutex_);
  greeting_ = std::move(greeting);
}

void TcpLinePeer::setChunkPause(std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  chunkPause_ = pause;
}

std::vector<std::string> TcpLinePeer::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string TcpLinePeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int TcpLinePeer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

int TcpLinePeer::closedByClient() const {
  std::lock_guard lock(mutex_);
  return closedByClient_;
}

// The condition is called without the mutex held, because conditions normally call lines() or
// connections(), which lock it themselves. After the deadline it is checked once more, and that
// result is returned.
bool TcpLinePeer::waitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      lock.unlock();
      return condition();
    }
  }
  return true;
}

void TcpLinePeer::dropConnections() {
  dropRequested_ = true;
  const char byte = 0;
  (void)::write(wake_[1], &byte, 1);
  // run() clears the flag after closing the descriptors, so the connections are closed once this
  // wait sees it cleared. The wait gives up after the default time-out.
  waitFor([this] { return !dropRequested_; });
}

void TcpLinePeer::writeAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void TcpLinePeer::serve(Client& client, const char* data, size_t size) {
  Handler handler;
  std::chrono::milliseconds pause;
  std::vector<std::string> complete;
  {
    std::lock_guard lock(mutex_);
    received_.append(data, size);
    client.partial.append(data, size);
    // TCP keeps no line borders, so the unfinished rest stays in partial for the next block:
    // "AB\r\nC" followed by "D\n" gives the lines "AB" and "CD".
    for (size_t end; (end = client.partial.find('\n')) != std::string::npos;) {
      std::string line = client.partial.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      client.partial.erase(0, end + 1);
      lines_.push_back(line);
      complete.push_back(line);
    }
    // Copied so the handler runs without the lock and may itself call lines() or the setters.
    handler = handler_;
    pause = chunkPause_;
  }
  changed_.notify_all();
  for (const std::string& line : complete) {
    if (!handler) continue;
    const std::vector<std::string> chunks = handler(line);
    for (size_t i = 0; i < chunks.size(); ++i) {
      // Pauses between chunks only, not before the first. The sleep is on the peer's single
      // thread, so other clients wait too.
      if (i > 0) std::this_thread::sleep_for(pause);
      writeAll(client.fd, chunks[i]);
    }
  }
}

void TcpLinePeer::run() {
  std::vector<Client> clients;
  while (!stop_) {
    if (dropRequested_) {
      for (Client& c : clients)
        ::close(c.fd);
      clients.clear();
      dropRequested_ = false;
      changed_.notify_all();
    }
    std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (const Client& c : clients)
      fds.push_back({c.fd, POLLIN, 0});
    // The 200 ms limit bounds how long a raised flag can go unnoticed even without a wake byte.
    if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
    if (fds[1].revents) {
      char drain[16];
      // Ends when the pipe is empty, because its read end is non-blocking.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // The first two poll entries are the listener and the pipe, so entry i belongs to client i -
      // 2.
      Client& client = clients[i - 2];
      char buffer[4096];
      const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        serve(client, buffer, static_cast<size_t>(n));
        continue;
      }
      ::close(client.fd);
      // Only marked here and erased after the loop, as erasing now would shift the clients against
      // their poll entries. A receive error counts as closed by the client too.
      client.fd = -1;
      {
        std::lock_guard lock(mutex_);
        ++closedByClient_;
      }
      changed_.notify_all();
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string greeting;
      {
        std::lock_guard lock(mutex_);
        ++connections_;
        greeting = greeting_;
      }
      changed_.notify_all();
      if (!greeting.empty()) writeAll(fd, greeting);
      clients.push_back({fd, {}});
    }
  }
  for (Client& c : clients)
    ::close(c.fd);
}

FullListener::FullListener() {
  listener_ = listenOnLoopback(0, port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // With a backlog of 0 the queue holds one connection; the others stay half-open, and from then
  // on the listener drops every new attempt.
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, so connect returns at once even for an attempt that is never completed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers_.push_back(fd);
  }
}

FullListener::~FullListener() {
  for (int fd : fillers_)
    ::close(fd);
  ::close(listener_);
}

}  // namespace tavlo::testing
