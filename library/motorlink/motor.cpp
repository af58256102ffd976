// Motor: the command vocabulary of one real motor and of the motor for all motors.
#include "library/motorlink/motor.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/motor_replies.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_type_lookup.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motorlink_links.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// The line of Reset for a MotorStatusWordBits value; "ZS" for any value without a letter.
std::string resetCommand(int16_t flag) {
  namespace B = MotorStatusWordBits;
  switch (flag) {
    case B::Ba:
      return "Za";
    case B::Bb:
      return "Zb";
    case B::Bc:
      return "Zc";
    case B::Bd:
      return "Zd";
    case B::BF:
      return "Zf";
    case B::Bl:
      return "Zl";
    case B::Br:
      return "Zr";
    case B::Bs:
      return "Zs";
    case B::Bu:
      return "Zu";
    case B::Bw:
      return "Zw";
    default:
      return "ZS";
  }
}

}  // namespace

// Index and command are joined without a separator: motor 3 and "RUN" give "3RUN", and index 0
// gives "0RUN", which reaches all motors at once. No reply is read here, so a command that makes
// the motor answer has to go through ask instead.
void Motor::sendCommand(std::string_view command) {
  link().WriteCommand(std::to_string(index_) + std::string(command));
}

// Builds the same line as sendCommand but returns the reply text. An error raised by the link
// passes straight through to the caller; canCommunicate depends on that.
std::string Motor::ask(std::string_view command) {
  return link().getResponseOf(std::to_string(index_) + std::string(command));
}

int32_t Motor::askInt32(std::string_view command) {
  return replyToInt32(ask(command));
}

int16_t Motor::askInt16(std::string_view command) {
  return replyToInt16(ask(command));
}

double Motor::askDouble(std::string_view command) {
  return replyToDouble(ask(command));
}

// --- Creation ---

void Motor::init(int32_t id, std::shared_ptr<ICommunication> comm, int16_t motorEncoderCounts) {
  // bind has to come first, because it supplies the index and link that every later line uses.
  // comm is moved from here, so the rest of init reaches the connection through link().
  bind(id, std::move(comm), motorEncoderCounts);
  engineMotor_ = link().getMotor(id);
  sendCommand("F=2");
  name_ = motorDefaultName(id);
  Reset(NO_VALUE);
  // The motor for all motors stops here: the brake rule below depends on the type of one
  // particular motor.
  if (id == 0) return;
  const int16_t type = motorType();
  // Tamble is excluded here so that a type passing both family tests gets one brake rule, the one
  // below. A type of neither family keeps the brake setting it has.
  if (!isTambleType(type) && isDrivonType(type)) brakeOnlyWhenServoInactive();
  if (isTambleType(type)) brakeReleaseOnlyDuringTrajectory();
}

// --- Command channel ---

namespace {

// A query whose text begins with a digit would leave as another motor's line ("0OFF" asked of
// motor 1 is "10OFF", motor 10).
void checkQueryText(const std::string& command) {
  // Only the first character matters, so "RI2" passes. Internal queries call ask directly, since
  // their texts begin with a letter.
  if (!command.empty() && command[0] >= '0' && command[0] <= '9')
    raiseError(ErrorCodes::INVALID_ARGUMENTS,
               "The motor command \"" + command +
                   "\" begins with a digit and would reach another motor; the motor puts its "
                   "own index in front.");
}

}  // namespace

std::string Motor::getResponseOf(const std::string& command) {
  checkQueryText(command);
  return ask(command);
}

// --- Homing and calibration ---

bool Motor::isHomed() {
  // The variable z holds the homing direction, so "1" and "-1" both count as homed and "0" does
  // not. The motor for all motors is homed only when allChainMotors finds every motor homed.
  if (!isAllMotors()) return ask("Rz") != "0";
  return allChainMotors([](IMotor& motor) { return motor.isHomed(); });
}

// Clears the same variable that home sets at its end and isHomed reads. Nothing moves, but the
// next home call searches again even without force.
void Motor::invalidateHoming() {
  sendCommand("z=0");
}

