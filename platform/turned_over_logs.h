// The files that a log leaves behind when it turns over, and their pruning to a total size. Both
// the program's log and the engine's log name a turned-over file as the log file's name with "_"
// and the local date and time to the minute before the extension ("logs_2024_3_7_9_5.txt"), and
// "_2", "_3" ... after it for later files of the same minute ("logs_2024_3_7_9_5_2.txt").
#pragma once

#include <cstdint>
#include <string>

namespace tavlo {

// Removes the oldest turned-over files of the log file logFile from its folder until the ones
// left take at most keepBytes together. Only names of exactly that form count (numbers as the log
// writes them: no leading zero, a month of 1 to 12 ...), and only regular files: the log file
// itself, another log's files and any other file of the folder stay. Oldest means earliest by the
// date and time in the name, then by the number (a name without one comes first). A file that
// cannot be removed stays and still counts, and the pruning goes on with the next oldest. Never
// fails its caller: a folder that cannot be read is left as it is.
void pruneTurnedOverLogs(const std::string& logFile, uint64_t keepBytes);

}  // namespace tavlo
