// What other windows and Application call on the main window. The main-window issues add their
// operations (status panels of the motors, blinking icons, the progress window, recent
// programs, the log-out flag, the chosen dataset) here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/collection.h"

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
};

}  // namespace tavlo::shell
