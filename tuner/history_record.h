// One recorded tuning run as its history stream holds it: 32-bit signed little-endian integers
// without gaps (version, the label's length and bytes, the five run settings, the sample count,
// the eight gains, then a position and a time per sample). Reading checks every length and count
// against the bytes that are left before it reads or allocates anything, so a damaged or hostile
// file cannot make it read past the end or reserve memory it does not hold.
#pragma once

#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tuner/gain_fields.h"

namespace tuner {

inline constexpr int32_t kRecordVersion = 1002;
inline constexpr const char* kIncorrectVersion = "Incorrect file version.";

struct SamplePair {
  int32_t position = 0;
  // Milliseconds after the run's first sample.
  int32_t time = 0;
  bool operator==(const SamplePair&) const = default;
};

struct HistoryRecord {
  int32_t version = kRecordVersion;
  // The label's bytes as stored (Windows-1252).
  std::string label;
  int32_t peakAcceleration = 0;
  int32_t peakVelocity = 0;
  int32_t samples = 0;
  int32_t positionOffset = 0;
  int32_t autoScale = 0;
  Gains gains = kInitialGains;
  std::vector<SamplePair> pairs;
  bool operator==(const HistoryRecord&) const = default;
};

// The stream's bytes of a record; written with the version 1002 whatever the record says.
std::string encodeRecord(const HistoryRecord& record);
// The record the bytes hold; nullopt when the version is below 1002 or a length or count does
// not fit the bytes (both are reported as an incorrect file version). A version above 1002 is
// read with this layout.
std::optional<HistoryRecord> decodeRecord(std::string_view bytes);
// Only the version and the label, as the list of a file needs them; nullopt as above.
std::optional<std::string> decodeRecordLabel(std::string_view bytes);
// The same record bytes with another label: everything after the old label is kept as stored.
// nullopt when the bytes do not hold a readable label.
std::optional<std::string> relabelRecord(std::string_view bytes, std::string_view label);

// A list entry's label of a run recorded at the time t: the local time as
// "%a %d, %Y  %H:%M:%S" with the C locale's names, whatever the user's locale.
std::string runLabel(std::time_t t);

// The label's text and its stored bytes (Windows-1252; characters it lacks become "?").
QString labelText(std::string_view bytes);
std::string labelBytes(const QString& text);

}  // namespace tuner
