// Waits of the plant objects called for programs, each program's call on a thread of its own as
// its interpreter makes it: the steps of each wait are carried to the GUI thread, so while one
// program waits on a panel coil or on a camera's reply, another program's motor wait ends on its
// own condition. Emulated motors on a pseudo-terminal, libmodbus as the panel, a scripted camera
// on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/script/hmi.h"
#include "library/script/tests/hmi_panel_fixture.h"
#include "library/script/vision.h"
#include "platform/event_pump.h"
#include "testsupport/tcp_line_peer.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::TcpLinePeer;

// A move of about 11 s on the emulator's clock, and one of about half a second.
constexpr int32_t kLongMove = 300000;
constexpr int32_t kShortMove = 2000;

// One program's call, made on a thread of its own.
class ProgramCall {
 public:
  explicit ProgramCall(std::function<void()> call)
      : thread_([this, call = std::move(call)] {
          try {
            call();
          } catch (...) {
            error_ = std::current_exception();
          }
          done_ = true;
        }) {}
  ~ProgramCall() { thread_.join(); }
  bool done() const { return done_; }
  // Runs the GUI thread's events until the call has returned (at most 20 s).
  bool awaitReturn() {
    return tavlo::pumpEventsUntil(
        tavlo::MonotonicClock::now() + 20s, [this] { return done(); }, 1ms);
  }
  bool failed() const { return error_ != nullptr; }

 private:
  std::atomic<bool> done_{false};
  std::exception_ptr error_;
  std::thread thread_;
};

class PlantWaitTest : public testing::HmiPanelFixture {
 protected:
  PlantWaitTest() { startPanel(); }

  // The second program: a short move of motor 2 and its wait, which must end while the first
  // program still waits and motor 1 still moves.
  void secondProgramEndsFirst(const ProgramCall& first) {
    startEmulatedMove(2, kShortMove);
    ProgramCall second([this] { fx_.motor(2)->WaitForStop(-1, false); });
    ASSERT_TRUE(second.awaitReturn());
    EXPECT_FALSE(second.failed());
    EXPECT_FALSE(moving(2));
    EXPECT_FALSE(first.done()) << "the first program's wait is still on";
    EXPECT_TRUE(moving(1));
  }
};

TEST_F(PlantWaitTest, WhileOneProgramWaitsOnACoilAnotherProgramsWaitEndsOnItsOwn) {
  startEmulatedMove(1, kLongMove);
  ProgramCall first([this] { hmi_->WaitForStop(1, 5, 1, true); });
  secondProgramEndsFirst(first);
  // The panel sets coil address 6: the first program's wait ends and motor 1 is stopped.
  ASSERT_TRUE(panel_->writeCoil(6, true));
  ASSERT_TRUE(first.awaitReturn());
  EXPECT_FALSE(first.failed());
  EXPECT_LT(fx_.chain().motor(1).position, kLongMove) << "motor 1 was stopped on its way";
}

TEST_F(PlantWaitTest, WhileOneProgramWaitsForTheCameraAnotherProgramsWaitEndsOnItsOwn) {
  // The camera answers "SE8" once the test lets it (at the latest after 15 s).
  std::mutex mutex;
  std::condition_variable released;
  bool answer = false;
  TcpLinePeer camera;
  camera.setHandler([&](const std::string& line) -> std::vector<std::string> {
    if (line != "SE8") return {};
    std::unique_lock lock(mutex);
    released.wait_for(lock, 15s, [&] { return answer; });
    return {"1\r\n"};
  });
  Vision vision(Vision::Timing{2000ms, 20000ms});
  ASSERT_TRUE(vision.ConnectCognex("127.0.0.1", static_cast<int16_t>(camera.port()), "", ""));

  startEmulatedMove(1, kLongMove);
  bool processed = false;
  ProgramCall first([&] { processed = vision.ProcessCognex(); });
  secondProgramEndsFirst(first);
  {
    std::lock_guard lock(mutex);
    answer = true;
  }
  released.notify_all();
  ASSERT_TRUE(first.awaitReturn());
  EXPECT_FALSE(first.failed());
  EXPECT_TRUE(processed);
}

}  // namespace
}  // namespace korrin
