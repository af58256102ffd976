// Commands: the set-up of the user coordinate system, the choice of the current system and the
// extent of a path along an axis.
#include "library/foundation/error.h"
#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/node_path.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/script/command_links.h"
#include "library/script/command_support.h"
#include "library/script/commands.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace korrin {

using namespace commands;

namespace {

// The smallest or largest value of axis 1 to 3 over the path's points, in the display unit with
// that axis's motor's slide; 0 for axes 4 to 8.
double pathBound(const std::shared_ptr<Path>& path, int16_t axis, bool largest) {
  const Error& check = checker();
  check.validateObject(path);
  check.validateAxis(axis, false);
  if (axis > 3) return 0;
  const NodePath& nodes = *path->getNodePath();
  int32_t counts = 0;
  switch (axis) {
    case 1:
      counts = largest ? nodes.getMaxX() : nodes.getMinX();
      break;
    case 2:
      counts = largest ? nodes.getMaxY() : nodes.getMinY();
      break;
    default:
      counts = largest ? nodes.getMaxZ() : nodes.getMinZ();
      break;
  }
  const Configuration& config = configuration();
  const std::shared_ptr<SlideData> slide = config.slideOfMotor(axis);
  return libraryMeasurement().getPosition(1, config.unit(), counts, slide->pitch(),
                                          slide->motorType());
}

constexpr double kDegreesToRadians = 3.14159265358979 / 180;

// A shift of the display unit in counts with the slide of motor 1, 2 or 3.
double shiftCounts(int16_t motor, double shift) {
  const Configuration& config = configuration();
  const std::shared_ptr<SlideData> slide = config.slideOfMotor(motor);
  return libraryMeasurement().getPosition(config.unit(), 1, shift, slide->pitch(),
                                          slide->motorType());
}

// A call with neutral arguments, not chained, goes back to the world system and the identity;
// any other selects the user system before its set-up.
bool backToWorld(bool neutral) {
  Coordinates& system = coordinates();
  if (neutral) {
    system.init();
    return true;
  }
  system.setSystem(USER_SYSTEM);
  return false;
}

}  // namespace

void Commands::ShiftAxis(double xShift, double yShift, double zShift, bool isChained) {
  if (backToWorld(xShift == 0 && yShift == 0 && zShift == 0 && !isChained)) return;
  const double tx = shiftCounts(1, xShift);
  const double ty = shiftCounts(2, yShift);
  const double tz = shiftCounts(3, zShift);
  coordinates().setupTranslation(tx, ty, tz, isChained);
}

void Commands::RotateAxis(double angle, int16_t aroundAxis, bool isChained) {
  if (backToWorld(angle == 0 && !isChained)) return;
  coordinates().setupRotate(angle * kDegreesToRadians, aroundAxis, isChained);
}

void Commands::RotateAxisAroundPoint(const std::shared_ptr<Point>& aroundPoint, double angle,
                                     int16_t aroundAxis, bool isChained) {
  if (backToWorld(!aroundPoint && angle == 0 && !isChained)) return;
  // No point to turn about: the user system stays selected and the call fails.
  if (!aroundPoint) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const double x = aroundPoint->x();
  const double y = aroundPoint->y();
  const double z = aroundPoint->z();
  ShiftAxis(-x, -y, -z, isChained);
  coordinates().setupRotate(angle * kDegreesToRadians, aroundAxis, true);
  ShiftAxis(x, y, z, true);
}

void Commands::ScaleAxis(double xScale, double yScale, double zScale, bool isChained) {
  if (backToWorld(xScale == 1 && yScale == 1 && zScale == 1 && !isChained)) return;
  coordinates().setupScale(xScale, yScale, zScale, isChained);
}

void Commands::ReversePath(bool xReverse, bool yReverse, bool zReverse) {
  if (backToWorld(!xReverse && !yReverse && !zReverse)) return;
  coordinates().setupReverse(xReverse, tavlo::Variant(yReverse), zReverse);
}

void Commands::ReflectAxis(bool xReflection, bool yReflection, bool zReflection, bool isChained) {
  ScaleAxis(xReflection ? -1 : 1, yReflection ? -1 : 1, zReflection ? -1 : 1, isChained);
}

bool Commands::CurrentCoordinateSystem(const std::string& systemName) {
  checker().validateCoordinateSystem(systemName);
  coordinates().setSystem(tavlo::equalsNoCase(systemName, "WORLD") ? WORLD_SYSTEM : USER_SYSTEM);
  return true;
}

double Commands::MinOfPath(const std::shared_ptr<Path>& path, int16_t axis) {
  return pathBound(path, axis, false);
}

double Commands::MaxOfPath(const std::shared_ptr<Path>& path, int16_t axis) {
  return pathBound(path, axis, true);
}

}  // namespace korrin
