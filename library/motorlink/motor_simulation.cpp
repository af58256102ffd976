// MotorSimulation: creation, travel limits, homing, status bits and replies, inputs and outputs,
// the Tamble tables and the program flag.
#include "library/motorlink/motor_simulation.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/text_file.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/model/run_time_math.h"
#include "library/motorlink/chain_motors.h"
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
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"
#include "platform/variant.h"

namespace korrin {
namespace {

namespace B = MotorStatusWordBits;

// Oskel actuators may run far past their stroke before a limit switch: they turn.
constexpr int32_t kOskelAllowance = 10000000;
// The waits of a simulated homing, in seconds (0.9 in all).
constexpr double kHomingWaits[] = {0.2, 0.1, 0.1, 0.1, 0.1, 0.1, 0.2};

Configuration& configuration() {
  const std::shared_ptr<Configuration> config = loadedConfiguration();
  if (!config) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *config;
}

int32_t checked(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX)
    throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
  return static_cast<int32_t>(value);
}

// One character of a rule as a whole number: a non-digit is a type mismatch.
int16_t ruleDigit(char c) {
  return tavlo::Variant(std::string(1, c)).toInteger();
}

}  // namespace

MotorSimulation::MotorSimulation(Options options)
    : ChainMotor("MotorSimulation"), options_(std::move(options)) {}

std::shared_ptr<MotorSimulation> MotorSimulation::self() {
  return std::static_pointer_cast<MotorSimulation>(shared_from_this());
}

// --- Creation, type and limits ---

void MotorSimulation::init(int32_t id, std::shared_ptr<ICommunication> comm,
                           int16_t motorEncoderCounts) {
  bind(id, std::move(comm), motorEncoderCounts);
  name_ = motorDefaultName(id);
  Reset(NO_VALUE);
  if (id == 0) return;
  // The brake settings that the type would choose mean nothing to a simulated motor.
  motorType();
  const int32_t stroke = strokeCounts();
  axis_.setPosition(options_.random ? options_.random(0, stroke) : libraryRandom(0, stroke));
  assignPhysicalAttributes();
}

std::shared_ptr<SlideData> MotorSimulation::slide() const {
  return configuration().slideOfMotor(index_);
}

int32_t MotorSimulation::strokeCounts() {
  const std::shared_ptr<SlideData> s = slide();
  return tavlo::toInt32(libraryMeasurement().getPosition(Units::mm, Units::dvu, s->stroke(),
                                                         s->pitch(), motorType()));
}

void MotorSimulation::assignPhysicalAttributes() {
  const int32_t stroke = strokeCounts();
  // Whole motor revolutions of the stroke: the last index mark before the positive end.
  if (encoderCounts_ == 0) throw tavlo::AutomationError(tavlo::ErrorNumber::DivisionByZero);
  negativeIndexPosition_ = 0;
  lastIndexPosition_ = stroke - stroke % encoderCounts_;
  const int16_t type = motorType();
  if (type & MotorConstants::TYPE_OZ) allowance_ = kOskelAllowance;
  const std::shared_ptr<SlideData> s = slide();
  const Measurement& measurement = libraryMeasurement();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "PositiveLastIndex is at " +
                   tavlo::doubleToText(measurement.getPosition(
                       Units::dvu, Units::mm, lastIndexPosition_, s->pitch(), type)));
  if (isHomed()) {
    const int16_t direction = homeDirection();
    if (direction == 1 || direction == -1) {
      const auto record = configuration().motorsData()->itemAs<MotorData>(index_);
      const double offsetMm =
          direction == 1 ? record->positiveHomingOffset() : record->negativeHomingOffset();
      const int64_t offset = tavlo::toInt32(
          measurement.getPosition(Units::mm, Units::dvu, offsetMm, s->pitch(), type));
      const int64_t base = direction == 1 ? lastIndexPosition_ : negativeIndexPosition_;
      axis_.setLimits(checked(-checked(base + offset) - int64_t{allowance_}),
                      checked(int64_t{stroke} - base - offset + allowance_));
    }
  } else {
    axis_.setLimits(0, stroke);
  }
  travel_ = stroke;
}

// --- Homing ---

std::string MotorSimulation::homedFlagKey() const {
  return "simulation_isHomed_" + std::to_string(index_);
}

void MotorSimulation::storeHomedFlag(const std::string& value) const {
  configuration().storeConfigValue(homedFlagKey(), value);
}

