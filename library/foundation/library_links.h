// What the units of foundation/ and the folders above it read of the running library, without
// knowing the library context: its log, folders, clock, flags, Utils and the chain's motor count.
// The context (context/) defines these functions; each gives a plain answer when no library runs.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/foundation/library_flags.h"
#include "library/foundation/library_folders.h"
#include "library/foundation/log.h"
#include "platform/member_table.h"

namespace korrin {

class Utils;

// Logs through the running library's log; dropped when no library runs.
void logMessage(const std::string& message, int16_t source, const std::string& code, int16_t level);
// A message of the library itself: source All, code "Unknown".
void logMessage(int16_t level, std::string_view message);
// A line that a peer caused, folded per kind and peer (Log::writeFromPeer); dropped when no
// library runs.
void logFromPeer(int16_t level, std::string_view kind, std::string_view peer,
                 std::string_view message);
// Whether a message of this level would pass the log's gate (false when no library runs).
bool doLogMessage(int16_t level);

// The running library's folders; without one, the folders below the default program folder.
LibraryFolders libraryFolders();
// The current local time by the running library's clock; without one, the system clock.
QDateTime libraryNow();
// The running library's flags; null when no library runs.
LibraryFlags* libraryFlags();
// The running library's Utils; one of our own when no library runs.
const Utils& libraryUtils();
// Utils.random of the running library (its seeded generator); a generator of the process's own
// when no library runs.
int32_t libraryRandom(int32_t low, int32_t high);
// The number of motors of the chain now; 0 when no library or no slides run.
int32_t chainMotorCount();
// Utils' member table with the members that the folders above publish on it (the geometry
// functions of the point model).
tavlo::ClassInfo withUtilsMembersOfHigherParts(tavlo::ClassInfo own);

}  // namespace korrin
