// PathCache: the samples of stored paths, kept per coordinate system and path key with the four
// run settings that produced them (maximum speed, acceleration, slow-to-end, corner radius) and
// what else they were made from (the time step, the pitch ratios of axes 1 to 3, the chain of
// paths), handed back only while all of it is unchanged. The library's one cache object holds
// entries that are PathCache objects themselves; key 0 (a path not stored) is never cached.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "library/model/point_geometry.h"
#include "library/model/sample_clocks.h"
#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class PathCache final : public tavlo::Dispatch {
 public:
  // What an entry's samples were made from besides the four run settings.
  struct Origin {
    int16_t timeDelta = 0;
    AxisPitchRatios ratios;
    // The revisions of the paths of the chain, the path itself first (NodePath::revision).
    std::vector<uint64_t> chain;
  };

  static std::shared_ptr<PathCache> create() { return std::make_shared<PathCache>(); }

  // The fields of an entry; the properties only store and return them.
  double acceleration() const { return acceleration_; }
  void setAcceleration(double value) { acceleration_ = value; }
  double maxSpeed() const { return maxSpeed_; }
  void setMaxSpeed(double value) { maxSpeed_ = value; }
  bool slowToEnd() const { return slowToEnd_; }
  void setSlowToEnd(bool value) { slowToEnd_ = value; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double value) { cornerRadius_ = value; }
  // The sampled points, the collection handed in (shared, not copied).
  const std::shared_ptr<tavlo::Collection>& nodes() const { return nodes_; }
  void setNodes(std::shared_ptr<tavlo::Collection> value) { nodes_ = std::move(value); }

  // The clock template of a cache hit: indexes 0..2 holding 0, 0 and the time step of the
  // library's path generator (object variable not set, 91, when there is none); or with the
  // time step given.
  SampleClocks timeArray();
  SampleClocks timeArray(int16_t timeDelta);

  // The samples cached for pathKey in the current coordinate system when the four settings are
  // exactly those cached with them and they were made from `now` (time step, ratios, the same
  // path objects unchanged); else null. An entry whose settings differ stays (the next addCache
  // replaces it).
  std::shared_ptr<tavlo::Collection> getCache(int32_t pathKey, double maxSpeed, double acceleration,
                                              bool slowToEnd, double cornerRadius,
                                              const Origin& now);
  // Caches the samples under pathKey in the current coordinate system, replacing an older entry.
  void addCache(int32_t pathKey, double maxSpeed, double acceleration, bool slowToEnd,
                double cornerRadius, std::shared_ptr<tavlo::Collection> nodes, Origin origin);
  // Drops pathKey's entry of the current coordinate system; NO_VALUE empties both systems.
  void removeCache(int32_t pathKey);

  // Entries kept for a coordinate system (0 for any other value).
  int32_t entryCount(int16_t system) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  using Entries = std::map<int32_t, std::shared_ptr<PathCache>>;

  Entries* entriesOf(int16_t system);
  std::shared_ptr<tavlo::Collection> lookUp(int32_t pathKey, double maxSpeed, double acceleration,
                                            bool slowToEnd, double cornerRadius, const Origin* now);

  // Script forms: by key alone, the chain of paths is not known; entries added so are made
  // from no chain, and a look-up so compares the time step and the ratios only.
  tavlo::Variant scriptGetCache(int32_t pathKey, double tmpMaxSpeed, double tmpAcceleration,
                                bool tmpSlowToEnd, double tmpCornerRadius);
  void scriptAddCache(int32_t pathKey, double tmpMaxSpeed, double tmpAcceleration,
                      bool tmpSlowToEnd, double tmpCornerRadius,
                      std::shared_ptr<tavlo::Collection> tmpNodes);
  tavlo::Variant scriptTimeArray() { return timeArray().toArray(); }

  double acceleration_ = 0;
  double maxSpeed_ = 0;
  bool slowToEnd_ = false;
  double cornerRadius_ = 0;
  std::shared_ptr<tavlo::Collection> nodes_;
  std::optional<Origin> origin_;
  Entries world_;
  Entries user_;
};

}  // namespace korrin
