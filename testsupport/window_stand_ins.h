// Recording stand-ins of windows for the window registry (app/shell/window_registry.h), for the
// tests of windows that open them before the real windows exist.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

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

}  // namespace tavlo::testing
