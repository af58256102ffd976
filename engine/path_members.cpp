// IDRIPath members delegated to the lazily created path generator.
#include "engine/path_members.h"

#include "engine/engine_boundary.h"

namespace dri {

// Wraps each path member around one call on a single shared PathGenerator, passed as a lambda to
// onGenerator, which runs it inside guardMember. Settings and generating calls meet in that one
// object, so settings persist and each path starts from the state the last one left. A positive
// time step must be set before the first path, because the generator starts with 0 and refuses to
// generate with it.
template <class Work>
decltype(auto) PathMembers::onGenerator(Work&& work) {
  return guardMember(EngineInterface::IDRIPath, [&]() -> decltype(auto) {
    // Created inside the guarded lambda so that a failed allocation also passes through the
    // boundary. Even a getter creates it, so hasPathGenerator turns true after a mere read.
    if (!generator_) generator_ = std::make_unique<PathGenerator>();
    return work(*generator_);
  });
}

double PathMembers::endSpeed() {
  return onGenerator([](PathGenerator& g) { return g.endSpeed(); });
}

void PathMembers::setEndSpeed(double speed) {
  onGenerator([&](PathGenerator& g) { g.setEndSpeed(speed); });
}

double PathMembers::acceleration() {
  return onGenerator([](PathGenerator& g) { return g.acceleration(); });
}

// Zero is accepted here, but a path then needs a maximum speed equal to the start speed.
void PathMembers::setAcceleration(double acceleration) {
  onGenerator([&](PathGenerator& g) { g.setAcceleration(acceleration); });
}

double PathMembers::startPoint(int32_t axis) {
  return onGenerator([&](PathGenerator& g) { return g.startPoint(axis); });
}

void PathMembers::setStartPoint(int32_t axis, double value) {
  onGenerator([&](PathGenerator& g) { g.setStartPoint(axis, value); });
}

// After a path this is one step past its last point: from clock 0, five points 10 apart end at 40
// and leave 50.
int32_t PathMembers::startClock() {
  return onGenerator([](PathGenerator& g) { return g.startClock(); });
}

void PathMembers::setStartClock(int32_t clock) {
  onGenerator([&](PathGenerator& g) { g.setStartClock(clock); });
}

bool PathMembers::slowToEndSpeed() {
  return onGenerator([](PathGenerator& g) { return g.slowToEndSpeed(); });
}

void PathMembers::setSlowToEndSpeed(bool slow) {
  onGenerator([&](PathGenerator& g) { g.setSlowToEndSpeed(slow); });
}

void PathMembers::setupTimeDelta(int32_t aveTimeDelta, int32_t minTimeDelta, int32_t allowedCount,
                                 int32_t precedeCount) {
  onGenerator([&](PathGenerator& g) {
    g.setupTimeDelta(aveTimeDelta, minTimeDelta, allowedCount, precedeCount);
  });
}

DataPairs PathMembers::generatePath(double maxSpeed, double totalLength) {
  return onGenerator([&](PathGenerator& g) { return g.generatePath(maxSpeed, totalLength); });
}

// Axes beyond the endpoint's size keep their start value and get no row: from (1, 2, 3), endpoint
// {4, 6} gives length 5 and leaves the start at (4, 6, 3).
DataPairs PathMembers::generateLinePath(double maxSpeed, std::span<const double> endpoint) {
  return onGenerator([&](PathGenerator& g) { return g.generateLinePath(maxSpeed, endpoint); });
}

DataPairs PathMembers::generateArcPath(double maxSpeed, std::span<const double> endpoint,
                                       std::span<const double> center,
                                       enum_arcdirection arcDirection) {
  return onGenerator([&](PathGenerator& g) {
    return g.generateArcPath(maxSpeed, endpoint, center, arcDirection);
  });
}

// Generating overwrites this with the speed at the last point, taken as 0 below 1e-10.
double PathMembers::startSpeed() {
  return onGenerator([](PathGenerator& g) { return g.startSpeed(); });
}

void PathMembers::setStartSpeed(double speed) {
  onGenerator([&](PathGenerator& g) { g.setStartSpeed(speed); });
}

int32_t PathMembers::timeDelta() {
  return onGenerator([](PathGenerator& g) { return g.timeDelta(); });
}

void PathMembers::setTimeDelta(int32_t step) {
  onGenerator([&](PathGenerator& g) { g.setTimeDelta(step); });
}

int32_t PathMembers::plane() {
  return onGenerator([](PathGenerator& g) { return g.plane(); });
}

void PathMembers::setPlane(int32_t plane) {
  onGenerator([&](PathGenerator& g) { g.setPlane(plane); });
}

DataPairs PathMembers::createPath(double maxSpeed, double totalLength) {
  return onGenerator([&](PathGenerator& g) { return g.createPath(maxSpeed, totalLength); });
}

DataPairs PathMembers::createLinePath(double maxSpeed, std::span<const double> endpoint) {
  return onGenerator([&](PathGenerator& g) { return g.createLinePath(maxSpeed, endpoint); });
}

// The center is absolute and must match the endpoint in size. From (1, 0) to (0, 1) around (0, 0),
// counterclockwise sweeps a quarter turn and clockwise three quarters.
DataPairs PathMembers::createArcPath(double maxSpeed, std::span<const double> endpoint,
                                     std::span<const double> center,
                                     enum_arcdirection arcDirection) {
  return onGenerator(
      [&](PathGenerator& g) { return g.createArcPath(maxSpeed, endpoint, center, arcDirection); });
}

}  // namespace dri
