// Plant I/O, each next to its reference in the same run: the operator panel's response time
// (a libmodbus client reading 260 coils and 260 registers) while a script runs a monitored
// Hmi.WaitForStop on the emulated chain, against the same reads with the library idle; Serial
// WritePort/ReadPort round trips through a pseudo-terminal pair against raw writes and reads on
// the same pair; GetCognexValue against a loopback camera against a bare request and reply over
// a plain socket to the same camera.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/script/hmi.h"
#include "library/script/hmi_host.h"
#include "library/script/serial.h"
#include "library/script/vision.h"
#include "platform/event_pump.h"
#include "platform/serial_device_names.h"
#include "platform/settings_store.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/tcp_line_peer.h"
#include "testsupport/temp_library.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- Operator panel -------------------------------------------------------------------------

constexpr int kPanelCycles = 2000;

// Takes the samples by value, so the sort leaves the caller's order alone. The index is p times
// the count, cut down to a whole number: four samples at 0.5 give index 2, the upper of the middle
// two. At p = 1 the index would be one past the end, hence the limit.
double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t at = std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()));
  return samples[at];
}

// A panel on a thread of its own: connects, reads the 260 coils and the 260 registers (the
// registers 125 to a request) `cycles` times, timing each full read, then runs `last`.
class PanelReader {
 public:
  PanelReader(uint16_t port, int cycles, std::function<void(modbus_t*)> last = {})
      : thread_([this, port, cycles, last = std::move(last)] { run(port, cycles, last); }) {}
  ~PanelReader() {
    if (thread_.joinable()) thread_.join();
  }
  // Becomes true as the last act of the thread. The samples and the failure count are not atomic,
  // so read them only after this has returned true.
  bool done() const { return done_; }
  const std::vector<double>& micros() const { return micros_; }
  int failures() const { return failures_; }

 private:
  void run(uint16_t port, int cycles, const std::function<void(modbus_t*)>& last) {
    modbus_t* c = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(c, 1);
    modbus_set_response_timeout(c, 5, 0);
    if (modbus_connect(c) != 0) {
      failures_ = cycles;
    } else {
      uint8_t bits[260];
      uint16_t registers[260];
      for (int i = 0; i < cycles; ++i) {
        const auto start = Clock::now();
        bool ok = modbus_read_bits(c, 0, 260, bits) == 260;
        // Starts at 0, 125 and 250 and asks for 125, 125 and 10 registers. The first failed
        // request ends the loop, and the cycle counts as one failure however many requests were
        // left.
        for (int a = 0; a < 260 && ok; a += 125) {
          const int n = std::min(125, 260 - a);
          ok = modbus_read_registers(c, a, n, registers + a) == n;
        }
        micros_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!ok) ++failures_;
      }
      // Runs on the same connection after the timed reads and before done_ is set, so whoever sees
      // done() knows that this is over too.
      if (last) last(c);
      modbus_close(c);
    }
    modbus_free(c);
    done_ = true;
  }

  std::vector<double> micros_;
  int failures_ = 0;
  std::atomic<bool> done_{false};
  // Declared last, because members are initialised in this order: the thread starts at once and
  // writes to the ones above, which have to exist by then.
  std::thread thread_;
};