bool MotorSimulation::isHomed() {
  if (isAllMotors()) return allChainMotors([](IMotor& motor) { return motor.isHomed(); });
  const std::string flag = configuration().getConfigValue(homedFlagKey(), "");
  return !flag.empty() && tavlo::Variant(flag).toInteger() != 0;
}

int16_t MotorSimulation::homeDirection() {
  const std::string flag = configuration().getConfigValue(homedFlagKey(), "");
  return flag.empty() ? int16_t{0} : tavlo::Variant(flag).toInteger();
}

void MotorSimulation::invalidateHoming() {
  storeHomedFlag("0");
  assignPhysicalAttributes();
}

bool MotorSimulation::home(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
                           double dvuAcceleration) {
  try {
    Reset(NO_VALUE);
    axis_.setBit(B::Bm, 0);
    axis_.setBit(B::Bp, 0);
    assignPhysicalAttributes();
    logHomingStart(homingOffset, direction, force, dvuSpeed, dvuAcceleration);
    if (!force && isHomed()) {
      logMotorMessage("Motor is already homed.", LogLevel::info);
      return true;
    }
    // As a real motor: a direction other than +1 or -1, or a motor of no known family, is no
    // homing; only a completed homing marks the motor homed.
    Error().validateDirection(direction);
    checkHomingType(motorType());
    runHoming(homingOffset, direction);
    storeHomedFlag(std::to_string(direction));
    logMotorMessage("Motor is now homed.", LogLevel::info);
    return true;
  } catch (const tavlo::AutomationError& e) {
    logHomingFailure(e);
    try {
      storeHomedFlag("0");
    } catch (...) {
    }
    return false;
  }
}

void MotorSimulation::runHoming(int32_t homingOffset, int16_t direction) {
  StopProgram();
  Reset(NO_VALUE);
  // The searches of a real homing, as waits that keep the events flowing.
  for (double seconds : kHomingWaits)
    if (options_.homingTimeScale > 0) libraryUtils().wait(seconds * options_.homingTimeScale);
  const int32_t stroke = strokeCounts();
  const int64_t base = direction == 1 ? lastIndexPosition_ : negativeIndexPosition_;
  axis_.setLimits(checked(-checked(int64_t{homingOffset} + base) - int64_t{allowance_}),
                  checked(int64_t{stroke} - base - homingOffset + allowance_));
  axis_.setPosition(checked(-int64_t{homingOffset}));
}

void MotorSimulation::Calibrate() {
  goToPosition(travel_, 500000, 100);
}

// --- Status bits and replies ---

std::string MotorSimulation::getResponseOf(const std::string& command) {
  // Replies still queued on the simulated chain are dropped, as a real query purges them.
  link().clearBuffer();
  auto bitReply = [&](int16_t bit) { return std::to_string(axis_.bit(bit)); };
  if (command == "RW") return std::to_string(axis_.statusWord());
  if (command == "RBt") return bitReply(B::Bt);
  if (command == "RBr") return bitReply(B::Br);
  if (command == "RBl") return bitReply(B::Bl);
  if (command == "RBi") return bitReply(B::Bi);
  if (command == "RBe") return bitReply(B::Be);
  if (command == "RBh") return bitReply(B::Bh);
  if (command == "RBo") return bitReply(B::Bo);
  if (command == "RBp") return bitReply(B::Bp);
  if (command == "RBm") return bitReply(B::Bm);
  // The queries of the chain repair, answered as a healthy motor answers them: no syntax error,
  // no echo error, and an actuator's travel ends (here its limit switches).
  if (command == "RBs") return bitReply(B::Bs);
  if (command == "RBf") return "0";
  if (command == "RPr") return std::to_string(axis_.positiveLimit());
  if (command == "RPl") return std::to_string(axis_.negativeLimit());
  if (command == "RI") {
    const std::string reply = std::to_string(indexPosition_);
    axis_.setBit(B::Bi, 0);
    return reply;
  }
  return {};
}

bool MotorSimulation::hasFault() {
  if (isAllMotors()) return anyChainMotor([](IMotor& motor) { return motor.hasFault(); });
  const bool left = getIsResponse("RBm", "1");
  const bool right = getIsResponse("RBp", "1");
  const bool positionError = getIsResponse("RBe", "1");
  return left || right || positionError;
}

bool MotorSimulation::isServoOff() {
  if (isAllMotors()) return allChainMotors([](IMotor& motor) { return motor.isServoOff(); });
  return axis_.bit(B::Bo) == 1;
}

