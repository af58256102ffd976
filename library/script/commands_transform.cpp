// Commands: the application of the user coordinate system's transformation to the stored points
// and paths. Points are always transformed from their world values, so applying the same
// transformation twice gives the same user values.
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/error.h"
#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/script/command_links.h"
#include "library/script/command_support.h"
#include "library/script/commands.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace korrin {

using namespace commands;

namespace {

// The library's coordinate system with the user system selected.
Coordinates& userSystem() {
  Coordinates& system = coordinates();
  system.setSystem(USER_SYSTEM);
  return system;
}

// The user values of every point of the collection, from their world values.
void transformNodes(const Coordinates& system, const tavlo::Collection* nodes) {
  if (!nodes) return;
  const Error& check = checker();
  for (int32_t n = 1; n <= nodes->count(); ++n) {
    const std::shared_ptr<Node> node = nodes->item(n).toObjectOf<Node>();
    check.validateObject(node);
    system.ApplyTransformationToNode(*node, TRANSFORM_FROM_WORLD_TO_EFFECTIVE);
  }
}

// A path and each path appended to it: points, the reversal of marked axes, the dirty mark
// (which drops its cached samples) and its lengths.
void transformChain(const Coordinates& system, const std::shared_ptr<NodePath>& first) {
  for (NodePath* path = first.get(); path; path = path->nextPath().get()) {
    transformNodes(system, path->nodes().get());
    system.ApplyTransformationToPath(*path);
    path->setDirty(true);
    path->calculateLength(true);
  }
}

}  // namespace

void Commands::ApplyTransformation() {
  userSystem();
  // An error in the middle leaves the datasets before it transformed.
  const std::shared_ptr<tavlo::Collection> all = dataSets().dataSets();
  for (int32_t d = 1; d <= all->count(); ++d)
    ApplyTransformationToDataset(all->item(d).toObjectOf<DataSet>());
  logProgress("Applied transformation to all the position data.");
}

void Commands::ApplyTransformationToDataset(const std::shared_ptr<DataSet>& tmpDataset) {
  checker().validateObject(tmpDataset);
  const Coordinates& system = userSystem();
  // The points of no path; those of the paths follow with their paths.
  transformNodes(system, tmpDataset->nodes().get());
  if (const std::shared_ptr<tavlo::Collection> paths = tmpDataset->paths()) {
    for (int32_t p = 1; p <= paths->count(); ++p)
      ApplyTransformationToPath(
          slides().getPathFromNodePath(paths->item(p).toObjectOf<NodePath>()));
  }
  logProgress("Applied transformation to the dataset ->" + tmpDataset->name());
}

void Commands::ApplyTransformationToPath(const std::shared_ptr<Path>& tmpPath) {
  checker().validateObject(tmpPath);
  transformChain(userSystem(), tmpPath->getNodePath());
  logProgress("Applied transformation to the path ->" + tmpPath->name());
}

void Commands::ApplyTransformationToPoint(const std::shared_ptr<Point>& tmpPoint) {
  checker().validateObject(tmpPoint);
  const Coordinates& system = userSystem();
  // An unbound point's node is made for the call: its result is lost with it.
  system.ApplyTransformationToNode(*tmpPoint->toNode(), TRANSFORM_FROM_WORLD_TO_EFFECTIVE);
}

}  // namespace korrin
