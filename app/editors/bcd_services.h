// What the BCD windows take from the thread's service locator, and their message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui_services.h"

namespace korrin {
class Configuration;
class DataSets;
class IMotor;
class LinearSlides;
class ProgramData;
class SingleMotorProgram;
class Utils;
}  // namespace korrin

namespace tavlo::shell {
class MainWindowOperations;
}

namespace tavlo::editors {

// Each raises when the locator or the library object is missing.
korrin::Configuration& bcdConfiguration();
korrin::DataSets& bcdDataSets();
korrin::LinearSlides& bcdSlides();
korrin::SingleMotorProgram& bcdPrograms();
korrin::ProgramData& bcdProgramData();
const korrin::Utils& bcdUtils();
// The motor at that chain position (from 1).
korrin::IMotor& bcdMotor(int32_t index);
// The number of motors on the chain (0 without any).
int32_t bcdMotorCount();

// The main window the dialogs answer to (its selected dataset, its recent programs): the loaded
// main window, or what a test's finder gives; may be null.
shell::MainWindowOperations* bcdMainWindow();
// Replaces the finder (tests); an empty finder brings back the loaded main window.
void setBcdMainWindowFinder(std::function<shell::MainWindowOperations*()> finder);

// A message box (the default pointer shown first); its answer.
MessageAnswer bcdBox(const std::string& text, const std::string& title, MessageButtons buttons,
                     MessageIcon icon);

}  // namespace tavlo::editors
