// LinearSlides: pitch ratios, default names, flags, the motors of the chain, the database
// bootstrap and the script objects it hands out; its member table.
#include "library/motion/linear_slides.h"

#include "library/foundation/library_links.h"
#include "library/foundation/no_value.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_cache.h"
#include "library/model/path_cache_link.h"
#include "library/motion/idiagnostics.h"
#include "library/motion/imotion.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "library/settings/database.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

// Keeps the per-axis ratios, derives default names and the Tamble count from the motors now in the
// chain, and passes the pause and simulation switches to the library-wide flags. Names and counts
// are worked out on every call, so the same index can give another answer after the chain changes.
// The flags live outside the object, and without them the setters do nothing and the getter reads
// false. Database work and script wrappers are handed to other classes, and the member table at
// the end makes the methods callable by name. The repair sequence is made here with a reference to
// these slides, after the members have their initial values.
LinearSlides::LinearSlides(const Parts& parts) : parts_(parts) {
  logMessage(LogLevel::DEVELOPER, "Initializing korrin.LinearSlides");
  if (parts_.diagnostics) diagnostics_ = parts_.diagnostics(*this);
}

// The body runs before the members are destroyed, so the link and the motors still exist while the
// connection is closed.
LinearSlides::~LinearSlides() {
  Class_Terminate();
}

void LinearSlides::setPitchRatios(double xPitch, double yPitch, double zPitch) {
  // The test comes before the loop, so a refused call leaves the earlier ratios untouched. Only
  // xPitch is a divisor; a zero yPitch or zPitch is accepted and gives the ratio 0.
  if (xPitch == 0) throw tavlo::AutomationError(tavlo::ErrorNumber::DivisionByZero);
  const double pitches[] = {xPitch, yPitch, zPitch};
  for (int16_t axis = 1; axis <= 3; ++axis) {
    // Pitches of 10, 5 and 20 give the ratios 1, 0.5 and 2. The array is indexed by axis number,
    // so slot 0 is not written, while the local pitches start at 0.
    pitchRatio_[axis] = pitches[axis - 1] / xPitch;
    if (doLogMessage(LogLevel::DEVELOPER))
      logMessage(LogLevel::DEVELOPER, "PitchRatio for " + getMotorDefaultName(axis) + " is " +
                                          tavlo::doubleToText(pitchRatio_[axis]));
  }
}

double LinearSlides::getPitchRatio(int16_t motorIndex) const {
  // The index is used directly on an array of nine slots, so both ends are tested: the type is
  // signed and a negative index would read before the array.
  if (motorIndex < 0 || motorIndex > 8)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return pitchRatio_[motorIndex];
}

std::string LinearSlides::getMotorDefaultName(int32_t Index) const {
  const int32_t n = motors_->count();
  // The motor count chooses the naming scheme, and the index is then tested against 3, not against
  // the count. Index 2 is "MotorY" with 3 motors but "Motor2" with 4 or with none, and with 2
  // motors index 3 still gives "MotorZ". An index outside 0 to 3 gives the empty text in the short
  // scheme.
  if (n >= 1 && n <= 3) {
    static const char* const kNames[] = {"MotorAll", "MotorX", "MotorY", "MotorZ"};
    return Index >= 0 && Index <= 3 ? kNames[Index] : "";
  }
  return "Motor" + std::to_string(Index);
}

std::string LinearSlides::getAxisDefaultName(int32_t Index) const {
  const int32_t n = motors_->count();
  // The same switch by motor count as for the motor names, but index 0 has no axis here: it gives
  // the empty text with 1 to 3 motors and "X0" otherwise.
  if (n >= 1 && n <= 3) {
    static const char* const kNames[] = {"", "X", "Y", "Z"};
    return Index >= 1 && Index <= 3 ? kNames[Index] : "";
  }
  return "X" + std::to_string(Index);
}

