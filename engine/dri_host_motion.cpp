// The host object's IDRICMotion members: each runs on the host-mode engine, which the first
// member that needs it creates.
#include "engine/dri_exception.h"
#include "engine/dri_host.h"
#include "engine/engine_boundary.h"

namespace dri {
namespace {

// Passes coordinated-motion calls on to one engine object, and guardMember turns their failures
// into automation errors. Two accessors decide what a call needs: hostMode() builds the engine if
// missing, so trajectory slots and PID factor can be used before initialize, while
// initializedHostMode() refuses until the engine reports itself initialized. Writing points,
// running and ending therefore come after initialize.
template <class Body>
decltype(auto) member(Body&& body) {
  return guardMember(EngineInterface::IDRICMotion, std::forward<Body>(body));
}

}  // namespace

CHostModeEngine& DRIHost::hostMode() {
  // hostMode_ is declared after link_ in the class, so it is destroyed first, while the host still
  // holds the link.
  if (!hostMode_) hostMode_ = std::make_unique<CHostModeEngine>(*link_);
  return *hostMode_;
}

CHostModeEngine& DRIHost::initializedHostMode() {
  // Creates nothing: writePosition before initialize throws and leaves hasHostModeEngine() false.
  if (!hostMode_ || !hostMode_->initialized())
    throw CDRIException(EngineCode::HostModeNotInitialized);
  return *hostMode_;
}

void DRIHost::initialize(int32_t noOfMotors) {
  member([&] {
    // Checked before hostMode(), so a closed port fails with code 8 and no engine is created.
    requireOpenPort();
    hostMode().initialize(noOfMotors);
  });
}

void DRIHost::writePosition(int32_t motor, int32_t position) {
  member([&] { initializedHostMode().writePosition(motor, position); });
}

void DRIHost::writeClock(int32_t motor, int32_t clock) {
  member([&] { initializedHostMode().writeClock(motor, clock); });
}

int32_t DRIHost::slotsNeeded(int32_t motor) {
  return member([&] { return initializedHostMode().slotsNeeded(motor); });
}

int32_t DRIHost::currentClock(int32_t motor) {
  return member([&] { return initializedHostMode().currentClock(motor); });
}

int32_t DRIHost::checkStatus(int32_t motor) {
  return member([&] { return initializedHostMode().checkStatus(motor); });
}

int32_t DRIHost::trajectorySlots() {
  return member([&] { return hostMode().trajectorySlots(); });
}

void DRIHost::setTrajectorySlots(int32_t slots) {
  member([&] { hostMode().setTrajectorySlots(slots); });
}

bool DRIHost::buffered() {
  return true;
}

// The value is dropped: after setBuffered(false), buffered() still returns true.
void DRIHost::setBuffered(bool) {}

// The motor number is ignored; one rate serves the whole trajectory.
double DRIHost::sampleRate(int32_t) {
  return member([&] { return initializedHostMode().sampleRate(); });
}

int32_t DRIHost::pidFactor() {
  return member([&] { return hostMode().pidFactor(); });
}

void DRIHost::setPidFactor(int32_t factor) {
  member([&] { hostMode().setPidFactor(factor); });
}

void DRIHost::endHostMode() {
  member([&] { initializedHostMode().endHostMode(); });
}

void DRIHost::run() {
  member([&] { initializedHostMode().run(); });
}

void DRIHost::syncMotors() {
  member([&] { initializedHostMode().syncMotors(); });
}

}  // namespace dri
