// Commands: the choice of the current coordinate system and the extent of a path along an axis.
#include "library/foundation/error.h"
#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/node_path.h"
#include "library/motion/path.h"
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

Coordinates& coordinates() {
  const std::shared_ptr<Coordinates> shared = libraryCoordinates();
  if (!shared) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *shared;
}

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

}  // namespace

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
