// Priority classes on nice values.
#include "app/shell/process_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace tavlo::shell {
namespace {

// Converts between priority classes and nice values and applies them through a replaceable
// PrioritySystem, which starts as the Linux one. A get turns process id 0 into the current
// process, reads its nice value and maps that to a class. A set maps the class to a nice value,
// writes it and then runs the get, so it returns what holds and not what was asked.
class LinuxPriorities : public PrioritySystem {
 public:
  int64_t currentProcessId() override { return ::getpid(); }

  std::optional<int> niceOf(int64_t processId) override {
    // A return of -1 is also a valid nice value, so only errno, cleared beforehand, tells a
    // failure from it.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(processId));
    if (nice == -1 && errno != 0) return std::nullopt;
    return nice;
  }

  // Linux keeps a nice value per thread, so every thread of the process gets it (threads made
  // later inherit it from the thread that makes them).
  bool setNice(int64_t processId, int nice) override {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(processId) + "/task";
    bool any = false;
    // If the task folder can't be opened, the loop runs zero times and the process id itself is
    // tried below.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      const id_t thread = static_cast<id_t>(std::stol(task.path().filename().string()));
      if (::setpriority(PRIO_PROCESS, thread, nice) != 0) return false;
      any = true;
    }
    if (any) return true;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(processId), nice) == 0;
  }
};

std::shared_ptr<PrioritySystem>& installed() {
  static std::shared_ptr<PrioritySystem> system = systemPriorities();
  return system;
}

int64_t processOf(int32_t processId) {
  return processId == 0 ? prioritySystem().currentProcessId() : processId;
}

}  // namespace

std::optional<int> niceOfPriorityClass(int32_t priorityClass) {
  switch (priorityClass) {
    case PriorityClass::IDLE:
      return 19;
    case PriorityClass::BELOW_NORMAL:
      return 10;
    case PriorityClass::NORMAL:
      return 0;
    case PriorityClass::ABOVE_NORMAL:
      return -5;
    case PriorityClass::HIGH:
      return -10;
    default:
      return std::nullopt;
  }
}

// Reading is coarser than setting: nice 12 gives BELOW_NORMAL, and setting that class again writes
// 10.
int32_t priorityClassOfNice(int nice) {
  if (nice >= 15) return PriorityClass::IDLE;
  if (nice >= 5) return PriorityClass::BELOW_NORMAL;
  if (nice >= -2) return PriorityClass::NORMAL;
  if (nice >= -7) return PriorityClass::ABOVE_NORMAL;
  return PriorityClass::HIGH;
}

std::shared_ptr<PrioritySystem> systemPriorities() {
  return std::make_shared<LinuxPriorities>();
}

// The reference doesn't keep the object alive: setPrioritySystem() drops the shared pointer held
// here.
PrioritySystem& prioritySystem() {
  return *installed();
}

void setPrioritySystem(std::shared_ptr<PrioritySystem> system) {
  installed() = system ? std::move(system) : systemPriorities();
}

int32_t getProcessPriority(int32_t processId, const QWidget* /*window*/) {
  const std::optional<int> nice = prioritySystem().niceOf(processOf(processId));
  // No priority class has the value 0, so it can stand for an unreadable process.
  return nice ? priorityClassOfNice(*nice) : 0;
}

int32_t setProcessPriority(int32_t processId, const QWidget* window, int32_t priorityClass) {
  // The result of setNice() isn't needed, because the read back below shows whether the class
  // changed.
  if (const std::optional<int> nice = niceOfPriorityClass(priorityClass))
    prioritySystem().setNice(processOf(processId), *nice);
  return getProcessPriority(processId, window);
}

}  // namespace tavlo::shell
