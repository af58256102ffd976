// NodePath: points in order with incremental lengths on append, full recomputation on insertion
// and removal, bounds, named points of arc paths, copies and text forms.
#include "library/model/node_path.h"

#include <atomic>
#include <unordered_set>

#include "library/foundation/error_codes.h"
#include "library/model/coordinate_system.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/path_cache_link.h"
#include "library/model/point_geometry.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

// Keeps an ordered list of points and maintains the cumulative length and interior angle at each
// of them for the current coordinate system. Adding or removing a point leads to calculateLength,
// which marks the path dirty, takes a new revision and drops cached samples before updateLengths
// writes into the points. An append extends the running sum by one segment, while an insertion or
// removal recomputes from the first point. Paths can also be linked into a chain that must not
// loop. A new path sets its sample count through setTimeDelta, so that count and seconds agree
// from the start.
NodePath::NodePath() : nodes_(tavlo::Collection::create()) {
  setTimeDelta(128);
}

NodePath::~NodePath() {
  // A destructor is noexcept by default, so an exception escaping from the text building or the
  // log would terminate the program.
  try {
    if (nodes_ && motion_log::developerEnabled()) {
      motion_log::developer("Terminating korrin.Path ->" + name_ + " with " +
                            std::to_string(nodes_->count()) + " nodes.");
    }
  } catch (...) {
    // A path that ends while the log is gone or failing ends quietly.
  }
}

void NodePath::setTimeDelta(int16_t value) {
  timeDelta_ = value;
  // One sample unit is 24576 / 100000000 s, so the starting value 128 gives 0.03145728 s. Both
  // fields are written together here to stay in step.
  timeDeltaSeconds_ = static_cast<double>(value) * 24576.0 / 100000000.0;
  if (motion_log::developerEnabled()) {
    motion_log::developer("Timedelta for coordinated motion (" + std::to_string(value) +
                          ") samples in seconds = " + tavlo::doubleToText(timeDeltaSeconds_));
  }
}

uint64_t NodePath::nextRevision() {
  // One counter serves all paths, so two paths do not share a revision. Relaxed order is enough
  // because just the uniqueness of the number matters, not the order of other memory writes.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void NodePath::setDirty(bool value) {
  dirty_ = value;
  // Setting the flag counts as a change even if it was already set; clearing it leaves the
  // revision and the cached samples alone.
  if (value) {
    revision_ = nextRevision();
    dropCachedPathSamples(key_);
  }
}

void NodePath::setPathType(int16_t value) {
  pathType_ = value;
  // The type decides how end points and radius are found but not the stored lengths, so a new
  // revision is taken without recomputing.
  revision_ = nextRevision();
}

void NodePath::setNextPath(std::shared_ptr<NodePath> value) {
  std::unordered_set<const NodePath*> seen;
  // Walks the chain that would follow this path and fails if it leads back here: with A linked to
  // B, linking B to A meets B in the second step. The set ends the walk should the chain repeat
  // elsewhere.
  for (const NodePath* p = value.get(); p && seen.insert(p).second; p = p->nextPath_.get()) {
    if (p == this)
      raiseError(ErrorCodes::INVALID_ARGUMENTS,
                 "The chain of paths appended to " + name_ + " loops back on itself.");
  }
  // Assigned after the walk, so a refused link leaves the old successor and revision in place. A
  // null value skips the walk and unlinks.
  nextPath_ = std::move(value);
  revision_ = nextRevision();
}

double NodePath::effectiveLength() const {
  const int16_t system = currentCoordinateSystem();
  // The system value indexes a two-element array, so any other value has to be caught before the
  // access.
  return system == WORLD_SYSTEM || system == USER_SYSTEM ? effectiveLength_[system] : 0.0;
}

void NodePath::setEffectiveLength(double value) {
  const int16_t system = currentCoordinateSystem();
  if (system == WORLD_SYSTEM || system == USER_SYSTEM) effectiveLength_[system] = value;
}

void NodePath::init(const std::shared_ptr<tavlo::Dispatch>& comm) {
  if (comm) {
    std::shared_ptr<tavlo::Dispatch> host = tavlo::getMember(*comm, "getObject").toObject();
    std::shared_ptr<dri::IDRIPath> path = std::dynamic_pointer_cast<dri::IDRIPath>(host);
    // Thrown before either member is assigned, so a host of the wrong type leaves the earlier
    // binding intact. A null host passes and clears both members.
    if (host && !path) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    engineHost_ = std::move(host);
    enginePath_ = std::move(path);
  }
  dirty_ = false;
}

void NodePath::bindEnginePath(std::shared_ptr<dri::IDRIPath> enginePath) {
  // The path is bound without a host object here, so one kept from an earlier init is released.
  engineHost_.reset();
  enginePath_ = std::move(enginePath);
  dirty_ = false;
}

