// Writing and checked reading of a run's record, its label and the label's code page.
#include "tuner/history_record.h"

#include <locale.h>

#include <array>
#include <cstring>
#include <limits>

namespace tuner {
namespace {

// Converts a run between its struct and its stored bytes, and a label between those bytes and a
// QString. Writing appends each integer through putInt; reading goes through a RecordReader, whose
// position moves forward only, so both sides must name the fields in the same order. decodeRecord,
// decodeRecordLabel and relabelRecord share readHead, and so accept the same versions and label
// lengths. The label stays raw bytes in the record; labelText and labelBytes convert it.
void putInt(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// Reads the record's fields in order; every read fails once the bytes run out.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  // On failure neither the value nor the position changes.
  bool read(int32_t& value) {
    if (left() < 4) return false;
    uint32_t bits = 0;
    // Built from the highest byte down, whatever the host's byte order: EA 03 00 00 gives 0x3EA,
    // which is 1002.
    for (int i = 3; i >= 0; --i)
      bits = (bits << 8) | static_cast<uint8_t>(bytes_[at_ + static_cast<size_t>(i)]);
    value = static_cast<int32_t>(bits);
    at_ += 4;
    return true;
  }
  // The version (at least 1002) and the label, its length checked against what is left.
  bool readHead(int32_t& version, std::string_view& label) {
    int32_t length = 0;
    // The order counts: each test needs the value read before it, and a negative length is ruled
    // out before the cast to an unsigned type.
    if (!read(version) || version < kRecordVersion || !read(length) || length < 0 ||
        static_cast<size_t>(length) > left())
      return false;
    // A view into the caller's bytes, valid only as long as they are; decodeRecord and
    // decodeRecordLabel copy it into a string.
    label = bytes_.substr(at_, static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }
  size_t left() const { return bytes_.size() - at_; }
  size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five it leaves undefined keep their
// own value.
constexpr std::array<char16_t, 32> kHighCodePoints = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string encodeRecord(const HistoryRecord& record) {
  std::string out;
  out.reserve(4 * (17 + 2 * record.pairs.size()) + record.label.size());
  putInt(out, kRecordVersion);
  putInt(out, static_cast<int32_t>(record.label.size()));
  out += record.label;
  for (int32_t value : {record.peakAcceleration, record.peakVelocity, record.samples,
                        record.positionOffset, record.autoScale})
    putInt(out, value);
  // The count comes from the pairs themselves, not from record.samples, which is stored separately
  // and may differ.
  putInt(out, static_cast<int32_t>(record.pairs.size()));
  for (int32_t gain : record.gains)
    putInt(out, gain);
  for (const SamplePair& pair : record.pairs) {
    putInt(out, pair.position);
    putInt(out, pair.time);
  }
  return out;
}

std::optional<HistoryRecord> decodeRecord(std::string_view bytes) {
  RecordReader reader(bytes);
  HistoryRecord record;
  std::string_view label;
  // The stored version is kept in the record, so one read as 1003 says 1003 although encodeRecord
  // would write 1002.
  if (!reader.readHead(record.version, label)) return std::nullopt;
  record.label = std::string(label);
  int32_t count = 0;
  if (!reader.read(record.peakAcceleration) || !reader.read(record.peakVelocity) ||
      !reader.read(record.samples) || !reader.read(record.positionOffset) ||
      !reader.read(record.autoScale) || !reader.read(count) || count < 0)
    return std::nullopt;
  for (int32_t& gain : record.gains)
    if (!reader.read(gain)) return std::nullopt;
  // Each pair takes 8 bytes: a count the bytes cannot hold is refused before anything is
  // reserved for it.
  if (static_cast<uint64_t>(count) * 8 > reader.left()) return std::nullopt;
  record.pairs.resize(static_cast<size_t>(count));
  // The results need no check: the test above proved that 8 bytes are left for each pair. Bytes
  // after the last pair are ignored.
  for (SamplePair& pair : record.pairs) {
    reader.read(pair.position);
    reader.read(pair.time);
  }
  return record;
}

std::optional<std::string> decodeRecordLabel(std::string_view bytes) {
  RecordReader reader(bytes);
  int32_t version = 0;
  std::string_view label;
  if (!reader.readHead(version, label)) return std::nullopt;
  return std::string(label);
}

std::optional<std::string> relabelRecord(std::string_view bytes, std::string_view label) {
  RecordReader reader(bytes);
  int32_t version = 0;
  std::string_view oldLabel;
  if (!reader.readHead(version, oldLabel) ||
      label.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  // The version's four bytes are copied as stored, so a record of a later version keeps its
  // number.
  std::string out = std::string(bytes.substr(0, 4));
  putInt(out, static_cast<int32_t>(label.size()));
  out += label;
  // The reader stands just behind the old label here, so the rest is copied without being decoded
  // or checked.
  out += bytes.substr(reader.at());
  return out;
}

std::string runLabel(std::time_t t) {
  // Created on the first call and kept for the life of the program.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  std::tm local{};
  localtime_r(&t, &local);
  char text[64] = {};
  strftime_l(text, sizeof text, "%a %d, %Y  %H:%M:%S", &local, cLocale);
  return text;
}

QString labelText(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char ch : bytes) {
    // Unsigned first: where char is signed, byte 0x80 would be negative and miss the range test
    // below.
    const auto c = static_cast<uint8_t>(ch);
    // Byte 0x80 becomes U+20AC through the table, while 0xE9 lies outside its range and becomes
    // U+00E9 directly.
    text.append(QChar(c >= 0x80 && c < 0xA0 ? kHighCodePoints[c - 0x80] : char16_t(c)));
  }
  return text;
}

std::string labelBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two question marks.
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    char stored = '?';
    // The table searched backwards: U+20AC is found at index 0 and gives byte 0x80. Its entries
    // are all different, so each byte that labelText converts comes back unchanged.
    for (size_t i = 0; i < kHighCodePoints.size(); ++i)
      if (kHighCodePoints[i] == c) stored = static_cast<char>(0x80 + i);
    bytes.push_back(stored);
  }
  return bytes;
}

}  // namespace tuner
