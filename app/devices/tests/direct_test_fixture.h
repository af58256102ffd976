// The set-up of the direct motor test screen's tests: the shell fixture's direct start with
// "port" = "COM3", "COM3" mapped in the test's own SerialPorts.ini to the pseudo-terminal of a
// motor-chain emulator (the actuator's side, whose record of received bytes is what the screen
// wrote), and the screen's move wait set to nothing. With linkHoldsPort the motor link opens the
// emulator's device first, as a connected chain holds it.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/devices/library_services.h"
#include "app/program/program_classes.h"
#include "app/shell/window_registry.h"
#include "library/script/serial.h"
#include "platform/event_pump.h"
#include "platform/serial_device_names.h"
#include "platform/settings_store.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

struct DirectTestOptions {
  // The configured motor port.
  std::string port = "COM3";
  bool linkHoldsPort = false;
};

class DirectTestFixture {
 public:
  explicit DirectTestFixture(DirectTestOptions options = {}) {
    program::registerProgramClasses();
    const std::string setPort = "UPDATE Config SET keyValue = '" + options.port +
                                "' WHERE keyName = 'port'; INSERT INTO Config (keyName, keyValue) "
                                "SELECT 'port', '" +
                                options.port +
                                "' WHERE NOT EXISTS (SELECT 1 FROM Config WHERE keyName = 'port');";
    if (options.linkHoldsPort) {
      const ShellFixture::DirectStart start{.motors = 1, .emulated = true, .sql = setPort};
      fixture.logInDirectly(start);
      mapCom3(fixture.chain().portName());
      fixture.connectDirectly(start);
    } else {
      peer_ = std::make_unique<MotorChainEmulator>();
      // The actuator takes the lines and answers nothing unasked: the tests send its replies.
      peer_->updateMotor(1, [](EmulatedMotor& motor) { motor.mute = true; });
      mapCom3(peer_->portName());
      fixture.startDirectly({.motors = 1, .company = "ulvo", .sql = setPort});
    }
    shell::shellState().directTestMoveWait = std::chrono::milliseconds(0);
  }
  ~DirectTestFixture() {
    // The windows go while the library they use still runs.
    shell::unloadWindow(shell::kSerialTerminalWindow);
    shell::unloadWindow(shell::kTambleWindow);
    if (inputProbe_ >= 0) ::close(inputProbe_);
  }
  DirectTestFixture(const DirectTestFixture&) = delete;
  DirectTestFixture& operator=(const DirectTestFixture&) = delete;

  // The actuator's side of the line.
  MotorChainEmulator& peer() { return peer_ ? *peer_ : fixture.chain(); }

  // Opens the screen as the company button does (through the main window when there is one).
  QWidget* openScreen() {
    if (shell::MainWindow* main = fixture.mainWindow()) {
      QAction* company = main->findChild<QAction*>("tbCompany");
      EXPECT_NE(company, nullptr);
      if (company) company->trigger();
    } else {
      shell::showWindow(shell::kTambleWindow, false);
    }
    QApplication::processEvents();
    return shell::loadedWindow(shell::kTambleWindow);
  }
  static QWidget* screen() { return shell::loadedWindow(shell::kTambleWindow); }
  template <class T>
  static T* control(const char* name) {
    return ShellFixture::control<T>(screen(), name);
  }
  static QString iteration() { return control<QLabel>("lblIteration")->text(); }

  // Everything the screen has written so far, exactly: a marker line is written behind it on the
  // same port and waited for (bounded), so bytes still on their way are counted too.
  std::string written() {
    korrin::Serial& serial = devices::serialPort();
    EXPECT_TRUE(serial.isOpen()) << "the marker needs the open port";
    serial.WritePort(kMarker);
    const std::string marker = std::string(kMarker) + "\r";
    const auto deadline = MonotonicClock::now() + std::chrono::seconds(10);
    std::string bytes = peer().receivedBytes();
    while (!bytes.ends_with(marker) && MonotonicClock::now() < deadline) {
      peer().waitForReceived(bytes.size() + 1, std::chrono::milliseconds(200));
      bytes = peer().receivedBytes();
    }
    EXPECT_TRUE(bytes.ends_with(marker)) << bytes;
    if (bytes.ends_with(marker)) bytes.resize(bytes.size() - marker.size());
    peer().clearReceived();
    return bytes;
  }

  // The line settings of the port as the device holds them.
  termios lineSettings() {
    termios settings{};
    EXPECT_EQ(::tcgetattr(probe(), &settings), 0);
    return settings;
  }

  // Waits (bounded) until the port has at least this many received bytes not yet read, so that a
  // read finds them.
  bool waitForArrival(size_t count) {
    const auto deadline = MonotonicClock::now() + std::chrono::seconds(5);
    while (MonotonicClock::now() < deadline) {
      int waiting = 0;
      if (::ioctl(probe(), TIOCINQ, &waiting) == 0 && static_cast<size_t>(waiting) >= count)
        return true;
      ::usleep(1000);
    }
    return false;
  }

  // Runs the action at every pass of the event loop until it returns true (a load test lets
  // events run at each of its waits).
  static void whenever(QObject* context, std::function<bool()> action) {
    auto* timer = new QTimer(context);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
      if (action()) timer->deleteLater();
    });
    timer->start();
  }

  ShellFixture fixture;

 private:
  static constexpr const char* kMarker = "END-OF-TEST-LINE";

  static void mapCom3(const std::string& device) {
    SettingsKey ports = SettingsStore::create(kSerialPortsSettingsKey, SettingsScope::User);
    ports.setText("COM3", device);
    ports.sync();
  }
  // A second descriptor on the device (the port's lock is the holder's, not this one's).
  int probe() {
    if (inputProbe_ < 0)
      inputProbe_ = ::open(peer().portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(inputProbe_, 0);
    return inputProbe_;
  }

  std::unique_ptr<MotorChainEmulator> peer_;
  int inputProbe_ = -1;
};

}  // namespace tavlo::testing
