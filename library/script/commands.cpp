// Commands: the object, its member table, logging, single-motor moves, paths and points, servo,
// diagnostics and the reset after a run. The waits and switches are in commands_switches.cpp.
#include "library/script/commands.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/error.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_status.h"
#include "library/script/command_links.h"
#include "library/script/command_support.h"
#include "library/script/mail_exchanges.h"
#include "library/script/script_binding.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace korrin {

using namespace commands;

namespace {

// Turns script calls into orders for the motors and slides. A move passes through the checker,
// then through a unit conversion, and is sent last, so a bad argument or an overflow throws before
// anything moves. Single-motor moves use whole motor units of that motor's own slide, while lines
// and paths use unrounded values based on motor 1. Program starts and stops do not run anything
// here: they set or clear the shared stop flag and raise an event. Reset undoes what a run leaves
// behind, including path chains made by AppendPaths.
constexpr int16_t kDvu = 1;
constexpr int16_t kPathUnit = 4;

// A value of the display unit in motor units, rounded to a 32-bit whole number (halves to even;
// beyond the range, overflow 6).
struct MotorUnits {
  int16_t unit;
  double pitch;
  int16_t motorType;

  // Copies the settings once, so the values of one move are converted with the same unit and
  // pitch. The index must have been checked before, because it selects the slide.
  static MotorUnits ofMotor(int16_t motorIndex) {
    const Configuration& config = configuration();
    const std::shared_ptr<SlideData> slide = config.slideOfMotor(motorIndex);
    return {config.unit(), slide->pitch(), slide->motorType()};
  }
  int32_t acceleration(double value) const {
    return tavlo::toInt32(
        libraryMeasurement().getAcceleration(unit, kDvu, value, pitch, motorType));
  }
  int32_t speed(double value) const {
    return tavlo::toInt32(libraryMeasurement().getVelocity(unit, kDvu, value, pitch, motorType));
  }
  // Rounding happens after the conversion: a result of 1000.5 is sent as 1000 and one of 1001.5 as
  // 1002.
  int32_t position(double value) const {
    return tavlo::toInt32(libraryMeasurement().getPosition(unit, kDvu, value, pitch, motorType));
  }
};

// The checks and conversions of a single-motor move; the motor to send it to.
struct MoveStart {
  // Shared ownership keeps the motor object alive until the move has been sent.
  std::shared_ptr<IMotor> motor;
  MotorUnits units;
};

// Fixes the order for the three single-motor moves: log line, index, speed, acceleration, then the
// units. Index 0 is refused, since the conversion needs the slide of one particular motor. The
// member name serves only the log line, which is written even when a check then throws.
MoveStart startMove(std::string_view member, int16_t motorIndex, double speed,
                    double acceleration) {
  logProgress("Executing " + std::string(member) + " command for motor " +
              std::to_string(motorIndex));
  const Error& check = checker();
  std::shared_ptr<IMotor> motor = checkedMotor(motorIndex, false);
  check.validateSpeed(speed);
  check.validateAcceleration(acceleration);
  return {std::move(motor), MotorUnits::ofMotor(motorIndex)};
}

}  // namespace

// The qualified korrin::MotorStatus is needed because inside Commands the plain name means the
// method. The status object is made once here and reused by every MotorStatus call.
Commands::Commands()
    : status_(std::make_shared<korrin::MotorStatus>()), mail_(std::make_unique<MailExchanges>()) {
  logDeveloper("Commands initialized");
}

// The members are destroyed after this body, so the line is logged before mail_ joins any exchange
// threads still running.
Commands::~Commands() {
  logDeveloper("Commands terminated");
}

// The level is checked first, so a message with a bad level raises an error and is not logged.
void Commands::LogMessage(const std::string& message, int16_t level) {
  checker().validateLogLevels(level);
  logMessage(message, LogSource::All, "Unknown", level);
}

