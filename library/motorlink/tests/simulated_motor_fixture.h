// A library with a fresh settings file whose motor records point at slides of every kind, and
// simulated motors on a recording link, started where the test says.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "testsupport/error_number.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin::testing {

// Motor 1: VD40 pitch 10, stroke 100 (Vandry, a Tamble type); 2: a Drivon slide of pitch 10 and
// stroke 100; 3: OZ15 (Oskel, pitch 0.2, 360 degrees); 4: a slide of pitch 0; 5: a slide without
// type bits; 6: no slide; 7: a rotary slide whose revolution rounds to 0 counts; 8: as motor 2.
inline constexpr const char* kSimulatedSlides =
    "INSERT INTO Slide (slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
    "VALUES (33, 'DV10', 10, 100, 100, 500, 1), (34, 'FLAT', 0, 100, 100, 500, 1), "
    "(35, 'NOTYPE', 10, 100, 100, 500, 0), (36, 'WIDE', 100000, 360, 100, 500, 4);\n"
    "UPDATE Motor SET slideKey = CASE motorKey WHEN 1 THEN 2 WHEN 2 THEN 33 WHEN 3 THEN 31 "
    "WHEN 4 THEN 34 WHEN 5 THEN 35 WHEN 6 THEN NULL WHEN 7 THEN 36 ELSE 33 END;\n";

using tavlo::testing::errorNumber;

class SimulatedMotorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = tavlo::testing::loadFreshSettings(lib_, std::string(kSimulatedSlides) + extraSql());
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
    link_ = std::make_shared<tavlo::testing::RecordingLink>();
  }
  void TearDown() override { lib_.library().linearSlides()->motors()->clear(); }
  virtual std::string extraSql() const { return {}; }

  // A simulated motor of that chain index, started at the given place.
  std::shared_ptr<MotorSimulation> motor(int32_t index, int32_t start = 0) {
    MotorSimulation::Options options;
    options.homingTimeScale = 0;
    options.random = [start](int32_t, int32_t) { return start; };
    auto m = std::make_shared<MotorSimulation>(options);
    m->init(index, link_, 4000);
    return m;
  }
  // Puts the motors into the slides' list as the connection does (keys "1".."n").
  void chain(const std::vector<std::shared_ptr<MotorSimulation>>& motors) {
    auto& list = *lib_.library().linearSlides()->motors();
    list.clear();
    for (size_t i = 0; i < motors.size(); ++i)
      list.add(tavlo::Variant(motors[i]), std::to_string(i + 1));
  }
  Configuration& config() { return *lib_.library().configuration(); }
  SimulationTimer& timer() { return lib_.library().simulationTimer(); }
  bool logged(const std::string& text) const {
    return lib_.logText().find("] " + text + "\r\n") != std::string::npos;
  }
  bool loggedPart(const std::string& text) const {
    return lib_.logText().find(text) != std::string::npos;
  }
  // Steps the motor's move tick by tick until it ends (at most the given ticks).
  int runToEnd(MotorSimulation& m, int maxTicks = 1000000) {
    int ticks = 0;
    while (timer().isRegistered(m.index()) && ticks < maxTicks) {
      timer().tick();
      ++ticks;
    }
    return ticks;
  }

  tavlo::testing::TempLibrary lib_;
  std::string path_;
  std::shared_ptr<tavlo::testing::RecordingLink> link_;
};

}  // namespace korrin::testing
