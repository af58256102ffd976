// What other windows and Application call on the main window. Operations that other windows
// call (blinking icons, the progress window, recent programs, the log-out flag, ...) join here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/collection.h"

class QMenu;

namespace tavlo::shell {

class Application;

class MainWindowOperations {
 public:
  virtual ~MainWindowOperations() = default;

  // Keeps the Application and the batch program files; called by Application.init before the
  // window is shown.
  virtual void init(std::shared_ptr<Application> application,
                    std::shared_ptr<tavlo::Collection> fileNames) = 0;
  // Shows the message in the status bar; without secondsToDisplay it stays until replaced.
  virtual void displayMessage(const std::string& message, std::optional<int> secondsToDisplay,
                              bool isError) = 0;

  // A multi-motor program begins on real motors: the "Monitor All" box (chkMonitor) is cleared,
  // which stops the position polling; the box that receives the print output of single-motor
  // programs (chkDebug) is cleared, which stops the motor terminal reader; the motor monitor is
  // hidden and unloaded.
  virtual void clearMonitorAll() = 0;
  virtual void clearDebugOutput() = 0;
  virtual void unloadMotorMonitor() = 0;

  // The speed and acceleration sliders of the teach pendant: percentages 0 to 100 of the fitted
  // slide's maximum speed and acceleration (the dataset window's runs use them).
  virtual int speedPercentage() const = 0;
  virtual int accelerationPercentage() const = 0;
  // Refreshes the status panel of the motor (chain index 1 to 8): its name, homed state and
  // family picture. A failure (no such panel, the motor not answering) is logged, not raised.
  virtual void updateStatusBarPanel(int16_t motorId) = 0;
  // The tree key of the dataset the point chooser returned (the empty text when it was
  // cancelled); at load the global dataset's key.
  virtual void setSelectedDataset(const std::string& datasetKey) = 0;
  virtual std::string selectedDatasetKey() const { return {}; }

  // The graphics pop-up menu (mnuInvisibleGraphics: "Grid...", "Snap to grid", "Switch X-Y
  // Axes", "Clear All") that the dataset window's view pops up and whose entries it handles.
  virtual QMenu* graphicsMenu() { return nullptr; }
  // The graphics menu's marks "Switch X-Y Axes" and "Snap to grid", and the "Visual Trace" box
  // (the position monitor then stops moving the dataset view's marker), as the dataset window
  // sets them. A window without those controls has nothing to set.
  virtual void setSwitchAxesChecked(bool /*checked*/) {}
  virtual void setSnapToGridChecked(bool /*checked*/) {}
  virtual void clearVisualTrace() {}

  // Makes the status icon of the motor (chain index) blink until stopBlinkMotorIcon, which
  // shows its homed state again. Failures are logged, not raised. A window without motor panels
  // has nothing to blink, nor a progress window to show.
  virtual void startBlinkMotorIcon(int16_t /*motorId*/) {}
  virtual void stopBlinkMotorIcon() {}
  // Shows the progress window under the main window's status bar with the value, the message
  // (when not empty) and, when both are given, the range; then waits two seconds while events
  // flow. Hidden (display false), the window's message is emptied and the message goes to the
  // main window's status bar. min and max are korrin::NO_VALUE when not given.
  virtual void displayProgressBar(bool /*display*/, int32_t /*value*/,
                                  const std::string& /*message*/, int16_t /*min*/,
                                  int16_t /*max*/) {}
  // Puts a program file at the head of the recent programs (stored under "file1" to "file10" of
  // "State") and rebuilds the File menu's entries; failures are ignored.
  virtual void addMRUFile(const std::string& /*file*/) {}
  // The answer of the log-out dialog while the window is asked to close: true to close.
  virtual bool isLogout() const { return false; }
  virtual void setIsLogout(bool /*logout*/) {}
};

// The main window among the loaded windows of the GUI thread, or null.
MainWindowOperations* loadedMainWindow();

}  // namespace tavlo::shell
