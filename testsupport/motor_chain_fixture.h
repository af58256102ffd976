// A chain of emulated motors connected the way the library connects a real chain: a fresh
// library whose settings file gives each emulated motor its type (through the slide of its
// motor record), a Communication over the engine opened on the emulator's pseudo-terminal and
// addressed, Motor objects 1..N in LinearSlides::motors() and the motor of index 0 as its
// AllMotors. The records of the emulated motors start empty once the connection stands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/idri_comm.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication.h"
#include "library/motorlink/motor.h"
#include "platform/collection.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {

class MotorChainFixture {
 public:
  struct Options {
    // The MotorConstants type of each motor (0: a motor record without a slide).
    std::vector<int16_t> types = {1, 1, 1};
    // The logged-in role while the link is made (the developer role gets the command log).
    int16_t role = korrin::UserRoles::NOTSET;
    // The engine's read time-out in ms: how long a query waits for a mute motor.
    int32_t readTimeout = 400;
    // Runs before the settings file is loaded (to change settings the bootstrap reads).
    std::function<void(TempLibrary&)> beforeLoad = {};
  };

  MotorChainFixture() : MotorChainFixture(Options()) {}
  explicit MotorChainFixture(Options options)
      : chain_({.motors = static_cast<int>(options.types.size())}) {
    if (options.beforeLoad) options.beforeLoad(lib_);
    loadFreshSettings(lib_, typingSql(options.types));
    lib_.library().user()->setUserRole(options.role);
    readTimeout_ = options.readTimeout;
    connect();
  }
  ~MotorChainFixture() { releaseConnection(); }
  MotorChainFixture(const MotorChainFixture&) = delete;
  MotorChainFixture& operator=(const MotorChainFixture&) = delete;

  TempLibrary& lib() { return lib_; }
  MotorChainEmulator& chain() { return chain_; }
  const std::shared_ptr<korrin::Communication>& link() const { return link_; }
  // Motor 1..N.
  const std::shared_ptr<korrin::Motor>& motor(int index) const { return motors_.at(index - 1); }
  const std::shared_ptr<korrin::Motor>& allMotors() const { return all_; }
  // The live motor list of the library's slides.
  const std::shared_ptr<tavlo::Collection>& motors() const {
    return lib_.library().linearSlides()->motors();
  }

  // What closing the connection does to the library's objects: the port closes, and the motor
  // list, the motors and the link are released (objects still held elsewhere stay alive).
  void releaseConnection() {
    try {
      if (link_) link_->ClosePort();
    } catch (...) {
    }
    motors()->clear();
    lib_.library().linearSlides()->setAllMotors(nullptr);
    motors_.clear();
    all_.reset();
    link_.reset();
  }

  // Opens the port again and makes a new link and new motor objects, as a new connection does
  // (after releaseConnection); the motors' lines start empty.
  void connect() {
    ChainConnection connection = connectChain(*lib_.library().linearSlides(), chain_, readTimeout_);
    link_ = std::move(connection.link);
    all_ = std::move(connection.allMotors);
    motors_ = std::move(connection.motors);
    clearLines();
  }

  // A link over the engine opened on the emulator's pseudo-terminal and addressed, with the
  // motor of index 0 as the slides' AllMotors and Motor objects 1..N in their motor list.
  struct ChainConnection {
    std::shared_ptr<korrin::Communication> link;
    std::shared_ptr<korrin::Motor> allMotors;
    std::vector<std::shared_ptr<korrin::Motor>> motors;
  };
  static ChainConnection connectChain(korrin::LinearSlides& slides, MotorChainEmulator& chain,
                                      int32_t readTimeout) {
    ChainConnection c;
    c.link = std::make_shared<korrin::Communication>();
    c.link->OpenPort(chain.portName(), 9600);
    // Addressing waits out the engine's own time-out once, whatever the queries' time-out is.
    c.link->initMotors(8);
    c.link->getObject()->setTimeout(readTimeout);
    c.allMotors = std::make_shared<korrin::Motor>();
    c.allMotors->init(0, c.link, 4000);
    slides.setAllMotors(c.allMotors);
    for (int i = 1; i <= chain.motorCount(); ++i) {
      auto motor = std::make_shared<korrin::Motor>();
      motor->init(i, c.link, 4000);
      slides.motors()->add(tavlo::Variant(motor), std::to_string(i));
      c.motors.push_back(motor);
    }
    return c;
  }

  // The command lines emulated motor i acted on since the last clearing, without address.
  std::vector<std::string> lines(int index) const { return chain_.motor(index).commands; }
  void clearLines() {
    for (int i = 1; i <= chain_.motorCount(); ++i)
      chain_.updateMotor(i, [](EmulatedMotor& m) { m.commands.clear(); });
    chain_.clearReceived();
  }
  void update(int index, const std::function<void(EmulatedMotor&)>& change) {
    chain_.updateMotor(index, change);
  }

  // The SQL that fits each motor record with a slide of the wanted type.
  static std::string typingSql(const std::vector<int16_t>& types) {
    std::string sql;
    for (size_t i = 0; i < types.size(); ++i) {
      const std::string key = std::to_string(i + 1);
      if (types[i] == 0) {
        sql += "UPDATE Motor SET slideKey = NULL WHERE motorKey = " + key + ";";
        continue;
      }
      sql +=
          "INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
          "VALUES ('Fixture" +
          key + "', 10, 200, 100, 500, " + std::to_string(types[i]) + ");";
      sql +=
          "UPDATE Motor SET slideKey = (SELECT max(slideKey) FROM Slide) WHERE motorKey = " + key +
          ";";
    }
    return sql;
  }

 private:
  TempLibrary lib_;
  MotorChainEmulator chain_;
  std::shared_ptr<korrin::Communication> link_;
  std::shared_ptr<korrin::Motor> all_;
  std::vector<std::shared_ptr<korrin::Motor>> motors_;
  int32_t readTimeout_ = 400;
};

}  // namespace tavlo::testing
