// Motor: programs and tables between files and the motor, and the servo gains. A Drivon motor's
// program goes through the engine's program transfer; a Tamble actuator's tables travel as
// table lines, one command each, and come back entry by entry.
#include "library/foundation/error_codes.h"
#include "library/foundation/text_file.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/table_line.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"
#include "platform/variant.h"

namespace korrin {
namespace {

// Entries 0 to 99 of a Tamble actuator's tables.
constexpr int32_t kTableEntries = 100;

}  // namespace

void Motor::download(const std::string& fileName) {
  const int16_t type = motorType();
  if (isDrivonType(type)) {
    link().download(index_, fileName);
    return;
  }
  if (!isTambleType(type)) return;
  // The whole file is read and every line checked before the first one is sent: a file that
  // cannot be read, or one holding a line that is no table assignment (a stale or hand-edited
  // file could hold any command, a firmware reset among them), sends nothing.
  const std::vector<std::string> fileLines =
      splitLines(decodeText(readFileBytes(fileName, FileKind::Program)));
  std::vector<std::string> lines;
  for (size_t n = 0; n < fileLines.size(); ++n) {
    const std::string_view trimmed = tavlo::trimBlanks(fileLines[n]);
    if (trimmed.empty()) continue;
    if (!parseTableLine(trimmed))
      raiseError(ErrorCodes::INVALID_ARGUMENTS,
                 "Line " + std::to_string(n + 1) + " of " + fileName +
                     " is no table line (al, VEL, ACC or MODE [index]=value); nothing was "
                     "sent.");
    lines.emplace_back(trimmed);
  }
  for (const std::string& line : lines)
    sendCommand(line);
}

void Motor::forceUpload(const std::string& fileName) {
  const int16_t type = motorType();
  if (isDrivonType(type)) {
    link().forceUpload(index_, fileName);
    return;
  }
  if (!isTambleType(type)) return;
  std::string text;
  for (int32_t i = 0; i < kTableEntries; ++i) {
    const std::string entry = "[" + std::to_string(i) + "]";
    const int32_t position = askInt32("Ral" + entry);
    const int32_t velocity = askInt32("RVEL" + entry);
    const int32_t acceleration = askInt32("RACC" + entry);
    const int16_t mode = askInt16("RMODE" + entry);
    // The table ends before the first entry with a 0.
    if (position == 0 || velocity == 0 || acceleration == 0) break;
    text += "MODE" + entry + "=" + std::to_string(mode) + "\r\n";
    text += "al" + entry + "=" + std::to_string(position) + "\r\n";
    text += "VEL" + entry + "=" + std::to_string(velocity) + "\r\n";
    text += "ACC" + entry + "=" + std::to_string(acceleration) + "\r\n";
  }
  // As the library's text writer writes a buffer: followed by one more line end. A file that
  // cannot be written fails the upload.
  writeFileBytes(fileName, text + "\r\n", false);
}

void Motor::updateTuningValues(const tavlo::VariantArray& values) {
  // Every gain is taken before the first is sent, so the motor never keeps half a new set.
  const auto& bounds = values.bounds();
  if (bounds.size() != 1 || bounds[0].lower > MotorConstants::KP ||
      bounds[0].upper() < MotorConstants::KG)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  int32_t gains[MotorConstants::KG + 1] = {};
  for (int32_t which = MotorConstants::KP; which <= MotorConstants::KG; ++which) {
    const int32_t at[] = {which};
    gains[which] = values.at(at).toLong();
  }
  for (int32_t which = MotorConstants::KP; which <= MotorConstants::KG; ++which)
    sendCommand(std::string(kGainNames[which]) + "=" + std::to_string(gains[which]));
  sendCommand("F");
}

}  // namespace korrin