void MotorSimulation::stopServo() {
  if (isAllMotors()) {
    forEachChainMotor([](IMotor& motor) { motor.stopServo(); });
    return;
  }
  axis_.setBit(B::Bo, 1);
}

void MotorSimulation::Reset(int16_t flag) {
  // The latched bits; trajectory, servo and the present end switches stay.
  switch (flag) {
    case B::Ba:
    case B::Bd:
    case B::Bl:
    case B::Br:
    case B::Bs:
    case B::Bu:
    case B::Bw:
      axis_.setBit(flag, 0);
      return;
    default:
      for (int16_t bit : {B::Ba, B::Bd, B::Bl, B::Br, B::Bs, B::Bu, B::Bw})
        axis_.setBit(bit, 0);
  }
}

int32_t MotorSimulation::getTuningValue(int16_t which) {
  // The simulated motor has no gains: the query's empty reply is no number.
  if (which < 1 || which > 8)
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  return replyToInt32(getResponseOf("R" + std::string(kGainNames[which])));
}

// --- Inputs and outputs ---

int16_t MotorSimulation::getOutputState(int16_t outputNumber) {
  if (outputNumber < 1 || outputNumber > 10)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return outputs_[static_cast<size_t>(outputNumber)];
}

void MotorSimulation::setOutputState(int16_t outputNumber, int16_t state) {
  if (outputNumber < 1 || outputNumber > 10)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  outputs_[static_cast<size_t>(outputNumber)] = state;
}

int16_t MotorSimulation::getInputState(int16_t inputNumber) {
  // A rule "<motor><Y|N><output>" makes the input follow or invert that output now.
  if (const auto rules = configuration().getSimulationData(tavlo::toInt16(index_))) {
    const std::string rule = rules->simulatedInputs(inputNumber);
    if (!rule.empty()) {
      const int16_t motorNumber = ruleDigit(rule.front());
      const char operation = rule.size() > 1 ? rule[1] : '\0';
      const int16_t outputNumber = ruleDigit(rule.back());
      const int16_t output = chainMotorAt(motorNumber)->getOutputState(outputNumber);
      if (operation == 'Y') {
        setInputState(inputNumber, output);
      } else if (operation == 'N') {
        if (output == 0) setInputState(inputNumber, 1);
        if (output == 1) setInputState(inputNumber, 0);
      }
    }
  }
  if (inputNumber < 1 || inputNumber > 12)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return inputs_[static_cast<size_t>(inputNumber)];
}

void MotorSimulation::setInputState(int16_t inputNumber, int16_t state) {
  if (inputNumber < 1 || inputNumber > 12)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  inputs_[static_cast<size_t>(inputNumber)] = state;
  // The table program of a Tamble actuator: an entry number on inputs 1 to 6 (input 1 the
  // lowest bit), started by input 11.
  if (inputNumber != 11 || state != 1 || !programRunning_ || !isTambleType(motorType())) return;
  int32_t entry = 0;
  for (int16_t i = 1; i <= 6; ++i)
    entry += (int32_t{1} << (i - 1)) * getInputState(i);
  const int16_t k = tavlo::toInt16(entry);
  if (k < 0 || k > 100) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  if (k < 100 && speeds_[static_cast<size_t>(k)] > 0 && accelerations_[static_cast<size_t>(k)] > 0)
    goToPosition(positions_[static_cast<size_t>(k)], speeds_[static_cast<size_t>(k)],
                 accelerations_[static_cast<size_t>(k)]);
}

// --- Programs and tables ---

void MotorSimulation::StartProgram(bool suppressPrintFromMotor) {
  if (isAllMotors()) {
    forEachChainMotor([&](IMotor& motor) { motor.StartProgram(suppressPrintFromMotor); });
    return;
  }
  if (isTambleType(motorType())) programRunning_ = true;
}

void MotorSimulation::StopProgram() {
  if (isAllMotors()) {
    forEachChainMotor([](IMotor& motor) { motor.StopProgram(); });
    return;
  }
  const int16_t type = motorType();
  if (isDrivonType(type))
    link().clearBuffer();
  else if (isTambleType(type))
    programRunning_ = false;
}