int16_t NodePath::size() const {
  // Narrows the 32-bit count to the 16-bit size that scripts see; the loops in this class use
  // count() instead.
  return tavlo::toInt16(count());
}

// Positions start at 1. The result is not null, so callers dereference it without a test; a
// missing list fails with error 9 and an entry that yields no node with 91.
std::shared_ptr<Node> NodePath::nodeAt(int32_t position) const {
  if (!nodes_) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  auto node = nodes_->itemAs<Node>(position);
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return node;
}

std::shared_ptr<tavlo::Collection>& NodePath::requireNodes() {
  if (!nodes_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return nodes_;
}

void NodePath::addNode(std::shared_ptr<Node> node, std::string_view key,
                       std::string_view beforeKey) {
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  tavlo::Collection& nodes = *requireNodes();
  // The key is tested first, so a beforeKey given without a key has no effect and the point goes
  // to the end.
  if (key.empty()) {
    nodes.add(tavlo::Variant(std::move(node)));
    calculateLength(false);
  } else if (beforeKey.empty()) {
    nodes.add(tavlo::Variant(std::move(node)), std::string(key));
    calculateLength(false);
  } else {
    nodes.add(tavlo::Variant(std::move(node)), std::string(key), std::string(beforeKey));
    // A point placed in the middle shifts the length of those after it, so the append shortcut
    // does not hold.
    calculateLength(true);
  }
}

void NodePath::removeNode(const Node& node) {
  // The entry is found by the decimal text of the node's key, not by object identity: a node with
  // key 12 removes the entry stored under "12".
  requireNodes()->remove(std::string_view(std::to_string(node.key())));
  calculateLength(true);
}

void NodePath::appendNodes(const NodePath& from) {
  // Walk a snapshot of the count, so that appending a path to itself doubles it once.
  const int32_t n = from.count();
  for (int32_t i = 1; i <= n; ++i)
    addNode(from.nodeAt(i));
}

void NodePath::calculateLength(bool recalculate) {
  // Comes before the update, so the revision changes and cached samples go even if the geometry
  // then fails.
  setDirty(true);
  const int16_t system = currentCoordinateSystem();
  try {
    updateLengths(recalculate, system);
  } catch (const std::exception& e) {
    // A fault is logged and not passed on: the point stays added or removed, but lengths and
    // angles may be partly updated.
    logLengthFault(name_, e);
  }
}

void logLengthFault(std::string_view pathName, const std::exception& fault) {
  // The run time's errors carry their own description, which is preferred to the what() text of
  // other exceptions.
  const auto* automation = dynamic_cast<const tavlo::AutomationError*>(&fault);
  motion_log::error("Got error calculating length/angle array for points on the path " +
                    std::string(pathName) + " -> " +
                    (automation ? automation->description() : std::string(fault.what())));
}

void NodePath::updateLengths(bool recalculate, int16_t system) {
  const AxisPitchRatios r = slidesPitchRatios();
  auto distance = [&](const Node& a, const Node& b) {
    return geometry::distanceBetweenNodes(a, b, r.x, r.y, r.z);
  };
  // The interior angle at b between the segments a-b and b-c, by the law of cosines over the
  // cumulative lengths: pi for a straight continuation, 0 for a degenerate segment.
  auto angleBetween = [&](const Node& a, Node& b, const Node& c) {
    // All three cumulative lengths must be written before this runs. With ratios of 1, points
    // (0,0), (3,0), (3,4) have lengths 0, 3, 7, so the sides are 3 and 4, a to c is 5, and the
    // angle at b is pi / 2.
    const double l1 = b.lengthToNode(system) - a.lengthToNode(system);
    const double l2 = c.lengthToNode(system) - b.lengthToNode(system);
    b.setAngleAtNode(geometry::interiorAngle(l1, l2, distance(a, c)), system);
  };
  // Writes through the current-system field as it goes, so a fault leaves the partial sum.
  auto addLength = [&](double d) {
    const double total = effectiveLength_[system] + d;
    effectiveLength_[system] = total;
    return total;
  };
  const bool knownSystem = system == WORLD_SYSTEM || system == USER_SYSTEM;
  // The lambdas above index a two-element array by system, so they must not run for another value.
  if (!knownSystem) return;

  const int32_t n = count();
  if (recalculate) {
    effectiveLength_[system] = 0.0;
    std::shared_ptr<Node> previous, a, b;
    for (int32_t i = 1; i <= n; ++i) {
      std::shared_ptr<Node> c = nodeAt(i);
      // The first point has no predecessor and takes the sum as just reset, which is 0.
      const double total = previous ? addLength(distance(*previous, *c)) : effectiveLength_[system];
      c->setLengthToNode(total, system);
      previous = c;
      // Starts at 0 and is replaced one step later, when the next point gives this one a second
      // segment; the first and last points therefore keep 0.
      c->setAngleAtNode(0.0, system);
      if (a && b) angleBetween(*a, *b, *c);
      // a and b slide along as the two points before c. The moves empty c, which is why previous
      // took its copy earlier.
      a = std::move(b);
      b = std::move(c);
    }
    return;
  }

  if (n == 0) return;
  std::shared_ptr<Node> last = nodeAt(n);
  // A single point is measured against itself, so the segment it adds has no length.
  std::shared_ptr<Node> previous = n == 1 ? last : nodeAt(n - 1);
  // Relies on the stored sum already covering the earlier points in this system; when that does
  // not hold, a full recomputation is needed.
  last->setLengthToNode(addLength(distance(*previous, *last)), system);
  if (n > 2) {
    // The former last point now has a segment on both sides, so its angle is set here. With two
    // points neither is a corner, and both get 0.
    angleBetween(*nodeAt(n - 2), *previous, *last);
    last->setAngleAtNode(0.0, system);
  } else {
    last->setAngleAtNode(0.0, system);
    previous->setAngleAtNode(0.0, system);
  }
}

int32_t NodePath::bound(int16_t axis, bool maximum) const {
  const int32_t n = count();
  // An empty path gives a minimum above its maximum, so callers should check the count before
  // using the bounds as an extent.
  if (n == 0) return maximum ? 0 : 99999999;
  const int16_t system = currentCoordinateSystem();
  // Starting from the first point rather than from 0 keeps the maximum right when all values are
  // negative.
  int32_t result = nodeAt(1)->currentAxis(axis, system);
  for (int32_t i = 2; i <= n; ++i) {
    const int32_t v = nodeAt(i)->currentAxis(axis, system);
    if (maximum ? v > result : v < result) result = v;
  }
  return result;
}

std::shared_ptr<Node> NodePath::getNodeByName(std::string_view nodeName) const {
  const int32_t n = count();
  for (int32_t i = 1; i <= n; ++i) {
    auto node = nodeAt(i);
    // The first exact match in path order wins, so a later point with the same name is not
    // reached.
    if (node->name() == nodeName) return node;
  }
  return nullptr;
}

std::shared_ptr<Node> NodePath::namedNodeOrFail(std::string_view name) const {
  auto node = getNodeByName(name);
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return node;
}

std::shared_ptr<Node> NodePath::getBeginningNode() const {
  // A linear path finds its ends by position and an arc path by name, so the order of points in an
  // arc does not matter here.
  if (pathType_ == LINEAR_PATH) return count() == 0 ? nullptr : nodeAt(1);
  if (pathType_ == ARC_PATH) return getNodeByName("start");
  return nullptr;
}

std::shared_ptr<Node> NodePath::getEndNode(bool adjustForArc) const {
  if (pathType_ == LINEAR_PATH) return count() == 0 ? nullptr : nodeAt(count());
  if (pathType_ != ARC_PATH) return nullptr;
  if (!adjustForArc) return getNodeByName("end");
  // The adjusted end is worked out from the centre, the end point and the centre-to-start radius.
  // A missing name fails here with error 91, whereas the unadjusted call gives null.
  const double radius = getRadius();
  return geometry::getNodeOnPath(*namedNodeOrFail("center"), *namedNodeOrFail("end"), radius);
}

double NodePath::getRadius() const {
  // A straight path answers with a fixed, very large number and reads no points; a type that is
  // neither linear nor arc gives 0.
  if (pathType_ == LINEAR_PATH) return 999999999999.0;
  if (pathType_ != ARC_PATH) return 0.0;
  const AxisPitchRatios r = slidesPitchRatios();
  return geometry::distanceBetweenNodes(*namedNodeOrFail("center"), *namedNodeOrFail("start"), r.x,
                                        r.y, r.z);
}

std::shared_ptr<NodePath> NodePath::clone() const {
  // Points are cloned and added without keys, so lengths are built afresh for the current system
  // and the copy's list cannot be searched by key. The next path, time delta and engine binding
  // are not carried over.
  auto copy = create();
  const int32_t n = count();
  for (int32_t i = 1; i <= n; ++i)
    copy->addNode(nodeAt(i)->clone(false));
  copy->setPathType(pathType_);
  copy->setName(name_);
  return copy;
}

std::string NodePath::toString() const {
  if (!nodes_) return "Empty Path";
  const int16_t system = currentCoordinateSystem();
  const int32_t n = count();
  std::string text = name_ + "[nodes=" + std::to_string(n) + "]\r\n";
  std::shared_ptr<Node> previous;
  for (int32_t i = 1; i <= n; ++i) {
    auto node = nodeAt(i);
    text += node->toString() + "\r\n";
    if (previous) {
      // Differences begin with the second point and cover axes 1 and 2 of the current system:
      // going from 100 to 250 on axis 1 prints diff1=150.
      text += "diff1=" +
              std::to_string(checkedDifference(node->currentAxis(1, system),
                                               previous->currentAxis(1, system))) +
              "\r\n";
      text += "diff2=" +
              std::to_string(checkedDifference(node->currentAxis(2, system),
                                               previous->currentAxis(2, system))) +
              "\r\n";
    }
    previous = std::move(node);
  }
  return text;
}

std::string NodePath::toStringAppendedPaths() const {
  std::string text = name_;
  // Chains cannot loop (setNextPath refuses the link); the walk still ends at the first path
  // seen twice.
  std::unordered_set<const NodePath*> seen{this};
  // This path is already in the set, so the walk would also stop on coming back to it. A chain of
  // three reads like "A -> B -> C".
  for (const NodePath* p = nextPath_.get(); p && seen.insert(p).second; p = p->nextPath_.get())
    text += " -> " + p->name_;
  return text;
}

void NodePath::scriptAddNode(std::shared_ptr<Node>& node, std::string& key,
                             std::string& beforeKey) {
  // The pointer is copied, not moved, so the script's variable still holds its node afterwards.
  addNode(node, key, beforeKey);
}

void NodePath::scriptRemoveNode(std::shared_ptr<Node>& node) {
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  removeNode(*node);
}

void NodePath::scriptAppendNodes(std::shared_ptr<NodePath>& from) {
  // A null source is ignored without an error, unlike a null node in the add and remove forms.
  if (from) appendNodes(*from);
}

const tavlo::ClassInfo& NodePath::classInfo() const {
  using tavlo::optionalParam;
  // The defaults matter to scripts: calculateLength without an argument recomputes the whole path,
  // and getEndNode returns the stored end point of an arc unadjusted.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<NodePath>("NodePath")
          .property("TIMEDELTA", &NodePath::timeDelta, &NodePath::setTimeDelta)
          .get("TIMEDELTASECONDS", &NodePath::timeDeltaSeconds)
          .property("key", &NodePath::key, &NodePath::setKey)
          .let("name", &NodePath::setName)
          .get("name", &NodePath::name)
          .property("pathType", &NodePath::pathType, &NodePath::setPathType)
          .let("dirty", &NodePath::setDirty)
          .get("dirty", &NodePath::dirty)
          .let("effectiveLength", &NodePath::setEffectiveLength)
          .get("effectiveLength", &NodePath::effectiveLength)
          .get("nextPath", &NodePath::nextPath)
          .set("nextPath", &NodePath::setNextPath)
          .method("getObject", &NodePath::getObject)
          .method("init", &NodePath::scriptInit, {{"comm"}})
          .method("appendNodes", &NodePath::scriptAppendNodes, {{"fromNodePath"}})
          .method("getMinX", &NodePath::getMinX)
          .method("getMaxX", &NodePath::getMaxX)
          .method("getMinY", &NodePath::getMinY)
          .method("getMaxY", &NodePath::getMaxY)
          .method("getMinZ", &NodePath::getMinZ)
          .method("getMaxZ", &NodePath::getMaxZ)
          .method("getNodeByName", &NodePath::scriptGetNodeByName, {{"nodeName"}})
          .method(
              "generatePath", &NodePath::scriptGeneratePath,
              {{"tmpNodePath"}, {"maxSpeed"}, {"acceleration"}, {"slowToEnd"}, {"cornerRadius"}})
          .method("getBeginningNode", &NodePath::getBeginningNode)
          .method("getEndNode", &NodePath::scriptGetEndNode, {optionalParam("adjustForArc", false)})
          .method("getRadius", &NodePath::getRadius)
          .method("generateLinePath", &NodePath::scriptGenerateLinePath,
                  {{"fromNode"}, {"toNode"}, {"maxSpeed"}, {"acceleration"}, {"slowToEnd"}})
          .method("generateLinePathHalvek", &NodePath::scriptGenerateLinePathHalvek,
                  {{"fromNode"}, {"toNode"}, {"maxSpeed"}, {"acceleration"}, {"slowToEnd"}})
          .get("size", &NodePath::size)
          .get("nodes", &NodePath::nodes)
          .method("addNode", &NodePath::scriptAddNode,
                  {{"tmpNode"}, optionalParam("key", ""), optionalParam("beforeKey", "")})
          .method("removeNode", &NodePath::scriptRemoveNode, {{"tmpNode"}})
          .method("calculateLength", &NodePath::scriptCalculateLength,
                  {optionalParam("recalculate", true)})
          .method("clone", &NodePath::clone)
          .method("toString", &NodePath::toString)
          .method("toStringAppendedPaths", &NodePath::toStringAppendedPaths)
          .build();
  return info;
}

}  // namespace korrin
