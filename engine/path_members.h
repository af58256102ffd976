// The IDRIPath members of the engine host: each member runs through the engine boundary on the
// host's path generator, which the first member call creates and the host's destruction ends.
// The host class inherits this to offer IDRIPath.
#pragma once

#include <memory>

#include "engine/idri_path.h"
#include "engine/path_generator.h"

namespace dri {

class PathMembers : public IDRIPath {
 public:
  PathMembers() = default;
  PathMembers(const PathMembers&) = delete;
  PathMembers& operator=(const PathMembers&) = delete;
  ~PathMembers() override = default;

  // Whether a member has been called yet (the generator exists).
  bool hasPathGenerator() const { return generator_ != nullptr; }

  double endSpeed() override;
  void setEndSpeed(double speed) override;
  double acceleration() override;
  void setAcceleration(double acceleration) override;
  double startPoint(int32_t axis) override;
  void setStartPoint(int32_t axis, double value) override;
  int32_t startClock() override;
  void setStartClock(int32_t clock) override;
  bool slowToEndSpeed() override;
  void setSlowToEndSpeed(bool slow) override;
  void setupTimeDelta(int32_t aveTimeDelta, int32_t minTimeDelta, int32_t allowedCount,
                      int32_t precedeCount) override;
  DataPairs generatePath(double maxSpeed, double totalLength) override;
  DataPairs generateLinePath(double maxSpeed, std::span<const double> endpoint) override;
  DataPairs generateArcPath(double maxSpeed, std::span<const double> endpoint,
                            std::span<const double> center,
                            enum_arcdirection arcDirection) override;
  double startSpeed() override;
  void setStartSpeed(double speed) override;
  int32_t timeDelta() override;
  void setTimeDelta(int32_t step) override;
  int32_t plane() override;
  void setPlane(int32_t plane) override;
  DataPairs createPath(double maxSpeed, double totalLength) override;
  DataPairs createLinePath(double maxSpeed, std::span<const double> endpoint) override;
  DataPairs createArcPath(double maxSpeed, std::span<const double> endpoint,
                          std::span<const double> center, enum_arcdirection arcDirection) override;

 private:
  // Runs a member's work on the generator (created when missing) inside the engine boundary.
  template <class Work>
  decltype(auto) onGenerator(Work&& work);

  std::unique_ptr<PathGenerator> generator_;
};

}  // namespace dri
