// SimulationTimer: registration of moving simulated motors and the tick that steps them.
#include "library/motorlink/simulation_timer.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <string>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/motion_sound.h"
#include "library/motorlink/simulation_links.h"
#include "platform/automation_error.h"

namespace korrin {

namespace {

// Takes description() from an AutomationError and what() from any other exception; the pointer
// form of dynamic_cast gives null instead of throwing when the type differs.
std::string describe(const std::exception& e) {
  const auto* automation = dynamic_cast<const tavlo::AutomationError*>(&e);
  return automation ? automation->description() : e.what();
}

void developerLine(const std::string& text) {
  if (doLogMessage(LogLevel::DEVELOPER)) logMessage(LogLevel::DEVELOPER, text);
}

}  // namespace

SimulationTimer::SimulationTimer() = default;

SimulationTimer::~SimulationTimer() = default;

void SimulationTimer::load() {
  if (loaded_) return;
  // Set before the work, so a failure below still counts as loaded and ensureLoaded() does not try
  // again on every call.
  loaded_ = true;
  try {
    logMessage(LogLevel::DEVELOPER, "Initializing Simulation and Communication Subsystems");
    motors_.clear();
    // Creates the QTimer without starting it; only start() sets it running.
    timer();
  } catch (const std::exception& e) {
    logMessage(LogLevel::Error,
               "Error encountered while initializing simulation/comm controls -> " + describe(e));
  }
}

void SimulationTimer::ensureLoaded() {
  if (!loaded_) load();
}

QTimer& SimulationTimer::timer() {
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kIntervalMilliseconds);
    // Capturing this is sound because timer_ belongs to this object and is destroyed with it,
    // which also ends the connection.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
  }
  return *timer_;
}

void SimulationTimer::addCallbackMotor(int32_t index, std::shared_ptr<Motor> motor) {
  ensureLoaded();
  try {
    developerLine("### Adding callback motor " + std::to_string(index));
    // A duplicate index keeps the motor registered first; the pointer passed in is then released
    // on return.
    if (!isRegistered(index)) motors_.emplace_back(index, std::move(motor));
    developerLine("### Added callback motor " + std::to_string(index) +
                  " newTotal = " + std::to_string(motors_.size()));
  } catch (...) {
    // Registration reports nothing, as a duplicate addition reports nothing.
  }
}

void SimulationTimer::removeCallbackMotor(int32_t index) {
  ensureLoaded();
  try {
    developerLine("### Removing callback motor " + std::to_string(index));
  } catch (...) {
  }
  // Stands outside the try blocks around it, so a log line that fails cannot keep the entry in the
  // list.
  std::erase_if(motors_, [index](const auto& entry) { return entry.first == index; });
  try {
    developerLine("### Removed callback motor " + std::to_string(index) +
                  " newTotal = " + std::to_string(motors_.size()));
  } catch (...) {
  }
  if (!motors_.empty()) return;
  // Reads timer_ rather than timer(), which would create a QTimer only to stop it.
  if (timer_) timer_->stop();
  try {
    if (!simulationMuted()) stopMotionSound();
  } catch (...) {
  }
}

bool SimulationTimer::isRegistered(int32_t index) const {
  return std::any_of(motors_.begin(), motors_.end(),
                     [index](const auto& entry) { return entry.first == index; });
}

void SimulationTimer::start() {
  ensureLoaded();
  QTimer& t = timer();
  t.setInterval(kIntervalMilliseconds);
  if (!t.isActive()) t.start();
}

bool SimulationTimer::enabled() const {
  return timer_ && timer_->isActive();
}

void SimulationTimer::tick() {
  // A snapshot: steps may unregister themselves or others and register new motors.
  const auto snapshot = motors_;
  for (const auto& entry : snapshot) {
    // Compares index and pointer together. If a step replaces motor 2 by another object under
    // index 2, the old entry is skipped and the new one waits for the next tick. The snapshot's
    // shared pointers also keep a motor alive while its own step unregisters it.
    const bool stillRegistered = std::find(motors_.begin(), motors_.end(), entry) != motors_.end();
    if (!stillRegistered) continue;
    const auto& [index, motor] = entry;
    try {
      motor->simulationTimer_Timer();
    } catch (const std::exception& e) {
      logMessage(LogLevel::Error, "Simulated motor " + std::to_string(index) +
                                      " stopped: its step failed -> " + describe(e));
      // A failure while stopping is swallowed so that the removal below still takes place.
      try {
        motor->stopSimulatedMove();
      } catch (...) {
      }
      // The list never keeps a motor whose step failed, nor runs the timer empty.
      removeCallbackMotor(index);
    }
  }
}

}  // namespace korrin