void LinearSlides::PauseMotion(bool tmpIsPaused) {
  LibraryFlags* flags = libraryFlags();
  // Asking for the state already in force returns before the log line, so repeated calls do not
  // fill the log.
  if (!flags || flags->pause == tmpIsPaused) return;
  // Nothing is sent to the motors here. A run notices the change when it next reads the flag, in
  // waitWhilePaused or between the samples of Motion::stream.
  flags->pause = tmpIsPaused;
  logMessage(LogLevel::WARNING, tmpIsPaused ? "Pausing..." : "Resuming...");
}

void LinearSlides::setIsSimulation(bool value) {
  if (LibraryFlags* flags = libraryFlags()) flags->simulation = value;
}

bool LinearSlides::getIsSimulation() const {
  const LibraryFlags* flags = libraryFlags();
  return flags && flags->simulation;
}

void LinearSlides::setIsSimulationMute(bool value) {
  if (LibraryFlags* flags = libraryFlags()) flags->simulationMute = value;
}

int16_t LinearSlides::getTBPresent() const {
  int16_t count = 0;
  for (int32_t i = 1; i <= motors_->count(); ++i) {
    // One matching bit of the mask is enough to count the motor. The position in the chain is not
    // looked at; tambleMotorsAtEnd checks the order.
    if (motors_->itemAs<IMotor>(i)->motorType() & MotorConstants::TYPE_TB) ++count;
  }
  return count;
}

void LinearSlides::removeAllCache() {
  // NO_VALUE in place of a single key asks for all entries to go. The local pointer keeps the
  // cache alive during the call, and without a cache there is nothing to do.
  if (const std::shared_ptr<PathCache> cache = libraryPathCache()) cache->removeCache(NO_VALUE);
}

void LinearSlides::databaseRelatedInit(const std::string& databaseFile,
                                       ExternalIOChoice externalIO) {
  logMessage(LogLevel::info, "Loading " + databaseFile + " database.");
  // Only the bootstrap gets the trimmed name; the log lines show the name as it was passed. An
  // exception from here skips the success line below.
  bootstrapLibraryDatabase(std::string(tavlo::trimBlanks(databaseFile)), externalIO);
  logMessage(LogLevel::info, "Database " + databaseFile + " loaded successfully.");
}

std::string LinearSlides::preInitializeConfigGet(const std::string& db, const std::string& key) {
  // The object lives for this call only and must be given its file by init before a key can be
  // read. It is separate from the database that the bootstrap sets up.
  Database database;
  database.init(db);
  return database.preInitializeConfigGet(key);
}

void LinearSlides::preInitializeConfigSet(const std::string& db, const std::string& key,
                                          const std::string& value) {
  Database database;
  database.init(db);
  database.preInitializeConfigSet(key, value);
}

std::shared_ptr<Point> LinearSlides::getPointFromNode(const std::shared_ptr<Node>& tmpNode) const {
  // Each call makes a fresh wrapper, so two calls for one node give two distinct points that refer
  // to the same node.
  auto point = Point::create();
  point->setNode(tmpNode);
  return point;
}

std::shared_ptr<Path> LinearSlides::getPathFromNodePath(
    const std::shared_ptr<NodePath>& tmpNodePath) const {
  auto path = Path::create();
  path->setNodePath(tmpNodePath);
  return path;
}