// Each call rebinds and returns the same object. A script that keeps the result for motor 1 and
// then asks for motor 2 holds two references that both show motor 2.
std::shared_ptr<MotorStatus> Commands::MotorStatus(int16_t motorIndex) {
  checker().validateAxis(motorIndex, false);
  status_->setMotor(motorIndex);
  return status_;
}

// Speed and acceleration reach homeMotor as given, without the conversions of the move commands.
// The closing line is logged only after success, because a false result throws error 1 first.
void Commands::Calibrate(int16_t motorIndex, int16_t direction, bool force, double speed,
                         double acceleration) {
  logProgress("Homing motors...");
  const Error& check = checker();
  check.validateAxis(motorIndex, true);
  check.validateDirection(direction);
  // Exactly -1 skips the check, so the marker for the default reaches homeMotor unchanged; a value
  // such as -2 still goes to the checker.
  if (speed != -1) check.validateSpeed(speed);
  if (acceleration != -1) check.validateAcceleration(acceleration);
  const std::shared_ptr<Calibration> calibration = libraryCalibration();
  if (!calibration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  if (!calibration->homeMotor(motorIndex, direction, force, speed, acceleration))
    raiseCommandError(1, "Calibration failed for motorIndex = " + std::to_string(motorIndex));
  logProgress("Homing motors done.");
}

void Commands::StopMotion(int16_t motorIndex, bool decelerate) {
  logProgress("Executing StopMotion command for motor " + std::to_string(motorIndex));
  checker().validateAxis(motorIndex, true);
  // Index 0 goes through the slides instead of the motor that addresses all motors, because
  // stopMotors also marks the slides' motion as stopped, which an order to the motor would bypass.
  if (motorIndex == 0) {
    slides().stopMotors(decelerate);
  } else {
    checkedMotor(motorIndex, false)->StopMotion(decelerate);
  }
  logProgress("StopMotion command done.");
}

void Commands::DoRelativeMove(int16_t motorIndex, double relativeMoveDistance, double speed,
                              double acceleration) {
  const MoveStart move = startMove("DoRelativeMove", motorIndex, speed, acceleration);
  // All three conversions finish before the motor gets its order, so an overflow in any of them
  // leaves the motor as it was.
  const int32_t accelerationUnits = move.units.acceleration(acceleration);
  const int32_t speedUnits = move.units.speed(speed);
  const int32_t distance = move.units.position(relativeMoveDistance);
  move.motor->goToRelativePosition(distance, speedUnits, accelerationUnits);
  logProgress("DoRelativeMove command done.");
}

void Commands::DoPositionMove(int16_t motorIndex, double absolutePosition, double speed,
                              double acceleration) {
  // Follows the same path as DoRelativeMove and differs in the final call, which takes the
  // converted value as a target instead of a distance.
  const MoveStart move = startMove("DoPositionMove", motorIndex, speed, acceleration);
  const int32_t accelerationUnits = move.units.acceleration(acceleration);
  const int32_t speedUnits = move.units.speed(speed);
  const int32_t position = move.units.position(absolutePosition);
  move.motor->goToPosition(position, speedUnits, accelerationUnits);
  logProgress("DoPositionMove command done.");
}

void Commands::DoVelocityMove(int16_t motorIndex, int16_t direction, double speed,
                              double acceleration) {
  const MoveStart move = startMove("DoVelocityMove", motorIndex, speed, acceleration);
  // Direction is checked after the index, speed and acceleration, so with several bad arguments
  // the error of one of those is reported first.
  checker().validateDirection(direction);
  const int32_t accelerationUnits = move.units.acceleration(acceleration);
  const int32_t speedUnits = move.units.speed(speed);
  // A 32-bit product: beyond the range the command fails and nothing is sent.
  int32_t velocity = 0;
  // Direction is a factor that gives the speed its sign: -1 with 5000 speed units sends -5000. The
  // builtin reports an overflow as true, where a plain signed multiplication would be undefined
  // behaviour.
  if (__builtin_mul_overflow(static_cast<int32_t>(direction), speedUnits, &velocity))
    throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
  move.motor->goWithVelocity(velocity, accelerationUnits);
  logProgress("DoVelocityMove command done.");
}

namespace {

// Path speeds and accelerations (and corner radii) in the path unit, with motor 1's slide for
// every axis; unrounded.
struct PathUnits {
  int16_t unit;
  double pitch;
  int16_t motorType;

  // A coordinated run has one speed along the whole line or path, so one slide's pitch and type
  // must stand for all axes.
  static PathUnits ofMotorOne() {
    const Configuration& config = configuration();
    return {config.unit(), config.MOTOR_X_PITCH(), config.MOTOR_X_TYPE()};
  }
  // The result stays a double; unlike in MotorUnits, no rounding and no 32-bit overflow check take
  // place here.
  double speed(double value) const {
    return libraryMeasurement().getVelocity(unit, kPathUnit, value, pitch, motorType);
  }
  double acceleration(double value) const {
    return libraryMeasurement().getAcceleration(unit, kPathUnit, value, pitch, motorType);
  }
  // A corner radius is a distance, so it uses the position conversion.
  double length(double value) const {
    return libraryMeasurement().getPosition(unit, kPathUnit, value, pitch, motorType);
  }
};

}  // namespace

void Commands::DoLine(const std::shared_ptr<Point>& toPoint, double speed, double acceleration) {
  const Error& check = checker();
  // Must come before the log line, which dereferences the point for its name.
  check.validateObject(toPoint);
  check.validateSpeed(speed);
  check.validateAcceleration(acceleration);
  logProgress("Executing DoLine command to point " + toPoint->name());
  // Only speed and acceleration are converted here; the target goes to the slides as the node the
  // point supplies.
  const PathUnits units = PathUnits::ofMotorOne();
  const double pathAcceleration = units.acceleration(acceleration);
  const double pathSpeed = units.speed(speed);
  slides().drawLine(toPoint->toNode(), nullptr, pathSpeed, pathAcceleration, true);
  logProgress("DoLine command done.");
}

void Commands::DoPath(const std::shared_ptr<Path>& path, double speed, double acceleration,
                      double cornerRadius) {
  const Error& check = checker();
  check.validateObject(path);
  check.validateSpeed(speed);
  check.validateAcceleration(acceleration);
  // The radius is checked in the display unit, as the script gave it, before its conversion to the
  // path unit.
  check.validateCornerRadius(cornerRadius);
  logProgress("Executing DoPath command for path " + path->name());
  const PathUnits units = PathUnits::ofMotorOne();
  const double radius = units.length(cornerRadius);
  const double pathAcceleration = units.acceleration(acceleration);
  const double pathSpeed = units.speed(speed);
  slides().drawPath(path->getNodePath(), pathSpeed, pathAcceleration, true, radius, 0);
  logProgress("DoPath command done.");
}

std::shared_ptr<Path> Commands::AppendPaths(const std::shared_ptr<Path>& first,
                                            const std::shared_ptr<Path>& second) {
  // Only the first path is checked: a null second path is a valid argument and is passed on as a
  // null node path, which dissolves the chain.
  checker().validateObject(first);
  const std::shared_ptr<NodePath> joined =
      dataSets().AppendPaths(first->getNodePath(), second ? second->getNodePath() : nullptr);
  if (!joined) raiseCommandError(2, "Duplicate path error for -> " + second->name());
  return slides().getPathFromNodePath(joined);
}

std::shared_ptr<Point> Commands::BeginningPathPoint(const std::shared_ptr<Path>& path) {
  checker().validateObject(path);
  // The point is made by the slides, so this fails with error 91 when none are running, although
  // no motor is involved.
  return slides().getPointFromNode(path->getNodePath()->getBeginningNode());
}

std::shared_ptr<Point> Commands::CurrentPoint() {
  std::shared_ptr<Point> point = Point::create();
  point->setName("CURRENT_POINT");
  LinearSlides& chain = slides();
  // A point has three axes, so further motors are left out: five motors give 3, two give 2, and
  // then axis 3 keeps the value the new point started with.
  const int32_t count = std::min<int32_t>(chain.motors()->count(), 3);
  // Without motors the configuration is not asked for, so its absence cannot raise an error.
  if (count > 0) {
    const Configuration& config = configuration();
    const int16_t unit = config.unit();
    for (int16_t n = 1; n <= count; ++n) {
      const auto motor = std::dynamic_pointer_cast<IMotor>(chain.motors()->item(n).toObject());
      const double counts = motor->position();
      const std::shared_ptr<SlideData> slide = config.slideOfMotor(n);
      // The reverse of MotorUnits::position: the motor unit is now the source and the display unit
      // the target, with each axis using its own slide.
      point->setAxisValue(n, libraryMeasurement().getPosition(kDvu, unit, counts, slide->pitch(),
                                                              slide->motorType()));
    }
  }
  return point;
}

void Commands::Reset() {
  // Every step is tried even after one fails: a failure while clearing the status bits must not
  // leave the motors moving and their programs running after a program has ended.
  bool failed = false;
  // Each call isolates one step: an exception ends that step's remaining work, is noted in the
  // flag, and the next step still runs. Without running slides, for example, the last four steps
  // all fail but give one warning.
  auto step = [&](auto&& work) {
    try {
      work();
    } catch (const std::exception&) {
      failed = true;
    }
  };
  step([] { coordinates().init(); });
  // Unlinks every path of every dataset, so chains built by AppendPaths do not carry over into the
  // next run. The collections count from 1. The whole loop is one step, so a failure midway leaves
  // the later paths linked.
  step([] {
    const std::shared_ptr<tavlo::Collection> all = dataSets().dataSets();
    for (int32_t d = 1; d <= all->count(); ++d) {
      const std::shared_ptr<DataSet> dataSet = all->item(d).toObjectOf<DataSet>();
      const std::shared_ptr<tavlo::Collection> paths = dataSet->paths();
      for (int32_t p = 1; p <= paths->count(); ++p)
        paths->item(p).toObjectOf<NodePath>()->setNextPath(nullptr);
    }
  });
  step([] { slides().removeAllCache(); });
  step([] { checkedMotor(0, true)->Reset(NO_VALUE); });
  // Passes true to stop with deceleration. This is a step apart from the status reset before it,
  // so the motors get their stop even if that reset failed.
  step([] { slides().stopMotors(true); });
  step([] { checkedMotor(0, true)->StopProgram(); });
  if (failed) logWarning("Can't perform the reset.");
  // Logged after success and failure alike, so the last progress line of a run is empty.
  logProgress("");
}

void Commands::SetServoOff(int16_t motorIndex, bool autoBrake) {
  // Index 0 is allowed here and switches off the servos of all motors through the motor that
  // addresses them.
  const std::shared_ptr<IMotor> motor = checkedMotor(motorIndex, true);
  const std::string name = motor->name();
  logProgress("Setting servo off for " + name + ".");
  // The servo is stopped before the brake order; if this call throws, the brake setting stays as
  // it was.
  motor->stopServo();
  if (autoBrake) {
    logProgress("Setting brake on for " + name + ".");
    motor->brakeOnlyWhenServoInactive();
  } else {
    logProgress("Setting brake off for " + name + ".");
    motor->brakeRelease();
  }
}

bool Commands::RunDiagnostics() {
  logProgress("RunDiagnostics command started.");
  // The result is kept so that the closing line can be logged before returning. That line appears
  // for false as well as true, but not when the run throws.
  const bool working = slides().RunDiagnostics();
  logProgress("RunDiagnostics command done.");
  return working;
}

namespace {

// A program file's name as a script gives it, with "\\" taken as a folder separator.
std::string programFileName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The name is appended to the programs folder: with a folder "base", the name "jobs\cut" becomes
// "base/jobs/cut".
std::string programFullPath(const std::string& programName) {
  return libraryFolders().programs + "/" + programFileName(programName);
}

}  // namespace

void Commands::StartProgram(const std::string& programName) {
  // Throws before the flag is touched, so a failed start does not cancel a pending general stop.
  checker().validateProgram(programFileName(programName));
  // Cleared before the event, which runs its handlers synchronously; otherwise a stop request left
  // from earlier could be taken by the new program.
  if (LibraryFlags* flags = libraryFlags()) flags->programStop = false;
  advancedCommandsEvent.raise("TAVLO_PROGRAM_START", programFullPath(programName));
}

void Commands::StopProgram(const std::string& programName) {
  // A named stop leaves the shared flag alone, because the flag carries no name and whichever wait
  // reads it first would take it.
  if (!programName.empty()) {
    advancedCommandsEvent.raise("TAVLO_PROGRAM_STOP", programFullPath(programName));
    return;
  }
  // Set before the event, so handlers already see the request. It stays set until takeStopRequest
  // or StartProgram clears it; without flags the event is still raised.
  if (LibraryFlags* flags = libraryFlags()) flags->programStop = true;
  advancedCommandsEvent.raise("TAVLO_PROGRAM_STOP", "");
}

const tavlo::ClassInfo& Commands::classInfo() const {
  // Built on the first call and then shared by all objects. The strings are the names scripts use,
  // so renaming one breaks existing scripts, and a new member needs an entry in this table to be
  // offered to them.
  static const tavlo::ClassInfo info =
      ScriptClassBinder<Commands>("Commands")
          .method("LogMessage", &Commands::LogMessage)
          .method("MotorStatus", &Commands::MotorStatus)
          .method("WaitForStop", &Commands::WaitForStop)
          .method("StopMotion", &Commands::StopMotion)
          .method("DoRelativeMove", &Commands::DoRelativeMove)
          .method("DoPositionMove", &Commands::DoPositionMove)
          .method("DoVelocityMove", &Commands::DoVelocityMove)
          .method("DoLine", &Commands::DoLine)
          .method("DoPath", &Commands::DoPath)
          .method("AppendPaths", &Commands::AppendPaths)
          .method("BeginningPathPoint", &Commands::BeginningPathPoint)
          .method("CurrentPoint", &Commands::CurrentPoint)
          .method("Calibrate", &Commands::Calibrate)
          .method("Reset", &Commands::Reset)
          .method("WaitForSwitch", &Commands::WaitForSwitch)
          .method("SetSwitch", &Commands::SetSwitch)
          .method("CheckSwitch", &Commands::CheckSwitch)
          .method("SetServoOff", &Commands::SetServoOff)
          .method("RunDiagnostics", &Commands::RunDiagnostics)
          .method("SaveValue", &Commands::SaveValue)
          .method("GetValue", &Commands::GetValue)
          .method("RemoveValue", &Commands::RemoveValue)
          .method("StartTimer", &Commands::StartTimer)
          .method("ElapsedTimer", &Commands::ElapsedTimer)
          .method("ShiftAxis", &Commands::ShiftAxis)
          .method("RotateAxis", &Commands::RotateAxis)
          .method("RotateAxisAroundPoint", &Commands::RotateAxisAroundPoint)
          .method("ScaleAxis", &Commands::ScaleAxis)
          .method("ReversePath", &Commands::ReversePath)
          .method("ReflectAxis", &Commands::ReflectAxis)
          .method("ApplyTransformation", &Commands::ApplyTransformation)
          .method("ApplyTransformationToDataset", &Commands::ApplyTransformationToDataset)
          .method("ApplyTransformationToPath", &Commands::ApplyTransformationToPath)
          .method("ApplyTransformationToPoint", &Commands::ApplyTransformationToPoint)
          .method("CurrentCoordinateSystem", &Commands::CurrentCoordinateSystem)
          .method("MinOfPath", &Commands::MinOfPath)
          .method("MaxOfPath", &Commands::MaxOfPath)
          .method("StartProgram", &Commands::StartProgram)
          .method("StopProgram", &Commands::StopProgram)
          .method("SendMail", &Commands::SendMail)
          .creatable()
          .build();
  return info;
}

}  // namespace korrin