void Motor::setTravel(int32_t value) {
  sendCommand("TRAVEL=" + std::to_string(value));
}

void Motor::Calibrate() {
  // The type is tested as a bit mask, with TYPE_VD first, so at most one command leaves. A type
  // with neither bit sends nothing.
  const int16_t type = motorType();
  if (type & MotorConstants::TYPE_VD)
    sendCommand("CALIBRATE");
  else if (type & MotorConstants::TYPE_OZ)
    sendCommand("MECHZERO");
}

int16_t Motor::getCalibrateStatus() {
  return askInt16("RCALIBRATE");
}

double Motor::standbyPower() {
  return askDouble("RT2");
}

void Motor::setStandbyPower(double value) {
  // doubleToText writes the number; std::to_string would turn 2.5 into "2.500000".
  sendCommand("T2=" + tavlo::doubleToText(value));
}

// Asks the same variable as isHomed but returns its number: the direction given to home, or 0 when
// the motor is not homed.
int16_t Motor::homeDirection() {
  return askInt16("Rz");
}

// --- Programs ---

void Motor::StartProgram(bool suppressPrintFromMotor) {
  if (isAllMotors()) {
    // The start command differs by family, so one line to index 0 could not serve a mixed chain.
    // Each motor takes this method again and picks its own command.
    forEachChainMotor([&](IMotor& motor) { motor.StartProgram(suppressPrintFromMotor); });
    return;
  }
  const int16_t type = motorType();
  if (isDrivonType(type)) {
    // The print setting goes out before RUN, so it is in force from the program's first output. It
    // is sent in both cases because an earlier start may have left the other setting behind.
    if (suppressPrintFromMotor)
      suppressPrint();
    else
      unsuppressPrint();
    sendCommand("RUN");
  } else if (isTambleType(type)) {
    sendCommand("BCD_ON");
  }
}

void Motor::StopProgram() {
  if (isAllMotors()) {
    forEachChainMotor([](IMotor& motor) { motor.StopProgram(); });
    return;
  }
  const int16_t type = motorType();
  if (isDrivonType(type)) {
    sendCommand("END");
    // The buffer is cleared after END, so output of the ended program is not taken for the reply
    // to a later query. Printing is then turned on again, as StartProgram may have silenced it.
    link().clearBuffer();
    unsuppressPrint();
  } else if (isTambleType(type)) {
    sendCommand("BCD_OFF");
  }
}

void Motor::suppressPrint() {
  sendCommand("SILENT");
}

void Motor::unsuppressPrint() {
  sendCommand("TALK");
}

// --- Simple members ---

void Motor::ignoreAllCommands(bool flag) {
  sendCommand(flag ? "SLEEP" : "WAKE");
}

int16_t Motor::getInputState(int16_t inputNumber) {
  return askInt16("RI" + std::to_string(inputNumber));
}

int16_t Motor::getOutputState(int16_t outputNumber) {
  return askInt16("RO" + std::to_string(outputNumber));
}

void Motor::setOutputState(int16_t outputNumber, int16_t state) {
  // Output 2 set to 1 sends "O2=1". The number is essential: "O=" without one is the command
  // setOrigin uses to move the origin.
  sendCommand("O" + std::to_string(outputNumber) + "=" + std::to_string(state));
}

bool Motor::isMoving() {
  // Any reply other than "1" counts as standing still. For all motors, one moving motor is enough.
  if (!isAllMotors()) return ask("RBt") == "1";
  return anyChainMotorMoving();
}

bool Motor::hasFault() {
  if (!isAllMotors()) {
    // All three queries, always.
    const bool left = ask("RBm") == "1";
    const bool right = ask("RBp") == "1";
    const bool positionError = ask("RBe") == "1";
    // The replies are combined only now; joining the queries themselves with || would skip the
    // later ones after the first "1".
    return left || right || positionError;
  }
  return anyChainMotor([](IMotor& motor) { return motor.hasFault(); });
}

bool Motor::isServoOff() {
  if (!isAllMotors()) return ask("RBo") == "1";
  // Unlike hasFault, where one motor decides, this is true only when every motor has its servo
  // off.
  return allChainMotors([](IMotor& motor) { return motor.isServoOff(); });
}