void BM_PanelReadsDuringAMonitoredWait(benchmark::State& state) {
  tavlo::testing::MotorChainFixture fx({.types = {1, 1, 1}});
  fx.chain().setTimeScale(1);
  auto hmi = std::make_shared<korrin::Hmi>([&fx](int16_t index) -> std::shared_ptr<korrin::IMotor> {
    return index == 0 ? fx.allMotors() : fx.motor(index);
  });
  const auto slave = korrin::startOperatorPanel(*hmi, {0, "127.0.0.1", {}});
  const uint16_t port = hmi->listeningPort();
  std::vector<double> idle, waiting;
  int failures = 0;
  for (auto _ : state) {
    {
      // The library idle: the GUI thread only runs its events.
      PanelReader reader(port, kPanelCycles);
      tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 120s, [&] { return reader.done(); });
      idle.insert(idle.end(), reader.micros().begin(), reader.micros().end());
      failures += reader.failures();
    }
    {
      // A script waits on motor 1 and coil 5 (address 6); the panel sets the coil at the end.
      fx.update(1, [](tavlo::testing::EmulatedMotor& m) {
        m.position = 0;
        m.motion.start(0, 900000000, 500000, 100);
      });
      // Started before the wait, since WaitForStop holds this thread until it ends; the coil write
      // that ends it has to come from the reader's thread.
      PanelReader reader(port, kPanelCycles, [](modbus_t* c) { modbus_write_bit(c, 6, 1); });
      hmi->WaitForStop(1, 5, 1, true);
      // The wait can end as soon as the coil is set, before the panel has its reply to that write.
      // Pumping on lets the reader finish before its samples are taken.
      tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 120s, [&] { return reader.done(); });
      waiting.insert(waiting.end(), reader.micros().begin(), reader.micros().end());
      failures += reader.failures();
      // Clears the coil, or the next iteration's wait would find it set from the start.
      hmi->WriteBinary(5, 0);
    }
  }
  if (failures) state.SkipWithError("panel reads failed");
  const double idleP99 = percentile(idle, 0.99), waitP99 = percentile(waiting, 0.99);
  state.counters["idle_p50_us"] = percentile(idle, 0.5);
  state.counters["idle_p99_us"] = idleP99;
  state.counters["wait_p50_us"] = percentile(waiting, 0.5);
  state.counters["wait_p99_us"] = waitP99;
  state.counters["p99_ratio"] = idleP99 > 0 ? waitP99 / idleP99 : 0;
}
BENCHMARK(BM_PanelReadsDuringAMonitoredWait)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Serial port ----------------------------------------------------------------------------

constexpr int kRoundTrips = 10000;
const std::string kLine = "PING 0123";

struct SerialPair {
  tavlo::testing::TempLibrary lib;
  tavlo::testing::PseudoTerminal pty;
  SerialPair() {
    // Points COM7 at the slave side of the pair, which is how OpenPort(7, ...) gets to the
    // pseudo-terminal. The raw reference opens the slave by its own name instead.
    tavlo::SettingsKey ports =
        tavlo::SettingsStore::create(tavlo::kSerialPortsSettingsKey, tavlo::SettingsScope::User);
    ports.setText("COM7", pty.slaveName());
    ports.sync();
  }
};

// Reads from fd until n bytes have come (bounded by a deadline).
bool readExactly(int fd, char* into, size_t n) {
  size_t got = 0;
  const auto deadline = Clock::now() + 5s;
  while (got < n && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits at most 100 ms at a time, so the deadline is looked at regularly even when nothing
    // arrives. Timeouts, errors and empty reads just go round again until then, and the result is
    // false.
    if (::poll(&p, 1, 100) <= 0) continue;
    // Asks for no more than is still missing, so bytes beyond n stay in the descriptor for the
    // next call and the caller's buffer is not overrun.
    const ssize_t r = ::read(fd, into + got, n - got);
    if (r > 0) got += static_cast<size_t>(r);
  }
  return got == n;
}

