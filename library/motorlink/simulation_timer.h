// SimulationTimer: the 10 ms timer of virtual mode and its list of moving simulated motors,
// which it steps once per tick in the order they were registered; windowless, on the GUI thread,
// held by the library context. Loading it (once) logs its start and makes the empty list.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QTimer;

namespace korrin {

class SimulationTimer {
 public:
  // A simulated motor as the timer steps it.
  class Motor {
   public:
    virtual ~Motor() = default;
    // One step of the motor's move (it may unregister the motor, or register others).
    virtual void simulationTimer_Timer() = 0;
    // Ends the motor's move where it stands, after a step that failed.
    virtual void stopSimulatedMove() = 0;
  };

  static constexpr int kIntervalMilliseconds = 10;

  SimulationTimer();
  ~SimulationTimer();
  SimulationTimer(const SimulationTimer&) = delete;
  SimulationTimer& operator=(const SimulationTimer&) = delete;

  // Logs "Initializing Simulation and Communication Subsystems" and starts an empty list; a
  // failure is logged and the timer counts as loaded all the same. Later calls do nothing; the
  // members below load it first when nothing has.
  void load();
  bool loaded() const { return loaded_; }

  // Registers a motor under its index; an index already registered keeps its entry (the list
  // stays as it was). Logs the "### Adding" and "### Added" lines. Never fails.
  void addCallbackMotor(int32_t index, std::shared_ptr<Motor> motor);
  // Unregisters the index (an absent index changes nothing) with its two lines; when the list
  // is then empty the timer stops and, unless muted, so does the motion sound. Never fails.
  void removeCallbackMotor(int32_t index);
  bool isRegistered(int32_t index) const;
  int32_t count() const { return static_cast<int32_t>(motors_.size()); }

  // A move's start: 10 ms interval, timer on.
  void start();
  bool enabled() const;

  // One tick: every motor registered when the tick begins and still registered when its turn
  // comes is stepped exactly once, in list order. A step that fails is logged at Error level and
  // that motor's move ends where it stands (it leaves the list).
  void tick();

 private:
  void ensureLoaded();
  QTimer& timer();

  bool loaded_ = false;
  std::vector<std::pair<int32_t, std::shared_ptr<Motor>>> motors_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace korrin
