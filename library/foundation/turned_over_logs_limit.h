// How many bytes each log's turned-over files may take together, from the settings.
#pragma once

#include <cstdint>

namespace korrin {

inline constexpr const char* kTurnedOverLogsSetting = "LogsMiB";
inline constexpr uint64_t kDefaultTurnedOverLogsLimit = uint64_t{64} << 20;

// The value "LogsMiB" of the key "SOFTWARE\Marrek\korrin\Files" (per user, else machine-wide),
// in MiB: the turned-over files of logs.txt, and those of the engine's mlogs.txt, are each kept
// to it, the oldest removed first. 64 MiB unless set to a whole number of at least 1: 0 could
// mean "no limit" as well as "keep none", so it keeps the default, as a negative value and text
// that is no number do.
uint64_t turnedOverLogsLimit();

}  // namespace korrin