const tavlo::ClassInfo& LinearSlides::classInfo() const {
  // The table is built on the first call and then shared by all instances. The default values in
  // it serve callers by name; C++ callers of drawPath and drawLine must pass every argument. The
  // cast picks the one-argument databaseRelatedInit, since the name alone is ambiguous, so a call
  // by name cannot choose the external I/O. A renamed method must be changed in its callKind entry
  // too, because that refers to it by text.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<LinearSlides>("LinearSlides")
          .method("setPitchRatios", &LinearSlides::setPitchRatios,
                  {{"xPitch"}, {"yPitch"}, {"zPitch"}})
          .method("getPitchRatio", &LinearSlides::getPitchRatio, {{"motorIndex"}})
          .method("openConnection", &LinearSlides::openConnection, {{"baudRate"}, {"portName"}})
          .method("getMotorDefaultName", &LinearSlides::getMotorDefaultName, {{"Index"}})
          .method("getAxisDefaultName", &LinearSlides::getAxisDefaultName, {{"Index"}})
          .method("RunDiagnostics", &LinearSlides::RunDiagnostics)
          .method("stopMotors", &LinearSlides::stopMotors, {{"decelerate"}})
          .method("PauseMotion", &LinearSlides::PauseMotion, {{"tmpIsPaused"}})
          .method("setCoordinatedMotionBaudRate", &LinearSlides::setCoordinatedMotionBaudRate,
                  {{"newBaudRate"}})
          .method("getCoordinatedMotionBaudRate", &LinearSlides::getCoordinatedMotionBaudRate)
          .method("setIsSimulation", &LinearSlides::setIsSimulation, {{"value"}})
          .method("getIsSimulation", &LinearSlides::getIsSimulation)
          .method("setIsSimulationMute", &LinearSlides::setIsSimulationMute, {{"value"}})
          .method("getCurrentPoint", &LinearSlides::getCurrentPoint)
          .method("drawPath", &LinearSlides::drawPath,
                  {{"tmpNodePath"},
                   tavlo::optionalParam("maxSpeed", tavlo::Variant(5.0)),
                   tavlo::optionalParam("acceleration", tavlo::Variant(0.01)),
                   tavlo::optionalParam("slowToEnd", tavlo::Variant(true)),
                   tavlo::optionalParam("cornerRadius", tavlo::Variant(0.0)),
                   tavlo::optionalParam("eventTriggerPercentage", tavlo::Variant(0.0))})
          .method("drawLine", &LinearSlides::drawLine,
                  {{"toNode"},
                   tavlo::optionalParam("fromNode", tavlo::Variant::nothing()),
                   tavlo::optionalParam("maxSpeed", tavlo::Variant(5.0)),
                   tavlo::optionalParam("acceleration", tavlo::Variant(0.01)),
                   tavlo::optionalParam("slowToEnd", tavlo::Variant(true))})
          .method("getCommunication", &LinearSlides::getCommunication)
          .method("getMotion", &LinearSlides::getMotion)
          .method("getPath", &LinearSlides::getPath)
          .method("removeAllCache", &LinearSlides::removeAllCache)
          .method("closeConnection", &LinearSlides::closeConnection,
                  {tavlo::optionalParam("newBaudRate", tavlo::Variant(int32_t{NO_VALUE}))})
          .get("motors", &LinearSlides::motors)
          .get("AllMotors", &LinearSlides::AllMotors)
          .method("getTBPresent", &LinearSlides::getTBPresent)
          .get("currentBaudRate", &LinearSlides::currentBaudRate)
          .method("databaseRelatedInit",
                  static_cast<void (LinearSlides::*)(const std::string&)>(
                      &LinearSlides::databaseRelatedInit),
                  {{"databaseFile"}})
          .method("preInitializeConfigGet", &LinearSlides::preInitializeConfigGet,
                  {{"db"}, {"key"}})
          .method("preInitializeConfigSet", &LinearSlides::preInitializeConfigSet,
                  {{"db"}, {"key"}, {"value"}})
          .method("getPointFromNode", &LinearSlides::getPointFromNode, {{"tmpNode"}})
          .method("getPathFromNodePath", &LinearSlides::getPathFromNodePath, {{"tmpNodePath"}})
          .method("Class_Terminate", &LinearSlides::Class_Terminate)
          // The runs and the repair sequence block for their whole length: called for a
          // program, they pass the gate of long operations.
          .callKind("drawPath", tavlo::CallKind::LongOperation)
          .callKind("drawLine", tavlo::CallKind::LongOperation)
          .callKind("RunDiagnostics", tavlo::CallKind::LongOperation)
          .build();
  return info;
}

}  // namespace korrin