MotorSimulation::Table& MotorSimulation::table(std::string_view name) {
  if (name == "al") return positions_;
  if (name == "VEL") return speeds_;
  if (name == "ACC") return accelerations_;
  if (name == "MODE") return modes_;
  throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

int32_t MotorSimulation::tableEntry(std::string_view name, int16_t entry) const {
  if (entry < 0 || entry > 100)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return const_cast<MotorSimulation*>(this)->table(name)[static_cast<size_t>(entry)];
}

void MotorSimulation::download(const std::string& fileName) {
  const int16_t type = motorType();
  if (isDrivonType(type)) {
    link().download(index_, fileName);
    return;
  }
  if (!isTambleType(type)) return;
  // The whole file is read and every line taken before the first entry changes: a file that
  // cannot be read fails with the file error, a bad line with its error, and no entry changes.
  const std::vector<std::string> lines =
      splitLines(decodeText(readFileBytes(fileName, FileKind::Program)));
  struct Assignment {
    Table* table;
    size_t entry;
    int32_t value;
  };
  std::vector<Assignment> assignments;
  const Utils& utils = libraryUtils();
  for (const std::string& line : lines) {
    const std::string trimmed(tavlo::trimBlanks(line));
    // An assignment with a second "=" has no value to take.
    if (tavlo::like(trimmed, "*?*?*=*") && utils.splitTokens(trimmed, "=").size() != 2)
      throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
    const auto tokens = utils.getTokensFromArrayAssignment(trimmed, "*");
    if (!tokens) continue;
    const std::string name = tokens->item(1).toString();
    if (name != "al" && name != "VEL" && name != "ACC" && name != "MODE") continue;
    const int16_t entry = tokens->item(2).toInteger();
    if (entry < 0 || entry > 100)
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    assignments.push_back({&table(name), static_cast<size_t>(entry), tokens->item(3).toLong()});
  }
  for (const Assignment& a : assignments)
    (*a.table)[a.entry] = a.value;
}

void MotorSimulation::forceUpload(const std::string& fileName) {
  std::string text;
  for (size_t i = 0; i < 100; ++i) {
    // The table ends before the first entry with a 0.
    if (positions_[i] == 0 || speeds_[i] == 0 || accelerations_[i] == 0) break;
    const std::string entry = "[" + std::to_string(i) + "]=";
    text += "MODE" + entry + std::to_string(modes_[i]) + "\r\n";
    text += "al" + entry + std::to_string(positions_[i]) + "\r\n";
    text += "VEL" + entry + std::to_string(speeds_[i]) + "\r\n";
    text += "ACC" + entry + std::to_string(accelerations_[i]) + "\r\n";
  }
  // As the library's text writer writes a buffer, followed by one more line end; a file that
  // cannot be written fails the upload.
  writeFileBytes(fileName, text + "\r\n", false);
}

// --- Position ---

int32_t MotorSimulation::position() {
  const int16_t type = motorType();
  if (type & (MotorConstants::TYPE_DV | MotorConstants::TYPE_VD)) return axis_.position();
  if (!(type & MotorConstants::TYPE_OZ)) return 0;
  // An Oskel actuator reports its place within one turn of its output; the counting goes on.
  const double pitch = slide()->pitch();
  if (pitch == 0) throw tavlo::AutomationError(tavlo::ErrorNumber::DivisionByZero);
  const double q = 4000.0 / pitch;
  const int32_t m = tavlo::toInt32(q);
  if (m == 0) throw tavlo::AutomationError(tavlo::ErrorNumber::DivisionByZero);
  const int64_t p = axis_.position();
  if (p >= 0) return static_cast<int32_t>(p % m);
  return tavlo::toInt32(q - static_cast<double>((-p) % m));
}

const tavlo::ClassInfo& MotorSimulation::classInfo() const {
  static const tavlo::ClassInfo info = [] {
    tavlo::ClassInfo own = motorClassInfo("MotorSimulation");
    tavlo::ClassInfo members =
        tavlo::ClassBuilder<MotorSimulation>("MotorSimulation")
            .method("assignPhysicalAttributes", &MotorSimulation::assignPhysicalAttributes)
            .method("simulationTimer_Timer", &MotorSimulation::simulationTimer_Timer)
            .method("setInputState", &MotorSimulation::setInputState, {{"inputNumber"}, {"state"}})
            .let("realTimePosition", &MotorSimulation::setRealTimePosition, {{"value"}})
            .build();
    for (const tavlo::MemberInfo& member : members.members())
      own.add(member);
    return own;
  }();
  return info;
}

}  // namespace korrin
