// Calibration: homing with the motor records' offsets, the homed state and the servo gains.
#include "library/motorlink/calibration.h"

#include <optional>
#include <string>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/motorlink/chain_motors.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "library/motorlink/servo_gains.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// The speed and acceleration that stand for "the default".
constexpr double kDefaultMarker = -1.0;

// Throws when there is no chain, so callers can use the result without a check of their own.
// homeMotor turns that error into a logged failure; the other callers pass it on.
std::shared_ptr<tavlo::Collection> motorList() {
  std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return motors;
}

// The reference does not keep the configuration alive, because the shared pointer it comes from
// ends with this call. Use it at once and do not store it.
Configuration& configuration() {
  const std::shared_ptr<Configuration> loaded = loadedConfiguration();
  if (!loaded) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *loaded;
}

// The motor record at the same position.
std::shared_ptr<MotorData> recordAt(int32_t position) {
  std::shared_ptr<MotorData> record = configuration().motorsData()->itemAs<MotorData>(position);
  if (!record) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return record;
}

// Gives a reference to the array rather than a copy, so the Variant passed in must live as long as
// the result is used.
const tavlo::VariantArray& gainArray(const tavlo::Variant& values) {
  if (!values.isArray()) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return values.array();
}

// Gains 1 to 8 of a one-dimensional array that holds them all; none for any other array, which
// the motor's own check refuses.
std::optional<ServoGains> eightGains(const tavlo::VariantArray& values) {
  const auto& bounds = values.bounds();
  // The bounds only have to cover 1 to 8. Arrays running 0 to 8 or 1 to 8 pass, and an element 0
  // is ignored; one running 1 to 7 gives none.
  if (bounds.size() != 1 || bounds[0].lower > MotorConstants::KP ||
      bounds[0].upper() < MotorConstants::KG)
    return std::nullopt;
  ServoGains gains{};
  for (int32_t which = MotorConstants::KP; which <= MotorConstants::KG; ++which) {
    const int32_t at[] = {which};
    // Gain numbers start at 1 and ServoGains at 0, so gain 8 goes to element 7.
    gains[static_cast<size_t>(which - 1)] = values.at(at).toLong();
  }
  return gains;
}

}  // namespace

Calibration::Calibration() {
  logMessage(LogLevel::DEVELOPER, "Calibration initialized");
}

Calibration::~Calibration() {
  // An exception that leaves a destructor ends the program, so a failing log is swallowed here.
  try {
    logMessage(LogLevel::DEVELOPER, "Calibration terminated");
  } catch (...) {
  }
}

bool Calibration::homeOne(int16_t motorIndex, int16_t direction, bool force, double speed,
                          double acceleration) {
  const std::shared_ptr<IMotor> motor = chainMotorAt(motorIndex);
  const std::shared_ptr<MotorData> record = recordAt(motorIndex);
  // Always asked, also when forced.
  const bool homed = motor->isHomed();
  if (!force && homed) {
    logMessage(LogLevel::info, "Motor " + motor->name() + " is already homed.");
    return true;
  }
  const std::shared_ptr<SlideData> slide = record->slideData();
  if (!slide) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const double pitch = slide->pitch();
  const int16_t type = slide->motorType();
  const Measurement& measurement = libraryMeasurement();
  // The record's offset for the direction, in millimetres, as whole counts.
  int32_t offset = 0;
  // Any other direction, such as 0, leaves the offset at 0 and reads neither of the record's
  // offsets.
  if (direction == -1 || direction == 1) {
    const double millimetres =
        direction == -1 ? record->negativeHomingOffset() : record->positiveHomingOffset();
    offset =
        tavlo::toInt32(measurement.getPosition(Units::mm, Units::dvu, millimetres, pitch, type));
  }
  const int16_t unit = configuration().unit();
  // Only exactly -1 means the default; -2 or -0.5 is converted like any other speed. The defaults
  // are already in native units and must bypass the conversion, which would scale them a second
  // time.
  const double nativeSpeed = speed == kDefaultMarker
                                 ? MotorConstants::DEFAULT_JOG_SPEED
                                 : measurement.getVelocity(unit, Units::dvu, speed, pitch, type);
  const double nativeAcceleration =
      acceleration == kDefaultMarker
          ? MotorConstants::DEFAULT_JOG_ACCELERATION
          : measurement.getAcceleration(unit, Units::dvu, acceleration, pitch, type);
  return motor->home(offset, direction, force, nativeSpeed, nativeAcceleration);
}

bool Calibration::homeMotor(int16_t motorIndex, int16_t direction, bool force, double speed,
                            double acceleration) {
  bool result = false;
  try {
    if (motorIndex != 0) {
      result = homeOne(motorIndex, direction, force, speed, acceleration);
    } else {
      // Starts as true and is only ever lowered, so homing all motors of an empty chain succeeds.
      result = true;
      const int32_t count = motorList()->count();
      for (int32_t i = 1; i <= count; ++i) {
        // Taken anew for each motor, so that a stop counts only against the homing during which it
        // came.
        const uint64_t stopsBefore = stopRequestsHonoured();
        // Kept in its own variable so that the motor is homed whatever came before. Written as
        // result && homeOne(...), the first failure would skip all later motors.
        const bool homed = homeOne(static_cast<int16_t>(i), direction, force, speed, acceleration);
        result = result && homed;
        // The operator's Stop ended this homing: no further motor starts.
        if (!homed && stopRequestsHonoured() != stopsBefore) break;
      }
    }
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error while homing all motors -> " + e.description());
    // result can still be true here from motors homed before the error, so it has to be cleared.
    result = false;
  }
  // Also after a failure: motors homed before it are shown as homed.
  statusChanged.raise();
  return result;
}

