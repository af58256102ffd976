// Encoding and bounds-checked decoding of worksheets passed between processes.
#include "library/import/sheet_table_codec.h"

#include <cstdint>
#include <cstring>

#include "platform/automation_error.h"

namespace korrin {

namespace {

using tavlo::Variant;

// An answer is this mark, then one kind byte for a table or a failure, then the content. The
// remaining letters tag the type of each cell's value.
constexpr std::string_view kMagic = "KXLS1";
constexpr char kTable = 'T';
constexpr char kFailure = 'F';
constexpr char kNull = 'N';
constexpr char kNumber = 'D';
constexpr char kDate = 'A';
constexpr char kText = 'S';

// Four bytes, lowest first, whatever the machine's byte order: 258 becomes 02 01 00 00. The value
// has to fit in 32 bits.
void putCount(std::string& out, size_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The bit pattern is sent, not a decimal text, so a NaN or -0 arrives with the same bits.
void putDouble(std::string& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i)
    out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void putText(std::string& out, std::string_view text) {
  putCount(out, text.size());
  out.append(text);
}

void putCell(std::string& out, const Variant& cell) {
  switch (cell.type()) {
    case tavlo::VarType::Null:
    case tavlo::VarType::Empty:
      out += kNull;
      break;
    case tavlo::VarType::Date:
      out += kDate;
      putDouble(out, cell.toDate().serial);
      break;
    case tavlo::VarType::String:
      out += kText;
      putText(out, cell.stringRef());
      break;
    default:
      out += kNumber;
      putDouble(out, cell.toDouble());
      break;
  }
}

// Reads the encoded form, refusing any length that runs past the bytes.
class Decoder {
 public:
  // Holds a view and a reference, not copies: the bytes and the description must outlive the
  // decoder.
  Decoder(std::string_view bytes, const std::string& bad) : bytes_(bytes), bad_(bad) {}

  void expect(std::string_view text) {
    // Near the end substr gives a shorter text, so cut-off bytes compare unequal and are refused
    // like wrong ones.
    if (bytes_.substr(pos_, text.size()) != text) fail();
    pos_ += text.size();
  }
  char byte() {
    need(1);
    return bytes_[pos_++];
  }
  uint32_t count() {
    need(4);
    uint32_t v = 0;
    // The step through uint8_t matters where char is signed: a byte of FF would otherwise widen to
    // a negative number and set all the higher bits.
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  double number() {
    need(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 8;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string text() {
    const uint32_t size = count();
    // The claimed length is checked before the copy, so a few bytes claiming a text of 4 GB
    // allocate nothing for it.
    need(size);
    std::string value(bytes_.substr(pos_, size));
    pos_ += size;
    return value;
  }
  Variant cell() {
    switch (byte()) {
      case kNull:
        return Variant::null();
      case kNumber:
        return Variant(number());
      case kDate:
        return Variant(tavlo::Date{number()});
      case kText:
        return Variant(text());
      default:
        fail();
    }
  }
  void end() {
    // Bytes left over after a complete answer make it malformed too.
    if (pos_ != bytes_.size()) fail();
  }
  [[noreturn]] void fail() const {
    throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric, bad_);
  }

 private:
  void need(size_t size) const {
    // Compares with what is left instead of adding size to pos_, which could wrap round. The
    // subtraction cannot go below zero, since pos_ moves only past bytes already checked.
    if (size > bytes_.size() - pos_) fail();
  }

  std::string_view bytes_;
  const std::string& bad_;
  size_t pos_ = 0;
};

}  // namespace

std::string encodeSheetTable(const SheetTable& table) {
  std::string out(kMagic);
  out += kTable;
  putCount(out, table.headings.size());
  for (const std::string& heading : table.headings)
    putText(out, heading);
  putCount(out, table.records.size());
  for (const std::vector<SheetCell>& record : table.records) {
    putCount(out, record.size());
    for (const SheetCell& cell : record) {
      putCount(out, cell.column);
      putCell(out, cell.value);
    }
  }
  return out;
}

std::string encodeSheetFailure(std::string_view description) {
  std::string out(kMagic);
  out += kFailure;
  putText(out, description);
  return out;
}

SheetTable decodeSheetResult(std::string_view bytes, const std::string& badOutputDescription,
                             const SheetLimits& limits) {
  Decoder in(bytes, badOutputDescription);
  in.expect(kMagic);
  const char kind = in.byte();
  if (kind == kFailure) {
    std::string description = in.text();
    // Runs before the throw, so a failure with trailing bytes is reported as bad output and not
    // with its own description.
    in.end();
    throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric,
                                 std::move(description));
  }
  if (kind != kTable) in.fail();
  SheetTable table;
  const uint32_t columns = in.count();
  if (columns > limits.columns) in.fail();
  // Grows as headings are read and reserves nothing from the count: each heading needs at least
  // its four length bytes, so a false count fails once the bytes run out.
  for (uint32_t c = 0; c < columns; ++c)
    table.headings.push_back(in.text());
  const uint32_t records = in.count();
  if (records > limits.records) in.fail();
  for (uint32_t r = 0; r < records; ++r) {
    // Each cell names its column: within the headings, rising.
    const uint32_t cells = in.count();
    std::vector<SheetCell> record;
    for (uint32_t c = 0; c < cells; ++c) {
      const uint32_t column = in.count();
      // This also bounds the cell count, which has no check of its own: rising columns below the
      // heading count allow at most one cell per heading. With three headings, columns 0, 2 pass,
      // while 0, 0 or a column 3 are refused.
      if (column >= columns || (!record.empty() && column <= record.back().column)) in.fail();
      record.push_back({column, in.cell()});
    }
    table.records.push_back(std::move(record));
  }
  in.end();
  return table;
}

}  // namespace korrin
