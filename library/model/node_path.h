// NodePath: an ordered list of points with the attributes of a stored path (key, name, type),
// the link to an appended next path, the time step of coordinated motion, and the derived
// geometry per coordinate system: cumulative length and angle at each point, total length.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/idri_path.h"
#include "library/model/sample_clocks.h"
#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class Node;
class PathPositions;

enum PathConstants : int16_t {
  INDEPENDENT_PATH = 0,  // no geometry: the generation adds no points for it
  LINEAR_PATH = 1,       // straight segments, optionally with arcs at the corners
  ARC_PATH = 2,          // arc or helix from named points
};

class NodePath final : public tavlo::Dispatch {
 public:
  // An empty linear path with the time step 128 (which logs its developer line).
  NodePath();
  ~NodePath() override;
  NodePath(const NodePath&) = delete;
  NodePath& operator=(const NodePath&) = delete;

  static std::shared_ptr<NodePath> create() { return std::make_shared<NodePath>(); }

  // Samples between two points of a coordinated move (servo samples of 245.76 microseconds) and
  // the same in seconds, kept in step.
  int16_t timeDelta() const { return timeDelta_; }
  void setTimeDelta(int16_t value);
  double timeDeltaSeconds() const { return timeDeltaSeconds_; }

  int32_t key() const { return key_; }
  void setKey(int32_t value) { key_ = value; }
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  // A PathConstants value; any value is stored.
  int16_t pathType() const { return pathType_; }
  void setPathType(int16_t value);

  // Setting true drops the samples that the library's path cache holds for this key in the
  // current coordinate system.
  bool dirty() const { return dirty_; }
  void setDirty(bool value);

  // A number, unique in the process, that changes whenever the path may have changed: its
  // points or lengths (dirty set), its type or its next path. The path cache compares it.
  uint64_t revision() const { return revision_; }

  // Total length in the current coordinate system (pitch-ratio scaled counts); 0 (and nothing
  // stored) for another system value.
  double effectiveLength() const;
  void setEffectiveLength(double value);

  // The next path of an appended chain (a reference, not a copy). A link that would close a loop
  // (the path itself, or a chain that leads back to it) is refused with error 11: a loop would
  // keep its paths, and the engine host they hold with its serial port, alive for ever.
  const std::shared_ptr<NodePath>& nextPath() const { return nextPath_; }
  void setNextPath(std::shared_ptr<NodePath> value);

  // The engine host whose path-generation interface the sampling uses, or null.
  const std::shared_ptr<tavlo::Dispatch>& getObject() const { return engineHost_; }
  // Its path-generation interface, or null.
  const std::shared_ptr<dri::IDRIPath>& enginePath() const { return enginePath_; }
  // When a link is given, binds the engine host that the link's getObject member returns and its
  // path-generation interface: a host without that interface is a type mismatch (13), and
  // failures of getObject reach the caller. Then clears the dirty flag.
  void init(const std::shared_ptr<tavlo::Dispatch>& comm);
  // The same for a link reached in C++: binds the engine's path-generation interface of the
  // link's host (none leaves the path unbound); getObject stays none. Clears the dirty flag.
  void bindEnginePath(std::shared_ptr<dri::IDRIPath> enginePath);

  // The point collection itself; points of stored paths are keyed by their key's decimal text.
  // The path generator's list is none after a failed or empty generation, and the path cache's
  // own collection after a cache hit.
  const std::shared_ptr<tavlo::Collection>& nodes() const { return nodes_; }
  // Replaces the point collection (none allowed); lengths are not recomputed.
  void setNodes(std::shared_ptr<tavlo::Collection> nodes) { nodes_ = std::move(nodes); }
  // Number of points (none: 0); size() is the 16-bit form scripts read (overflow 6 beyond
  // 32767).
  int32_t count() const { return nodes_ ? nodes_->count() : 0; }
  int16_t size() const;
  // The point at position 1..count (9 otherwise); type mismatch (13) for an item that is not a
  // point, object variable not set (91) for Nothing.
  std::shared_ptr<Node> nodeAt(int32_t position) const;

  // Appends the point (key empty: without a collection key) and updates the lengths in constant
  // time; with beforeKey too, inserts it before that point and recomputes the whole path. A key
  // already present (457) or an absent beforeKey (5) leaves the path unchanged. Without a point
  // collection: object variable not set (91).
  void addNode(std::shared_ptr<Node> node, std::string_view key = {},
               std::string_view beforeKey = {});
  // Removes the point stored under its key's decimal text (5 when absent), then recomputes.
  void removeNode(const Node& node);
  // Appends the same point objects of another path, one incremental step each.
  void appendNodes(const NodePath& from);