void Calibration::invalidateHoming(int16_t motorIndex) {
  const std::shared_ptr<tavlo::Collection> motors = motorList();
  // An index beyond the chain is passed over silently, but the event is still raised. Without any
  // chain motorList() throws first and no event follows.
  if (motorIndex <= motors->count()) chainMotorAt(motorIndex)->invalidateHoming();
  statusChanged.raise();
}

bool Calibration::isHomed(int16_t motorIndex) {
  if (motorIndex != 0) return chainMotorAt(motorIndex)->isHomed();
  // For 0 the answer comes from the motor object that stands for all, not from a loop over the
  // single motors.
  const std::shared_ptr<IMotor> all = allMotorsMotor();
  if (!all) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return all->isHomed();
}

int32_t Calibration::getTuningValue(int16_t motorIndex, int16_t which) {
  return recordAt(motorIndex)->tuningValue(which);
}

void Calibration::setTuningValue(int16_t motorIndex, int16_t which, int32_t value) {
  // Changes only the record; the motor gets the value through one of the downloads to the motors.
  recordAt(motorIndex)->setTuningValue(which, value);
}

void Calibration::downloadTuningValuesToDatabase(int16_t motorIndex, const tavlo::Variant& values) {
  const tavlo::VariantArray& array = gainArray(values);
  if (array.dimensions() != 1)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  const std::shared_ptr<MotorData> record = recordAt(motorIndex);
  // The whole array is checked before the first gain is set, so no later save stores half a
  // set: every element must exist, fit a gain index of the record and be a 32-bit number.
  std::vector<int32_t> gains;
  // Counts from 1, so an element 0 is ignored. An upper bound of 3 replaces the first three gains
  // and leaves the others as they are; an upper bound of 9 throws before any gain is set.
  for (int32_t which = 1; which <= array.bounds()[0].upper(); ++which) {
    if (which > MotorConstants::KG)
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    const int32_t at[] = {which};
    gains.push_back(array.at(at).toLong());
  }
  for (size_t i = 0; i < gains.size(); ++i)
    setTuningValue(motorIndex, static_cast<int16_t>(i + 1), gains[i]);
  configuration().saveData(false);
}

void Calibration::downloadTuningValuesToMotors(int16_t motorIndex, const tavlo::Variant& values) {
  const std::shared_ptr<IMotor> motor = chainMotorAt(motorIndex);
  const tavlo::VariantArray& array = gainArray(values);
  if (const std::optional<ServoGains> gains = eightGains(array)) {
    // Gains never stored (all 0, as in a fresh settings file) are no gains: the motor keeps its
    // own rather than being given a servo loop that does not hold.
    if (servoGainsNeverSet(*gains)) {
      // Leaves without an error, so that downloadTuningValuesToAllMotors goes on to the next
      // motor.
      logMessage(LogLevel::DEVELOPER,
                 "Motor " + motor->name() + " keeps its own servo gains: none are stored for it.");
      return;
    }
    // A gain outside its range is never sent, nor are the others of its set.
    if (const std::optional<int16_t> which = firstServoGainOutOfRange(*gains)) {
      // The gain number counts from 1. The ranges and the gains start at 0 and need one less,
      // while kGainNames is indexed by the number itself: gain 8 uses range 7 and name 8.
      const ServoGainRange& range = kServoGainRanges[static_cast<size_t>(*which - 1)];
      const std::string text =
          "The servo gain " + std::string(kGainNames[static_cast<size_t>(*which)]) + " = " +
          std::to_string((*gains)[static_cast<size_t>(*which - 1)]) + " for motor " +
          motor->name() + " is outside its range " + std::to_string(range.lowest) + " to " +
          std::to_string(range.highest) + ": no servo gains were sent to the motor.";
      logMessage(LogLevel::WARNING, text);
      raiseError(ErrorCodes::INVALID_ARGUMENTS, text);
    }
  }
  motor->updateTuningValues(array);
}

void Calibration::downloadTuningValuesToAllMotors() {
  const int32_t count = motorList()->count();
  // An error from one motor, such as a gain out of range, ends the loop: the motors before it have
  // their gains, the ones after it get none.
  for (int32_t i = 1; i <= count; ++i)
    downloadTuningValuesToMotors(static_cast<int16_t>(i),
                                 tavlo::getMember(*recordAt(i), "allTuningValues"));
}

const tavlo::ClassInfo& Calibration::classInfo() const {
  using C = Calibration;
  // Built once, at the first call, and then shared by all objects. The strings are the names by
  // which scripts reach the methods, so renaming a C++ method must leave them unchanged.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<C>("Calibration")
          .method("homeMotor", &C::homeMotor,
                  {{"motorIndex"}, {"direction"}, {"force"}, {"speed"}, {"acceleration"}})
          .method("invalidateHoming", &C::invalidateHoming, {{"motorIndex"}})
          .method("getTuningValue", &C::getTuningValue, {{"motorIndex"}, {"which"}})
          .method("setTuningValue", &C::setTuningValue, {{"motorIndex"}, {"which"}, {"value"}})
          .method("downloadTuningValuesToDatabase", &C::downloadTuningValuesToDatabase,
                  {{"motorIndex"}, {"values"}})
          .method("downloadTuningValuesToMotors", &C::downloadTuningValuesToMotors,
                  {{"motorIndex"}, {"values"}})
          .method("downloadTuningValuesToAllMotors", &C::downloadTuningValuesToAllMotors)
          .method("isHomed", &C::isHomed, {{"motorIndex"}})
          .build();
  return info;
}

}  // namespace korrin
