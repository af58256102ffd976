// The priority class of a process, on the nice values of Linux: IDLE 64 ↔ 19,
// BELOW_NORMAL 16384 ↔ 10, NORMAL 32 ↔ 0, ABOVE_NORMAL 32768 ↔ −5, HIGH 128 ↔ −10. The system
// calls go through a seam that tests replace.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavlo::shell {

namespace PriorityClass {
inline constexpr int32_t IDLE = 64;
inline constexpr int32_t BELOW_NORMAL = 16384;
inline constexpr int32_t NORMAL = 32;
inline constexpr int32_t ABOVE_NORMAL = 32768;
inline constexpr int32_t HIGH = 128;
}  // namespace PriorityClass

// The nice value of a priority class; nullopt for a class that has none here (REALTIME 256,
// unknown numbers), which the priority functions refuse.
std::optional<int> niceOfPriorityClass(int32_t priorityClass);
// The class that a nice value falls in: each class covers the values nearer to its own nice
// value than to its neighbours' (19 and above 14: IDLE; 5 to 14: BELOW_NORMAL; −2 to 4: NORMAL;
// −7 to −3: ABOVE_NORMAL; below −7: HIGH).
int32_t priorityClassOfNice(int nice);

// What the priority functions ask of the system.
class PrioritySystem {
 public:
  virtual ~PrioritySystem() = default;
  virtual int64_t currentProcessId() = 0;
  // The nice value of the process; nullopt when it cannot be read.
  virtual std::optional<int> niceOf(int64_t processId) = 0;
  // Gives every thread of the process the nice value; false when the system refuses.
  virtual bool setNice(int64_t processId, int nice) = 0;
};

// The system calls of this machine (getpriority and setpriority on each thread of the process).
std::shared_ptr<PrioritySystem> systemPriorities();
PrioritySystem& prioritySystem();
// Installs a seam; null restores the system's own.
void setPrioritySystem(std::shared_ptr<PrioritySystem> system);

// The priority class of the process; 0 means this process (the process of the window). 0 when
// the process cannot be read.
int32_t getProcessPriority(int32_t processId, const QWidget* window);
// Sets the priority class and returns the class in force afterwards, read back: a class that
// has no nice value, or a raise that the system refuses, leaves the class as it was.
int32_t setProcessPriority(int32_t processId, const QWidget* window, int32_t priorityClass);

}  // namespace tavlo::shell