void BM_SerialWritePortReadPortRoundTrips(benchmark::State& state) {
  SerialPair pair;
  korrin::Serial serial;
  serial.OpenPort(7, 9600, "N", 8, 1, 0);
  const int master = pair.pty.masterHandle();
  const std::string reply = kLine + "\r";
  char echo[64];
  bool ok = true;
  for (auto _ : state) {
    // The line is passed without an ending, yet 10 bytes are awaited at the master, one more than
    // the 9 of kLine: the round trip counts on WritePort adding the ending.
    serial.WritePort(kLine);
    ok = ok && readExactly(master, echo, reply.size());
    ok = ok && ::write(master, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
    std::string got;
    const auto deadline = Clock::now() + 5s;
    while (got.size() < reply.size() && Clock::now() < deadline)
      got += serial.ReadPort();
    ok = ok && got == reply;
  }
  if (!ok) state.SkipWithError("a round trip failed");
  serial.ClosePort();
}
BENCHMARK(BM_SerialWritePortReadPortRoundTrips)
    ->Iterations(kRoundTrips)
    ->Unit(benchmark::kMicrosecond);

void BM_ReferenceRawPseudoTerminalRoundTrips(benchmark::State& state) {
  SerialPair pair;
  const int port = ::open(pair.pty.slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios raw = pair.pty.attributes();
  // Raw mode turns off echo, line editing and the change of a carriage return into a newline;
  // otherwise the replies could be echoed back to the master and their last byte altered on the
  // way.
  cfmakeraw(&raw);
  ::tcsetattr(port, TCSANOW, &raw);
  const int master = pair.pty.masterHandle();
  const std::string line = kLine + "\r";
  char buffer[64];
  bool ok = port >= 0;
  for (auto _ : state) {
    ok = ok && ::write(port, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ok = ok && readExactly(master, buffer, line.size());
    ok = ok && ::write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ok = ok && readExactly(port, buffer, line.size());
  }
  if (!ok) state.SkipWithError("a round trip failed");
  if (port >= 0) ::close(port);
}
BENCHMARK(BM_ReferenceRawPseudoTerminalRoundTrips)
    ->Iterations(kRoundTrips)
    ->Unit(benchmark::kMicrosecond);

// ---- Smart camera ---------------------------------------------------------------------------

constexpr int kValueRequests = 1000;

struct Camera {
  tavlo::testing::TempLibrary lib;
  tavlo::testing::TcpLinePeer peer;
  Camera() {
    peer.setChunkPause(0ms);
    peer.setHandler([](const std::string& line) -> std::vector<std::string> {
      // The reply is a line with 1, then a line with the value. GetCognexValue("A", 3) has to send
      // exactly this request, the 3 padded to three digits, and to return 12.5 without the first
      // line and the line endings.
      if (line == "gvA003") return {"1\r\n12.5\r\n"};
      return {};
    });
  }
};

void BM_GetCognexValue(benchmark::State& state) {
  Camera camera;
  korrin::Vision vision(korrin::Vision::Timing{2000ms, 5000ms});
  if (!vision.ConnectCognex("127.0.0.1", static_cast<int16_t>(camera.peer.port()), "", ""))
    state.SkipWithError("no connection");
  bool ok = true;
  for (auto _ : state)
    ok = ok && vision.GetCognexValue("A", 3) == "12.5";
  if (!ok) state.SkipWithError("a value was lost");
}
BENCHMARK(BM_GetCognexValue)->Iterations(kValueRequests)->Unit(benchmark::kMicrosecond);

void BM_ReferencePlainSocketRequest(benchmark::State& state) {
  Camera camera;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(camera.peer.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Sends each small request at once instead of holding it back until earlier data is
  // acknowledged, which could add waiting time to the reference.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const std::string request = "gvA003\r\n";
  const std::string reply = "1\r\n12.5\r\n";
  char buffer[64];
  for (auto _ : state) {
    ok =
        ok && ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
    // The reply is 9 bytes over its two lines; taking exactly that many leaves nothing of it
    // behind for the next request.
    ok = ok && readExactly(fd, buffer, reply.size());
  }
  if (!ok) state.SkipWithError("a request failed");
  ::close(fd);
}
BENCHMARK(BM_ReferencePlainSocketRequest)
    ->Iterations(kValueRequests)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The sockets, timers and the Modbus slave live on this thread's event loop.
int main(int argc, char** argv) {
  // Has to exist before the benchmarks make their sockets and timers, and to outlive them.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
