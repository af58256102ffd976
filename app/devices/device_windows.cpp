// Registration of the device windows with the window registry.
#include "app/devices/device_windows.h"

#include "app/devices/configuration_window.h"
#include "app/devices/demo_panel.h"
#include "app/devices/external_io_window.h"
#include "app/devices/motor_monitor_window.h"
#include "app/devices/serial_terminal_window.h"
#include "app/devices/servo_gain_window.h"
#include "app/devices/tamble_window.h"
#include "app/devices/unit_calculator_window.h"
#include "app/devices/velocity_recorder_window.h"
#include "app/shell/window_registry.h"

namespace tavlo::devices {

// Fills the window registry with one maker per form name, each creating a new window when it is
// invoked. The names come from the shell's window constants, so an opener needs the registry and
// the name but not the window class. Nothing is built during registration itself.
void registerDeviceWindows() {
  shell::registerWindow(shell::kConfigurationWindow.formName,
                        [](QWidget*) { return new ConfigurationWindow; });
  shell::registerWindow(shell::kMotorMonitorWindow.formName,
                        [](QWidget*) { return new MotorMonitor; });
  shell::registerWindow(shell::kTambleWindow.formName, [](QWidget*) { return new TambleWindow; });
  shell::registerWindow(shell::kSerialTerminalWindow.formName,
                        [](QWidget*) { return new SerialTerminalWindow; });
  // The owner is ignored, so the panel has no parent and its lifetime rests on its delete-on-close
  // attribute.
  shell::registerWindow(shell::kZeqWindow.formName, [](QWidget*) { return new DemoPanel; });
  // The owner becomes the dialog's parent, so the dialog stays above it and is deleted with it if
  // still alive.
  shell::registerWindow(shell::kExternalIOWindow.formName,
                        [](QWidget* owner) { return new ExternalIOWindow(owner); });
  shell::registerWindow(shell::kTunerWindow.formName,
                        [](QWidget* owner) { return new ServoGainWindow(owner); });
  shell::registerWindow(shell::kVelocityRecorderWindow.formName,
                        [](QWidget*) { return new VelocityRecorderWindow; });
  shell::registerWindow(shell::kCalculatorWindow.formName,
                        [](QWidget*) { return new UnitCalculatorWindow; });
}

}  // namespace tavlo::devices
