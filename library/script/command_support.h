// What the members of Commands share: the argument checker, motor selection by index, the motor
// records and the external module, the library's stop flag, the log lines of the commands and
// their own errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korrin {

class Configuration;
class Coordinates;
class DataSets;
class Error;
class IIOData;
class IMotor;
class LinearSlides;
class MotorData;

namespace commands {

// The library's argument checker.
const Error& checker();
// The running library's slides, configuration, external module, coordinate system and datasets;
// object variable not set (91) when there is none.
LinearSlides& slides();
Configuration& configuration();
IIOData& externalModule();
Coordinates& coordinates();
DataSets& dataSets();
// The motor of that index (1 to n), or for 0 the motor that addresses every motor. The index is
// checked first (0 passes only when allowed).
std::shared_ptr<IMotor> checkedMotor(int16_t motorIndex, bool allowAllIndex);
// The record of motor 1 to n.
std::shared_ptr<MotorData> motorRecord(int16_t motorIndex);

// A progress line of the commands (DISPLAYONLY) and a line for developers (DEVELOPER).
void logProgress(std::string_view text);
void logDeveloper(std::string_view text);
void logWarning(std::string_view text);

// The library's program-stop flag: when set, clears it and returns true.
bool takeStopRequest();

// The commands' own errors (numbers 1, 2, 4 and 5, not the library's error codes of the same
// values), all with the source "TAVLO".
[[noreturn]] void raiseCommandError(int number, std::string description);

// Seconds on the clock of the motion waits (monotonic; tests install their own).
double waitClockSeconds();

}  // namespace commands
}  // namespace korrin
