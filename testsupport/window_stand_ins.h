// Recording stand-ins of windows for the window registry (app/shell/window_registry.h), for the
// tests of windows that open them before the real windows exist.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/shell/main_window_operations.h"
#include "app/shell/window_registry.h"

namespace tavlo::testing {

// The motor monitor: a modeless window that records the motors it was given.
class RecordingMotorMonitor : public QWidget, public shell::MotorMonitorWindow {
 public:
  explicit RecordingMotorMonitor(std::vector<int16_t>& inits)
      : QWidget(nullptr, Qt::Window), inits_(inits) {}
  void init(int16_t motorIndex) override { inits_.push_back(motorIndex); }

 private:
  std::vector<int16_t>& inits_;
};

// A main window that does nothing, for windows that call the main window; tests derive from it
// to record the calls they look at.
class MainWindowStandIn : public shell::MainWindowOperations {
 public:
  void init(std::shared_ptr<shell::Application>, std::shared_ptr<Collection>) override {}
  void displayMessage(const std::string&, std::optional<int>, bool) override {}
  void clearMonitorAll() override {}
  void clearDebugOutput() override {}
  void unloadMotorMonitor() override {}
  int speedPercentage() const override { return 0; }
  int accelerationPercentage() const override { return 0; }
  void updateStatusBarPanel(int16_t) override {}
  void setSelectedDataset(const std::string&) override {}
};

// The main window as the log-out dialog sees it: records the answer it was given.
class LogoutAnswerRecorder : public MainWindowStandIn {
 public:
  bool isLogout() const override { return logout; }
  void setIsLogout(bool value) override { logout = value; }
  bool logout = false;
};

}  // namespace tavlo::testing
