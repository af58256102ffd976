// Commands: script values under "tavlo.mmp." + key (kept in memory, optionally in the
// configuration) and named stopwatches. These members never fail: errors are swallowed, a
// missing value or stopwatch gives "" or 0 with a warning.
#include <cmath>
#include <exception>

#include "library/script/command_support.h"
#include "library/script/commands.h"
#include "library/settings/configuration.h"

namespace korrin {

using namespace commands;

namespace {

// The same full name serves the memory and the configuration: key "speed" becomes
// "tavlo.mmp.speed" in both.
std::string valueName(const std::string& key) {
  return "tavlo.mmp." + key;
}

// Stops at the first exception and drops it; what the work did before that point stays done.
template <class Work>
void swallowing(Work&& work) {
  try {
    work();
  } catch (const std::exception&) {
  }
}

}  // namespace

void Commands::SaveValue(const std::string& key, const std::string& value, bool isPersistence) {
  swallowing([&] {
    const std::string name = valueName(key);
    // emplace leaves an existing entry as it is, so the old value has to go first.
    values_.erase(name);
    values_.emplace(name, value);
    // Comes last, so a failed write still leaves the new value in memory.
    if (isPersistence) configuration().storeConfigValue(name, value);
  });
}

// Looks in memory first, then in the configuration, and keeps what it finds there for later calls.
// An empty text from the configuration counts as missing and warns, while one kept in memory is
// returned without a warning.
std::string Commands::GetValue(const std::string& key) {
  std::string value;
  swallowing([&] {
    const std::string name = valueName(key);
    if (const auto kept = values_.find(name); kept != values_.end()) {
      value = kept->second;
      return;
    }
    value = configuration().getConfigValue(name, "");
    if (!value.empty()) {
      values_.emplace(name, value);
      return;
    }
    logWarning("Can't find value for key -> " + key);
  });
  return value;
}

void Commands::RemoveValue(const std::string& key) {
  swallowing([&] {
    const std::string name = valueName(key);
    values_.erase(name);
    // Removed here too, or the next GetValue would bring the value back.
    configuration().removeConfigValue(name);
  });
}

void Commands::StartTimer(const std::string& timerKey) {
  stopwatches_[timerKey] = waitClockSeconds();
}

double Commands::ElapsedTimer(const std::string& timerKey, bool resetTimer) {
  const auto started = stopwatches_.find(timerKey);
  if (started == stopwatches_.end()) {
    swallowing([&] {
      logWarning("First start timer with StartTimer. TimerKey " + timerKey + " is not found.");
    });
    return 0;
  }
  // Taken before the reset: started at 100 and read at 103.5 gives 3.5, and the stopwatch then
  // restarts from a new clock reading.
  const double elapsed = std::abs(waitClockSeconds() - started->second);
  if (resetTimer) StartTimer(timerKey);
  return elapsed;
}

}  // namespace korrin
