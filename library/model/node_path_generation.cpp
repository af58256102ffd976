// NodePath's generation members, run on the slides' path generator: a path and its appended
// chain through the path cache, the chain's geometry and the engine's speed profile; straight
// lines between two points. Each replaces the generator's points with the samples.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/foundation/error_codes.h"
#include "library/model/coordinate_system.h"
#include "library/model/geometry_points.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_cache.h"
#include "library/model/path_cache_link.h"
#include "library/model/path_geometry.h"
#include "library/model/path_positions.h"
#include "library/model/point_geometry.h"
#include "library/model/run_time_math.h"
#include "library/model/slides_link.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// The paths of a chain in order, the path itself first. A link that closes a loop is refused
// where it is made (NodePath::setNextPath); a chain that came back to one of its paths would
// still be refused here before anything is generated.
std::vector<const NodePath*> chainOf(const NodePath& first) {
  std::vector<const NodePath*> chain{&first};
  std::unordered_set<const NodePath*> seen{&first};
  for (const NodePath* p = first.nextPath().get(); p; p = p->nextPath().get()) {
    if (!seen.insert(p).second) {
      raiseError(ErrorCodes::INVALID_ARGUMENTS,
                 "The chain of paths appended to " + first.name() + " loops back on itself.");
    }
    chain.push_back(p);
  }
  return chain;
}

[[noreturn]] void objectNotSet() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
}

}  // namespace

dri::IDRIPath& NodePath::profiledEngine(double acceleration, bool slowToEnd) {
  if (!enginePath_) objectNotSet();
  dri::IDRIPath& engine = *enginePath_;
  engine.setStartClock(0);
  engine.setTimeDelta(timeDelta_);
  engine.setStartSpeed(0);
  engine.setAcceleration(acceleration);
  engine.setSlowToEndSpeed(slowToEnd);
  engine.setEndSpeed(0);
  return engine;
}

SampleClocks NodePath::generatePath(const std::shared_ptr<NodePath>& path, double maxSpeed,
                                    double acceleration, bool slowToEnd, double cornerRadius) {
  nodes_.reset();
  if (!path) objectNotSet();
  const std::vector<const NodePath*> chain = chainOf(*path);
  PathCache::Origin origin{timeDelta_, slidesPitchRatios(), {}};
  origin.chain.reserve(chain.size());
  for (const NodePath* member : chain)
    origin.chain.push_back(member->revision());

  const std::shared_ptr<PathCache> cache = libraryPathCache();
  if (cache) {
    if (auto cached =
            cache->getCache(path->key(), maxSpeed, acceleration, slowToEnd, cornerRadius, origin)) {
      nodes_ = std::move(cached);
      return cache->timeArray(timeDelta_);
    }
  }

  // One geometry over the whole chain: its lengths run on from path to path, so the end of one
  // joins the start of the next in a straight segment.
  std::optional<PathPositions> positions;
  double length = 0;
  // Kept to the end, as its points are (its last developer line follows the sampling's).
  std::shared_ptr<NodePath> geometry;
  const int16_t system = currentCoordinateSystem();
  if (!motion_log::developerEnabled() && (system == WORLD_SYSTEM || system == USER_SYSTEM)) {
    // As plain points, the way a run takes.
    GeometryPoints points(system, origin.ratios);
    bool anyGeometry = false;
    for (const NodePath* member : chain) {
      if (member->pathType() == LINEAR_PATH)
        appendConnectedGeometry(points, *member, maxSpeed, cornerRadius);
      else if (member->pathType() == ARC_PATH)
        appendArcGeometry(points, *member);
      else
        continue;
      anyGeometry = true;
    }
    if (anyGeometry) {
      length = points.totalLength();
      positions.emplace(std::move(points));
    }
  } else {
    // As paths, whose listings the developer lines show. The first path's geometry starts it as
    // it stands (its lengths already run from its first point); it is unkeyed so that appending
    // to it drops nothing from the cache.
    for (const NodePath* member : chain) {
      std::shared_ptr<NodePath> part;
      if (member->pathType() == LINEAR_PATH)
        part = generateConnectedPath(*member, maxSpeed, cornerRadius);
      else if (member->pathType() == ARC_PATH)
        part = generateArcPath(*member);
      if (!part) continue;
      if (!geometry) {
        geometry = std::move(part);
        geometry->setKey(0);
      } else {
        geometry->appendNodes(*part);
      }
    }
    if (geometry) {
      length = geometry->effectiveLength();
      positions.emplace(*geometry);
    }
  }
  if (!positions || !(length > 0)) {
    motion_log::error("Invalid data for path generation");
    return {};
  }

  SampleClocks clocks = samplePath(*positions, length, maxSpeed, acceleration, slowToEnd);
  if (cache) {
    cache->addCache(path->key(), maxSpeed, acceleration, slowToEnd, cornerRadius, nodes_,
                    std::move(origin));
  }
  path->setDirty(false);
  return clocks;
}