  // Generation on the slides' path generator (the path bound to the engine by init); each
  // replaces this path's points with the samples and returns their clocks. Engine refusals
  // (code 19) and faults of the geometry reach the caller, leaving no points and caching nothing.
  //
  // A stored or script path with its appended chain: the cached samples when the library's path
  // cache holds them for exactly these settings and this chain, else the geometry of the whole
  // chain (rounded corners, arcs and helices, straight joins) sampled along the engine's speed
  // profile and cached. A chain that loops back fails with INVALID_ARGUMENTS (11) before
  // anything is generated; a chain without length gives its Error line and no clocks.
  SampleClocks generatePath(const std::shared_ptr<NodePath>& path, double maxSpeed,
                            double acceleration, bool slowToEnd, double cornerRadius);
  // A straight move over the axes that coordinated motion drives, each in the length unit of
  // axis 1 (counts times the axis's pitch ratio) for the engine and back in counts; the other
  // axes of the samples are 0.
  SampleClocks generateLinePath(const Node& fromNode, const Node& toNode, double maxSpeed,
                                double acceleration, bool slowToEnd);
  // A straight move sampled like a path over the scaled length of axes 1 to 3, all eight axes
  // interpolated.
  SampleClocks generateLinePathHalvek(const Node& fromNode, const Node& toNode, double maxSpeed,
                                      double acceleration, bool slowToEnd);

  // Recomputes cumulative lengths, inner angles and the total length in the current system:
  // all points (true) or only the last one appended (false). Marks the path dirty. Errors are
  // logged, not raised; values written before the fault stay.
  void calculateLength(bool recalculate = true);

  // Bounds of axes 1..3 of the current system, seeded from the first point; an empty path gives
  // 99999999 for the minima and 0 for the maxima.
  int32_t getMinX() const { return bound(1, false); }
  int32_t getMaxX() const { return bound(1, true); }
  int32_t getMinY() const { return bound(2, false); }
  int32_t getMaxY() const { return bound(2, true); }
  int32_t getMinZ() const { return bound(3, false); }
  int32_t getMaxZ() const { return bound(3, true); }

  // The first point whose name equals nodeName exactly, or null.
  std::shared_ptr<Node> getNodeByName(std::string_view nodeName) const;
  // Ends by type: linear, the first and last point; arc, the points "start" and "end" (with
  // adjustForArc, "end" moved from "center" onto the circle through "start"); else null.
  std::shared_ptr<Node> getBeginningNode() const;
  std::shared_ptr<Node> getEndNode(bool adjustForArc = false) const;
  // Linear: 999999999999; arc: scaled distance from "center" to "start"; else 0.
  double getRadius() const;

  // A new path of copies of the points (with name, length and angle), same name and type.
  std::shared_ptr<NodePath> clone() const;
  // Name, point count and every point with the axis 1 and 2 steps, CR LF separated.
  std::string toString() const;
  // "A -> B -> C" along the appended chain.
  std::string toStringAppendedPaths() const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int32_t bound(int16_t axis, bool maximum) const;
  std::shared_ptr<tavlo::Collection>& requireNodes();
  // The engine's path interface with the profile of one generation set up, in the order the
  // engine expects: start clock 0, the time step, start speed 0, acceleration, slow-to-end, end
  // speed 0.
  dri::IDRIPath& profiledEngine(double acceleration, bool slowToEnd);
  // Samples the speed profile along a geometry of positive length into this path's points.
  SampleClocks samplePath(const PathPositions& positions, double length, double maxSpeed,
                          double acceleration, bool slowToEnd);
  void updateLengths(bool recalculate, int16_t system);
  std::shared_ptr<Node> namedNodeOrFail(std::string_view name) const;

  // Script forms.
  void scriptAddNode(std::shared_ptr<Node>& node, std::string& key, std::string& beforeKey);
  void scriptRemoveNode(std::shared_ptr<Node>& node);
  void scriptAppendNodes(std::shared_ptr<NodePath>& from);
  void scriptCalculateLength(bool& recalculate) { calculateLength(recalculate); }
  std::shared_ptr<Node> scriptGetNodeByName(std::string& nodeName) const {
    return getNodeByName(nodeName);
  }
  std::shared_ptr<Node> scriptGetEndNode(bool adjustForArc) const {
    return getEndNode(adjustForArc);
  }
  void scriptInit(std::shared_ptr<tavlo::Dispatch>& comm) { init(comm); }
  tavlo::Variant scriptGeneratePath(std::shared_ptr<NodePath>& tmpNodePath, double& maxSpeed,
                                    double& acceleration, bool& slowToEnd, double& cornerRadius);
  tavlo::Variant scriptGenerateLinePath(std::shared_ptr<Node>& fromNode,
                                        std::shared_ptr<Node>& toNode, double& maxSpeed,
                                        double& acceleration, bool& slowToEnd);
  tavlo::Variant scriptGenerateLinePathHalvek(std::shared_ptr<Node>& fromNode,
                                              std::shared_ptr<Node>& toNode, double& maxSpeed,
                                              double& acceleration, bool& slowToEnd);

  std::shared_ptr<tavlo::Collection> nodes_;
  int32_t key_ = 0;
  std::string name_;
  int16_t pathType_ = LINEAR_PATH;
  bool dirty_ = false;
  uint64_t revision_ = nextRevision();
  std::array<double, 2> effectiveLength_{};  // world, user
  std::shared_ptr<NodePath> nextPath_;
  int16_t timeDelta_ = 0;
  double timeDeltaSeconds_ = 0;
  std::shared_ptr<tavlo::Dispatch> engineHost_;
  std::shared_ptr<dri::IDRIPath> enginePath_;

  static uint64_t nextRevision();
};

// Logs the Error line of a length or angle that could not be computed for a point of the path.
void logLengthFault(std::string_view pathName, const std::exception& fault);

}  // namespace korrin
