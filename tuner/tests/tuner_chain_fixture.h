// The tuner's link on an emulated motor chain: the emulator on its pseudo-terminal, ports that
// look at the line only once the chain has answered (so the link's short echo and drain limits
// see what a real line would show, however loaded the machine), the real clock, the profile in
// a temporary settings folder with PortName naming the chain, and headless UI services that
// answer from a script. The limits are shortened where tests do not look at them.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless_ui_services.h"
#include "platform/serial_port.h"
#include "testsupport/answered_serial_port.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/tests/message_boxes.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"

namespace tuner::testing {

inline LinkLimits shortLimits() {
  LinkLimits limits;
  limits.byteMs = 1500;
  limits.echoMs = 5;
  limits.drainSilenceMs = 5;
  limits.handoverPollMs = 20;
  limits.handoverGiveUpMs = 200;
  return limits;
}

// Points an environment variable at a value for its lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The user's data and runtime folders (the working history file, the single-instance lock) in
// temporary folders of their own.
class ScopedUserFolders {
 public:
  ScopedUserFolders()
      : data_("XDG_DATA_HOME", temp_.file("data")),
        runtime_("XDG_RUNTIME_DIR", temp_.file("runtime")) {
    std::filesystem::create_directories(temp_.file("runtime"));
  }
  std::string dataFolder() const { return temp_.file("data"); }
  std::string runtimeFolder() const { return temp_.file("runtime"); }

 private:
  tavlo::testing::TempFolder temp_;
  ScopedEnvironment data_;
  ScopedEnvironment runtime_;
};

class TunerChainFixture {
 public:
  explicit TunerChainFixture(tavlo::testing::MotorChainEmulator::Options options,
                             LinkLimits limits = shortLimits())
      : chain_(options), ports_(chain_), limits_(limits) {
    tavlo::setUiServices(ui_);
    profile_.setText(profile::kPortName, chain_.portName());
  }
  ~TunerChainFixture() { tavlo::setUiServices(nullptr); }
  TunerChainFixture(const TunerChainFixture&) = delete;
  TunerChainFixture& operator=(const TunerChainFixture&) = delete;

  tavlo::testing::MotorChainEmulator& chain() { return chain_; }
  CSerialDevice& device() { return device_; }
  TunerProfile& profile() { return profile_; }
  TunerLink link() { return TunerLink{device_, profile_, limits_}; }
  tavlo::HeadlessUiServices& ui() { return *ui_; }
  const std::string& portName() const { return chain_.portName(); }
  const ScopedUserFolders& userFolders() const { return userFolders_; }
  // How often the device tried to open a port.
  int opens() const { return opens_; }
  // Called at every opening before the port opens; it may throw, as a failing system would.
  void beforeOpen(std::function<void()> hook) { beforeOpen_ = std::move(hook); }

  // The texts of the message boxes shown so far.
  std::vector<std::string> boxes() const { return boxTexts(*ui_); }
  // The command lines motor n acted on.
  std::vector<std::string> commands(int motor) const { return chain_.motor(motor).commands; }

 private:
  tavlo::testing::ScopedSettingsFolders folders_;
  ScopedUserFolders userFolders_;
  std::shared_ptr<tavlo::HeadlessUiServices> ui_ = std::make_shared<tavlo::HeadlessUiServices>();
  tavlo::testing::MotorChainEmulator chain_;
  tavlo::testing::AnsweredSerialPorts ports_;
  LinkLimits limits_;
  SteadyLinkClock clock_;
  std::atomic<int> opens_ = 0;
  std::function<void()> beforeOpen_;
  CSerialDevice device_{clock_, [this](const std::string& name, int& error) {
                          ++opens_;
                          if (beforeOpen_) beforeOpen_();
                          return ports_.open(name, error);
                        }};
  TunerProfile profile_;
};

}  // namespace tuner::testing