SampleClocks NodePath::samplePath(const PathPositions& positions, double length, double maxSpeed,
                                  double acceleration, bool slowToEnd) {
  dri::IDRIPath& engine = profiledEngine(acceleration, slowToEnd);
  if (motion_log::developerEnabled()) {
    motion_log::developer("generateConnectedPathHalvek : pathLength = " +
                          tavlo::doubleToText(length));
    motion_log::developer("generateConnectedPathHalvek : maxSpeed = " +
                          tavlo::doubleToText(maxSpeed));
  }
  const dri::DataPairs table = engine.createPath(maxSpeed, length);

  // Sampled distances need not grow (whole-step profiles may step back): each is looked up from
  // the last in either direction.
  auto samples = tavlo::Collection::create();
  std::vector<int32_t> clocks(static_cast<size_t>(table.pointCount()));
  const int32_t clockRow = table.rows();
  for (int32_t j = 1; j <= table.pointCount(); ++j) {
    std::shared_ptr<Node> sample;
    for (int32_t i = 1; i < clockRow; ++i)
      sample = positions.pointAt(table(i, j));
    clocks[static_cast<size_t>(j - 1)] = tavlo::toInt32(table(clockRow, j));
    samples->add(tavlo::Variant(std::move(sample)));
  }
  nodes_ = std::move(samples);
  if (motion_log::developerEnabled())
    motion_log::developer("GenerateConnectedPathFromLines = " + toString() + "\r\n");
  return SampleClocks(1, std::move(clocks));
}

SampleClocks NodePath::generateLinePath(const Node& fromNode, const Node& toNode, double maxSpeed,
                                        double acceleration, bool slowToEnd) {
  nodes_.reset();
  dri::IDRIPath& engine = profiledEngine(acceleration, slowToEnd);
  const int16_t system = currentCoordinateSystem();
  // Only the axes that the drivers stream, each in the length unit of axis 1, so that the line
  // is timed like a path; more than six are the engine's to refuse.
  const int32_t axes = coordinatedAxisCount();
  std::vector<double> ratios;
  std::vector<double> end;
  for (int16_t a = 1; a <= axes; ++a) {
    const double ratio = slidesPitchRatio(a);
    ratios.push_back(ratio);
    engine.setStartPoint(a, fromNode.currentAxis(a, system) * ratio);
    end.push_back(toNode.currentAxis(a, system) * ratio);
  }
  const dri::DataPairs table = engine.createLinePath(maxSpeed, end);

  auto samples = tavlo::Collection::create();
  std::vector<int32_t> clocks(static_cast<size_t>(table.pointCount()));
  const int32_t clockRow = table.rows();
  for (int32_t j = 1; j <= table.pointCount(); ++j) {
    auto sample = Node::create();
    for (int16_t i = 1; i < clockRow; ++i) {
      sample->setCurrentAxis(
          i, tavlo::toInt32(checkedDivide(table(i, j), ratios[static_cast<size_t>(i - 1)])),
          system);
    }
    clocks[static_cast<size_t>(j - 1)] = tavlo::toInt32(table(clockRow, j));
    samples->add(tavlo::Variant(std::move(sample)));
  }
  nodes_ = std::move(samples);
  return SampleClocks(1, std::move(clocks));
}

SampleClocks NodePath::generateLinePathHalvek(const Node& fromNode, const Node& toNode,
                                              double maxSpeed, double acceleration,
                                              bool slowToEnd) {
  nodes_.reset();
  dri::IDRIPath& engine = profiledEngine(acceleration, slowToEnd);
  const AxisPitchRatios ratios = slidesPitchRatios();
  const double length =
      geometry::distanceBetweenNodes(fromNode, toNode, ratios.x, ratios.y, ratios.z);
  const dri::DataPairs table = engine.createPath(maxSpeed, length);

  auto samples = tavlo::Collection::create();
  std::vector<int32_t> clocks(static_cast<size_t>(table.pointCount()));
  const int32_t clockRow = table.rows();
  for (int32_t j = 1; j <= table.pointCount(); ++j) {
    std::shared_ptr<Node> sample;
    for (int32_t i = 1; i < clockRow; ++i)
      sample = geometry::getNodeOnPath(fromNode, toNode, table(i, j), ratios);
    clocks[static_cast<size_t>(j - 1)] = tavlo::toInt32(table(clockRow, j));
    samples->add(tavlo::Variant(std::move(sample)));
  }
  nodes_ = std::move(samples);
  return SampleClocks(1, std::move(clocks));
}

tavlo::Variant NodePath::scriptGeneratePath(std::shared_ptr<NodePath>& tmpNodePath,
                                            double& maxSpeed, double& acceleration, bool& slowToEnd,
                                            double& cornerRadius) {
  return generatePath(tmpNodePath, maxSpeed, acceleration, slowToEnd, cornerRadius).toArray();
}

tavlo::Variant NodePath::scriptGenerateLinePath(std::shared_ptr<Node>& fromNode,
                                                std::shared_ptr<Node>& toNode, double& maxSpeed,
                                                double& acceleration, bool& slowToEnd) {
  if (!fromNode || !toNode) objectNotSet();
  return generateLinePath(*fromNode, *toNode, maxSpeed, acceleration, slowToEnd).toArray();
}

tavlo::Variant NodePath::scriptGenerateLinePathHalvek(std::shared_ptr<Node>& fromNode,
                                                      std::shared_ptr<Node>& toNode,
                                                      double& maxSpeed, double& acceleration,
                                                      bool& slowToEnd) {
  if (!fromNode || !toNode) objectNotSet();
  return generateLinePathHalvek(*fromNode, *toNode, maxSpeed, acceleration, slowToEnd).toArray();
}

}  // namespace korrin
