// The check of a compound file's structure before any reader follows it: the header, the sector
// tables, the directory and every stream's chain, read by this code alone, iteratively and
// within bounds. A file passes when its header is sound, every table and chain lies within the
// file, no sector (and no mini sector) is claimed twice, the directory holds at most
// kMaxCompoundEntries entries, its tree reaches every entry at most once (no cycle) with storages
// nested at most kMaxStorageDepth deep, and every stream's chain holds its size. The bytes that a
// reader of such a file can take out are then at most the file's own size: a crafted directory
// (tens of thousands of entries chained as siblings) or streams that share one chain are refused
// here rather than followed. The Tuner checks its history files so, and the library every
// workbook before the sheet reader sees it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

// The entries of a Tuner history of 4094 runs (one entry per run, with the root and "History"),
// four times the runs a history list once showed; a workbook holds a handful. The compound-file
// library's work grows with the square of the entries of one storage: reading 16384 took it
// seconds.
inline constexpr size_t kMaxCompoundEntries = 4096;
inline constexpr int kMaxStorageDepth = 32;

// Whether the bytes begin as every compound file does: its signature and a whole header. Bytes
// that do not are no compound file at all, rather than a damaged one.
bool startsAsCompoundFile(std::string_view bytes);

// What is wrong with the bytes, as a clause for "The file NAME cannot be read: FAULT." ("its
// directory holds more than 4096 entries"); nullopt when the structure is sound.
std::optional<std::string> compoundFileFault(std::string_view bytes);

}  // namespace tavlo
