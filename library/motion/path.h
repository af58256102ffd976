// Path: the path type of multi-motor scripts. It wraps one NodePath, a new unstored one or a
// stored path of a dataset, and builds linear and arc paths from script points by their role.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class NodePath;
class Point;

class Path final : public tavlo::Dispatch {
 public:
  // Wraps a new, empty linear path of its own (key 0, not stored).
  Path();
  static std::shared_ptr<Path> create() { return std::make_shared<Path>(); }

  // Appends the point's node (toNode) by the path's type. Linear: whichPoint must be "end"
  // (letter case ignored). Arc: one of "start", "end", "center", "direction" (letter case
  // ignored); the point is first renamed to whichPoint as written, which a bound point refuses.
  // Wrong roles fail with INVALID_ARGUMENTS before anything changes; other types do nothing.
  void addPoint(const std::shared_ptr<Point>& tmpPoint, const std::string& whichPoint = "end");

  std::string name() const;
  void setName(const std::string& value);
  int16_t pathType() const;
  // Stores the type; type 2 (arc) also appends the points "pitch" (world axis 1 = 0) and
  // "rotations" (1), on every such write.
  void setPathType(int16_t value);

  // Library-internal: the wrapped path itself, and its replacement by another (a reference).
  const std::shared_ptr<NodePath>& getNodePath() const { return nodePath_; }
  void setNodePath(std::shared_ptr<NodePath> nodePath) { nodePath_ = std::move(nodePath); }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  NodePath& wrapped() const;

  std::shared_ptr<NodePath> nodePath_;
};

}  // namespace korrin
