// The argument checks of the library and the Error record's member table.
#include "library/foundation/error.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "library/foundation/library_links.h"
#include "library/foundation/utils.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/text_case.h"

namespace korrin {
namespace {

// Tests argument values for library code and late-bound callers: a check returns silently when the
// value passes and throws when it does not, so the caller's next statement runs only with an
// accepted value. Apart from the axis and program checks, the outcome depends on the arguments
// alone; those two read the surroundings given at construction or, where these are empty, the
// running library. The typed array checks share one bounds routine, and classInfo() publishes
// checks and record properties by name. No check changes the record's code, line, column or
// message.
constexpr std::array<int32_t, 13> kBaudRates = {110,   300,   600,   1200,  2400,   9600,  14400,
                                                19200, 28800, 38400, 56000, 128000, 256000};

// The refusals with a sentence of their own go through here and so share one error number and
// source; a wrong array type is raised separately, in checkArrayBounds().
[[noreturn]] void invalid(std::string description) {
  raiseError(ErrorCodes::INVALID_ARGUMENTS, std::move(description));
}

}  // namespace

// Asked anew at each check, so a changed chain counts at once. The test comes first because
// calling an empty std::function throws std::bad_function_call.
int32_t Error::motorCount() const {
  if (surroundings_.motorCount) return surroundings_.motorCount();
  return chainMotorCount();
}

// Returns a copy, since libraryFolders() gives a temporary whose member would not outlive this
// call.
std::string Error::programsFolder() const {
  if (!surroundings_.programsFolder.empty()) return surroundings_.programsFolder;
  return libraryFolders().programs;
}

void Error::validateObject(const std::shared_ptr<tavlo::Dispatch>& obj) const {
  if (!obj) invalid("Object is uninitialized. Please assign a new object to the variable.");
}

void Error::validateLogLevels(int16_t level) const {
  if (level < 0 || level > 4) invalid("Log levels can only be 0, 1 (default), 2, 3, 4.");
}

// A case-sensitive substring search, not a whole-word one: "GO" is found in "GOTO" but not in
// "goto". An empty disallowedWord is found at position 0 and therefore raises for every text.
void Error::validateDisallowedWord(const std::string& fromString,
                                   const std::string& disallowedWord) const {
  if (fromString.find(disallowedWord) != std::string::npos)
    invalid("Disallowed word " + disallowedWord + " appears in " + fromString);
}

void Error::validateAxis(int16_t motorIndex, bool allowAllIndex) const {
  // With three motors the accepted range is 1 to 3, or 0 to 3 with allowAllIndex. With no motors
  // the upper end is 0, so only index 0 with allowAllIndex passes.
  const int32_t lowest = allowAllIndex ? 0 : 1;
  if (motorIndex < lowest || motorIndex > motorCount())
    invalid("Motor Index " + std::to_string(motorIndex) + " is invalid.");
}

// Letter case does not matter, so "world" passes; the message repeats the name as the caller wrote
// it.
void Error::validateCoordinateSystem(const std::string& systemName) const {
  if (!tavlo::equalsNoCase(systemName, "WORLD") && !tavlo::equalsNoCase(systemName, "USER"))
    invalid("Coordinate system can only be WORLD or USER. " + systemName + " is not a valid name.");
}

void Error::validateProgram(const std::string& programName) const {
  // The name is appended as given, without adding an extension, and the message shows the whole
  // path so that the user sees which folder was searched.
  const std::string path = programsFolder() + "/" + programName;
  const bool present = libraryUtils().isFilePresent(path);
  if (!present) invalid("Program " + path + " is not found.");
}

void Error::validateMaxPositionError(int16_t MaxPositionError) const {
  if (MaxPositionError < 1 || MaxPositionError > 32000)
    invalid("MaxPositionError (1 to 32000) is out of bounds.");
}

void Error::validateMaxCurrent(int16_t MaxCurrent) const {
  if (MaxCurrent < 0 || MaxCurrent > 1023) invalid("MaxCurrent (0 to 1023) is out of bounds.");
}

void Error::validateAcceleration(double acceleration) const {
  // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
  // false, and a plain "<= 0" would let it through.
  if (!(acceleration > 0)) invalid("Acceleration has to be positive number.");
}

void Error::validateSpeed(double speed) const {
  if (!(speed > 0)) invalid("Speed has to be positive number.");
}

void Error::validateBaudRate(int32_t baudRate) const {
  // Only exact table entries pass, so 115200 is refused. The message repeats the table by hand;
  // change both together.
  if (std::find(kBaudRates.begin(), kBaudRates.end(), baudRate) == kBaudRates.end())
    invalid(
        "Invalid baudrate is specified.Valid values are 110, 300, 600, 1200, 2400, 9600 "
        "(default), 14400, 19200, 28800, 38400, 56000, 128000 or 256000.");
}

void Error::validateCornerRadius(double radius) const {
  // Zero is allowed here, unlike for speed and acceleration, and NaN is refused.
  if (!(radius >= 0)) invalid("Corner radius can not be negative number.");
}

void Error::validatePercentage(double percentage) const {
  // Both ends count as valid, and NaN fails the inner test and is refused.
  if (!(percentage >= 0 && percentage <= 100)) invalid("Percentage (0 to 100) is out of bounds.");
}

void Error::validateDirection(int16_t direction) const {
  if (direction != 1 && direction != -1) invalid("Direction value can only be +1 or -1.");
}

void Error::validateBinary(int16_t bit) const {
  if (bit != 0 && bit != 1) invalid("Status value can only be 0 or 1.");
}

void Error::checkArrayBounds(const tavlo::Variant& testArray, tavlo::VarType elementType,
                             int16_t index) const {
  // The type must match exactly: a Long array given to the Integer check is a type mismatch, not
  // converted. isArray() is tested first so that array() is read only on an array.
  if (!testArray.isArray() || testArray.array().elementType() != elementType)
    throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  // Only the first dimension is tested, and its upper bound is inclusive: lower 0 with count 3
  // accepts 0 to 2.
  const auto& bounds = testArray.array().bounds();
  // An array without elements has no index inside its bounds.
  if (bounds.empty() || bounds[0].count <= 0 || index < bounds[0].lower ||
      index > bounds[0].upper())
    invalid("Index " + std::to_string(index) + " is out of bound of the array");
}

// The typed wrappers differ only in the element type they demand. Their index is 16 bits wide, so
// positions above 32767 cannot be tested.
void Error::validateIntegerArrayBounds(const tavlo::Variant& testArray, int16_t Index) const {
  checkArrayBounds(testArray, tavlo::VarType::Integer, Index);
}
void Error::validateLongArrayBounds(const tavlo::Variant& testArray, int16_t Index) const {
  checkArrayBounds(testArray, tavlo::VarType::Long, Index);
}
void Error::validateDoubleArrayBounds(const tavlo::Variant& testArray, int16_t Index) const {
  checkArrayBounds(testArray, tavlo::VarType::Double, Index);
}
void Error::validateSingleArrayBounds(const tavlo::Variant& testArray, int16_t Index) const {
  checkArrayBounds(testArray, tavlo::VarType::Single, Index);
}

const tavlo::ClassInfo& Error::classInfo() const {
  // Built at the first call and then shared by all instances. Late-bound callers use the quoted
  // names, so renaming a C++ method leaves them working while changing a string does not. With
  // allowAllIndex left out, validateAxis gets false and refuses 0.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Error>("Error")
          .property("code", &Error::code, &Error::setCode)
          .property("line", &Error::line, &Error::setLine)
          .property("column", &Error::column, &Error::setColumn)
          .property("message", &Error::message, &Error::setMessage)
          .method("validateObject", &Error::validateObject, {{"obj"}})
          .method("validateLogLevels", &Error::validateLogLevels, {{"level"}})
          .method("validateDisallowedWord", &Error::validateDisallowedWord,
                  {{"fromString"}, {"disallowedWord"}})
          .method("validateAxis", &Error::validateAxis,
                  {{"motorIndex"}, tavlo::optionalParam("allowAllIndex", tavlo::Variant(false))})
          .method("validateCoordinateSystem", &Error::validateCoordinateSystem, {{"systemName"}})
          .method("validateProgram", &Error::validateProgram, {{"programName"}})
          .method("validateMaxPositionError", &Error::validateMaxPositionError,
                  {{"MaxPositionError"}})
          .method("validateMaxCurrent", &Error::validateMaxCurrent, {{"MaxCurrent"}})
          .method("validateAcceleration", &Error::validateAcceleration, {{"acceleration"}})
          .method("validateSpeed", &Error::validateSpeed, {{"speed"}})
          .method("validateBaudRate", &Error::validateBaudRate, {{"baudRate"}})
          .method("validateCornerRadius", &Error::validateCornerRadius, {{"radius"}})
          .method("validatePercentage", &Error::validatePercentage, {{"percentage"}})
          .method("validateDirection", &Error::validateDirection, {{"direction"}})
          .method("validateBinary", &Error::validateBinary, {{"bit"}})
          .method("validateIntegerArrayBounds", &Error::validateIntegerArrayBounds,
                  {{"testArray"}, {"Index"}})
          .method("validateLongArrayBounds", &Error::validateLongArrayBounds,
                  {{"testArray"}, {"Index"}})
          .method("validateDoubleArrayBounds", &Error::validateDoubleArrayBounds,
                  {{"testArray"}, {"Index"}})
          .method("validateSingleArrayBounds", &Error::validateSingleArrayBounds,
                  {{"testArray"}, {"Index"}})
          .build();
  return info;
}

}  // namespace korrin
