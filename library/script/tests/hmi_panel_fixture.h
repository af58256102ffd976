// An Hmi on emulated motors (the motor-chain emulator on a pseudo-terminal, real time) with its
// operator-panel slave listening on loopback and libmodbus connected to it as the panel.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "library/script/hmi.h"
#include "library/script/hmi_host.h"
#include "testsupport/modbus_panel.h"
#include "testsupport/motor_chain_fixture.h"

namespace korrin::testing {

class HmiPanelFixture : public ::testing::Test {
 protected:
  // The panel is started by the test's constructor, once its own members are in place.
  void startPanel() {
    fx_.chain().setTimeScale(1);
    hmi_ = std::make_shared<Hmi>([this](int16_t index) -> std::shared_ptr<IMotor> {
      return index == 0 ? fx_.allMotors() : fx_.motor(index);
    });
    slave_ = startOperatorPanel(*hmi_, {0, "127.0.0.1", {}});
    panel_ = std::make_unique<tavlo::testing::ModbusPanel>(hmi_->listeningPort());
    EXPECT_TRUE(panel_->connected());
  }

  bool moving(int motor) { return fx_.chain().motor(motor).motion.moving; }
  void startEmulatedMove(int motor, int32_t to) {
    fx_.update(motor, [&](tavlo::testing::EmulatedMotor& m) {
      m.position = 0;
      m.motion.start(0, to, 500000, 100);
    });
  }

  tavlo::testing::MotorChainFixture fx_{{.types = {1, 1, 1}}};
  std::shared_ptr<Hmi> hmi_;
  std::shared_ptr<HmiSlave> slave_;
  std::unique_ptr<tavlo::testing::ModbusPanel> panel_;
};

}  // namespace korrin::testing
