// The servo gains that a login sends to the motors of an emulated chain, run in process offscreen
// through the program's own start and login: a fresh settings file stores no gains, so the motors
// keep theirs; stored gains reach their motor; a stored gain outside its range reaches no motor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/shell/program_run.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;

constexpr std::array<const char*, 8> kGainNames = {"KP", "KI", "KD", "KL", "KS", "KV", "KA", "KG"};

// Types a name and password into the login dialog, with the real chain chosen, and presses OK.
void logInOnTheChain(QWidget* login) {
  ShellFixture::control<QComboBox>(login, "cmbSimulation")->setCurrentIndex(0);
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtUserName"), ShellFixture::kExpert);
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtPassword"),
                   ShellFixture::kExpertPassword);
  QTest::mouseClick(ShellFixture::control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
}

// Gains that tell motor and gain apart: base + gain number (all within their ranges).
std::map<std::string, std::string> ownGains(int base) {
  std::map<std::string, std::string> gains;
  for (size_t k = 0; k < kGainNames.size(); ++k)
    gains[kGainNames[k]] = std::to_string(base + static_cast<int>(k) + 1);
  return gains;
}

std::map<std::string, std::string> gainsOf(const EmulatedMotor& motor) {
  std::map<std::string, std::string> gains;
  for (const char* name : kGainNames) {
    const auto found = motor.variables.find(name);
    gains[name] = found == motor.variables.end() ? "" : found->second;
  }
  return gains;
}

// The gain lines and updates ("F") a motor acted on.
std::vector<std::string> gainCommands(const EmulatedMotor& motor) {
  std::vector<std::string> lines;
  for (const std::string& line : motor.commands)
    if (line == "F" || (line.size() > 3 && line[0] == 'K' && line[2] == '=')) lines.push_back(line);
  return lines;
}

// Logs in with the fresh settings file on a chain of three motors with gains of their own;
// statements change the file first. The motors as they were when the main window showed.
std::vector<EmulatedMotor> logInAndLookAtTheMotors(ShellFixture& f,
                                                   testing::MotorChainEmulator& chain,
                                                   const std::string& statements = {}) {
  for (int m = 1; m <= 3; ++m)
    chain.updateMotor(m, [m](EmulatedMotor& motor) {
      for (const auto& [name, value] : ownGains(100 * m))
        motor.variables[name] = value;
    });
  f.setConfigValue("softwareMotors", "0");
  f.setConfigValue("port", chain.portName());
  if (!statements.empty()) f.sql(statements);
  f.onWindow("frmLogin", logInOnTheChain);
  std::vector<EmulatedMotor> motors;
  f.onWindow("frmMain", [&](QWidget* main) {
    for (int m = 1; m <= 3; ++m)
      motors.push_back(chain.motor(m));
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  return motors;
}

TEST(LoginGains, AFreshSettingsFileLeavesEveryMotorItsOwnGains) {
  ShellFixture f;
  testing::MotorChainEmulator chain({.motors = 3});
  const std::vector<EmulatedMotor> motors = logInAndLookAtTheMotors(f, chain);
  ASSERT_EQ(motors.size(), 3u);
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(gainCommands(motors[m - 1]), std::vector<std::string>{});
    EXPECT_EQ(gainsOf(motors[m - 1]), ownGains(100 * m));
  }
  EXPECT_EQ(f.logText().find("outside its range"), std::string::npos) << f.logText();
}

// Motor 1's record holds a whole set, which it receives; motor 2's none, so it keeps its own;
// motor 3's a set with a sample rate KS of 0, which no motor receives: the log names it.
TEST(LoginGains, StoredGainsReachTheirMotorUnlessOneIsOutsideItsRange) {
  ShellFixture f;
  testing::MotorChainEmulator chain({.motors = 3});
  const std::vector<EmulatedMotor> motors = logInAndLookAtTheMotors(
      f, chain,
      "UPDATE Motor SET kp = 11, ki = 12, kd = 13, kl = 14, ks = 15, kv = 16, ka = 17, kg = -18 "
      "WHERE motorKey = 1; "
      "UPDATE Motor SET kp = 31, ki = 32, kd = 33, kl = 34, ks = 0, kv = 36, ka = 37, kg = 38 "
      "WHERE motorKey = 3;");
  ASSERT_EQ(motors.size(), 3u);
  EXPECT_EQ(gainCommands(motors[0]),
            (std::vector<std::string>{"KP=11", "KI=12", "KD=13", "KL=14", "KS=15", "KV=16", "KA=17",
                                      "KG=-18", "F"}));
  EXPECT_EQ(gainCommands(motors[1]), std::vector<std::string>{});
  EXPECT_EQ(gainsOf(motors[1]), ownGains(200));
  EXPECT_EQ(gainCommands(motors[2]), std::vector<std::string>{});
  EXPECT_EQ(gainsOf(motors[2]), ownGains(300));
  EXPECT_NE(f.logText().find("The servo gain KS = 0 for motor Motor3 is outside its range 1 to "
                             "255: no servo gains were sent to the motor."),
            std::string::npos)
      << f.logText();
}

}  // namespace
}  // namespace tavlo::shell
