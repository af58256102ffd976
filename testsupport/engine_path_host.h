// A path generator bound to the engine's real path interface: a DRIHost whose port is never
// opened, reached through a wrapper that counts its generations and that a link object hands out
// as its getObject, as the slides bind their generator. Header only: tests and benchmarks.
#pragma once

#include <memory>
#include <span>

#include "engine/dri_host.h"
#include "engine/idri_path.h"
#include "library/model/node_path.h"
#include "platform/dispatch.h"
#include "platform/member_table.h"

namespace tavlo::testing {

// Forwards every member to the host's path interface and counts the generations.
class CountingEnginePath final : public tavlo::Dispatch, public dri::IDRIPath {
 public:
  int createCalls = 0;

  double endSpeed() override { return path().endSpeed(); }
  void setEndSpeed(double v) override { path().setEndSpeed(v); }
  double acceleration() override { return path().acceleration(); }
  void setAcceleration(double v) override { path().setAcceleration(v); }
  double startPoint(int32_t axis) override { return path().startPoint(axis); }
  void setStartPoint(int32_t axis, double v) override { path().setStartPoint(axis, v); }
  int32_t startClock() override { return path().startClock(); }
  void setStartClock(int32_t v) override { path().setStartClock(v); }
  bool slowToEndSpeed() override { return path().slowToEndSpeed(); }
  void setSlowToEndSpeed(bool v) override { path().setSlowToEndSpeed(v); }
  void setupTimeDelta(int32_t a, int32_t b, int32_t c, int32_t d) override {
    path().setupTimeDelta(a, b, c, d);
  }
  dri::DataPairs generatePath(double maxSpeed, double totalLength) override {
    ++createCalls;
    return path().generatePath(maxSpeed, totalLength);
  }
  dri::DataPairs generateLinePath(double maxSpeed, std::span<const double> end) override {
    ++createCalls;
    return path().generateLinePath(maxSpeed, end);
  }
  dri::DataPairs generateArcPath(double maxSpeed, std::span<const double> end,
                                 std::span<const double> center,
                                 dri::enum_arcdirection direction) override {
    ++createCalls;
    return path().generateArcPath(maxSpeed, end, center, direction);
  }
  double startSpeed() override { return path().startSpeed(); }
  void setStartSpeed(double v) override { path().setStartSpeed(v); }
  int32_t timeDelta() override { return path().timeDelta(); }
  void setTimeDelta(int32_t v) override { path().setTimeDelta(v); }
  int32_t plane() override { return path().plane(); }
  void setPlane(int32_t v) override { path().setPlane(v); }
  dri::DataPairs createPath(double maxSpeed, double totalLength) override {
    ++createCalls;
    return path().createPath(maxSpeed, totalLength);
  }
  dri::DataPairs createLinePath(double maxSpeed, std::span<const double> end) override {
    ++createCalls;
    return path().createLinePath(maxSpeed, end);
  }
  dri::DataPairs createArcPath(double maxSpeed, std::span<const double> end,
                               std::span<const double> center,
                               dri::enum_arcdirection direction) override {
    ++createCalls;
    return path().createArcPath(maxSpeed, end, center, direction);
  }

  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info("CountingEnginePath");
    return info;
  }

 private:
  dri::IDRIPath& path() { return *host_; }
  std::shared_ptr<dri::DRIHost> host_ = std::make_shared<dri::DRIHost>();
};

// A link whose getObject hands out the engine host.
class EngineLink final : public tavlo::Dispatch {
 public:
  explicit EngineLink(std::shared_ptr<tavlo::Dispatch> host) : host_(std::move(host)) {}
  std::shared_ptr<tavlo::Dispatch> getObject() const { return host_; }
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = tavlo::ClassBuilder<EngineLink>("EngineLink")
                                             .method("getObject", &EngineLink::getObject)
                                             .build();
    return info;
  }

 private:
  std::shared_ptr<tavlo::Dispatch> host_;
};

// A new path generator bound to its own engine host; the engine is returned for counting.
inline std::shared_ptr<korrin::NodePath> boundGenerator(
    std::shared_ptr<CountingEnginePath>& engine) {
  engine = std::make_shared<CountingEnginePath>();
  auto generator = korrin::NodePath::create();
  generator->init(std::make_shared<EngineLink>(engine));
  return generator;
}

}  // namespace tavlo::testing
