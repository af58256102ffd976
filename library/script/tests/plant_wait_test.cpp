// Waits of the plant objects hold no other program's wait: while one program waits on a panel
// coil or on a camera's reply, the GUI thread keeps running the calls of other programs, so a
// motor wait of another program ends on its own condition first. Emulated motors on a
// pseudo-terminal, libmodbus as the panel, a scripted camera on loopback.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/script/hmi.h"
#include "library/script/hmi_host.h"
#include "library/script/vision.h"
#include "testsupport/modbus_panel.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/tcp_line_peer.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::ModbusPanel;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::TcpLinePeer;
using Lines = std::vector<std::string>;

// A move of about 11 s on the emulator's clock, and one of about half a second.
constexpr int32_t kLongMove = 300000;
constexpr int32_t kShortMove = 2000;

class PlantWaitTest : public ::testing::Test {
 protected:
  PlantWaitTest() {
    fx_.chain().setTimeScale(1);
    hmi_ = std::make_shared<Hmi>([this](int16_t index) -> std::shared_ptr<IMotor> {
      return index == 0 ? fx_.allMotors() : fx_.motor(index);
    });
    slave_ = startOperatorPanel(*hmi_, {0, "127.0.0.1", {}});
    panel_ = std::make_unique<ModbusPanel>(hmi_->listeningPort());
    EXPECT_TRUE(panel_->connected());
  }

  void startEmulatedMove(int motor, int32_t to) {
    fx_.update(motor, [&](EmulatedMotor& m) {
      m.position = 0;
      m.motion.start(0, to, 500000, 100);
    });
  }
  bool moving(int motor) { return fx_.chain().motor(motor).motion.moving; }

  // Another program's call, run by the GUI thread while the first program waits: a short move
  // of motor 2 and its wait to the end, then `then`.
  void secondProgram(Lines& order, std::function<void()> then) {
    QTimer::singleShot(0, [this, &order, then = std::move(then)] {
      startEmulatedMove(2, kShortMove);
      fx_.motor(2)->WaitForStop(-1, false);
      order.push_back(moving(1) ? "motor 2 stopped while motor 1 moved" : "motor 2 stopped late");
      then();
    });
  }

  MotorChainFixture fx_{{.types = {1, 1, 1}}};
  std::shared_ptr<Hmi> hmi_;
  std::shared_ptr<HmiSlave> slave_;
  std::unique_ptr<ModbusPanel> panel_;
};

TEST_F(PlantWaitTest, WhileOneProgramWaitsOnACoilAnotherProgramsWaitEndsOnItsOwn) {
  startEmulatedMove(1, kLongMove);
  Lines order;
  secondProgram(order, [this] {
    // Then the panel sets coil address 6, which ends the first program's wait.
    panel_->post([](modbus_t* c) { modbus_write_bit(c, 6, 1); });
  });
  hmi_->WaitForStop(1, 5, 1, true);
  order.push_back("the coil ended the first wait");
  EXPECT_EQ(order, (Lines{"motor 2 stopped while motor 1 moved", "the coil ended the first wait"}));
  EXPECT_LT(fx_.chain().motor(1).position, kLongMove) << "motor 1 was stopped on its way";
}

TEST_F(PlantWaitTest, WhileOneProgramWaitsForTheCameraAnotherProgramsWaitEndsOnItsOwn) {
  // The camera answers "SE8" once the test lets it (at the latest after 10 s).
  std::mutex mutex;
  std::condition_variable released;
  bool answer = false;
  TcpLinePeer camera;
  camera.setHandler([&](const std::string& line) -> std::vector<std::string> {
    if (line != "SE8") return {};
    std::unique_lock lock(mutex);
    released.wait_for(lock, 10s, [&] { return answer; });
    return {"1\r\n"};
  });
  Vision vision(Vision::Timing{2000ms, 20000ms});
  ASSERT_TRUE(vision.ConnectCognex("127.0.0.1", static_cast<int16_t>(camera.port()), "", ""));

  startEmulatedMove(1, kLongMove);
  Lines order;
  secondProgram(order, [&] {
    std::lock_guard lock(mutex);
    answer = true;
    released.notify_all();
  });
  EXPECT_TRUE(vision.ProcessCognex());
  order.push_back("the camera answered");
  EXPECT_EQ(order, (Lines{"motor 2 stopped while motor 1 moved", "the camera answered"}));
}

}  // namespace
}  // namespace korrin