void Motor::stopServo() {
  if (!isAllMotors()) {
    sendCommand("OFF");
    return;
  }
  // Each motor gets its own "OFF" line here instead of one line to index 0.
  forEachChainMotor([](IMotor& motor) { motor.stopServo(); });
}

void Motor::brakeRelease() {
  sendCommand("BRKRLS");
}

void Motor::brakeEngage() {
  sendCommand("BRKENG");
}

void Motor::brakeOnlyWhenServoInactive() {
  sendCommand("BRKSRV");
}

void Motor::brakeReleaseOnlyDuringTrajectory() {
  sendCommand("BRKSTP");
}

void Motor::Reset(int16_t flag) {
  sendCommand(resetCommand(flag));
}

void Motor::firmwareReset() {
  if (isTambleType(motorType())) sendCommand("FGMQW");
}

void Motor::ignoreLimits(int16_t status) {
  if (isTambleType(motorType())) sendCommand("IG_LIMS=" + std::to_string(status));
}

double Motor::temperature() {
  // TEMP is copied into the motor's variable y and read back from there. bufferedVelocity and
  // bufferedPosition use y too, so each copy must be followed directly by its own query. The reply
  // is converted from Celsius to Fahrenheit: 40 gives 40 * 1.8 + 32 = 104.
  sendCommand("y=TEMP");
  return askDouble("Ry") * 1.8 + 32;
}

int32_t Motor::acceleration() {
  return askInt32("RA");
}

void Motor::setAcceleration(int32_t value) {
  sendCommand("A=" + std::to_string(value));
}

int32_t Motor::bufferedVelocity() {
  // Reads V, the value setVelocity writes, through y. startMotion relies on it in velocity mode: a
  // zero here makes it stop the motor instead of sending "G".
  sendCommand("y=V");
  return askInt32("Ry");
}

int32_t Motor::velocity() {
  return askInt32("RV");
}

int32_t Motor::bufferedPosition() {
  sendCommand("y=P");
  return askInt32("Ry");
}

int32_t Motor::position() {
  return askInt32("RP");
}

void Motor::setPosition(int32_t value) {
  sendCommand("P=" + std::to_string(value));
}

void Motor::setRelativePosition(int32_t distance) {
  // The distance counts from the position read now, not from a target set earlier. The sum is
  // formed in 64 bits because 2,000,000,000 + 500,000,000 would overflow an int32_t before toInt32
  // could see it. Only the target is set; startMotion begins the move.
  const int64_t sum = int64_t{position()} + distance;
  sendCommand("P=" + std::to_string(tavlo::toInt32(static_cast<double>(sum))));
}

int16_t Motor::MaxCurrent() {
  return askInt16("RAMPS");
}

void Motor::setMaxCurrent(int16_t value) {
  sendCommand("AMPS=" + std::to_string(value));
}

int16_t Motor::MaxPositionError() {
  return askInt16("RE");
}

void Motor::setMaxPositionError(int16_t value) {
  sendCommand("E=" + std::to_string(value));
}

// --- Communication test and gains ---

bool Motor::canCommunicate() {
  try {
    // The content of the reply is ignored: any answer means the motor can be reached, and any
    // exception, whatever its type, becomes false.
    ask("Rz");
    return true;
  } catch (...) {
    return false;
  }
}

int32_t Motor::getTuningValue(int16_t which) {
  // The gain names are a collection keyed "1" to "8": another key is the collection's error.
  if (which < MotorConstants::KP || which > MotorConstants::KG)
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  // which indexes kGainNames directly, so the range test above must stay ahead of this line.
  // updateTuningValues writes the gains under the same names.
  return askInt32("R" + std::string(kGainNames[which]));
}

const tavlo::ClassInfo& Motor::classInfo() const {
  // Built on the first call and then shared by all Motor objects, so the returned reference stays
  // valid after any one motor is gone.
  static const tavlo::ClassInfo info = motorClassInfo("Motor");
  return info;
}

}  // namespace korrin
