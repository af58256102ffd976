// The EBC control's operations on a caller's byte array: text to bytes, hexadecimal digits to
// bytes, and swapping byte pairs. The array keeps its size; every index is checked.
#include <QString>

#include "ebcio/ebc_comm.h"
#include "platform/automation_error.h"

namespace vrel {
namespace {

using tavlo::AutomationError;
namespace ErrorNumber = tavlo::ErrorNumber;

// A one-dimensional byte array, as the operations take it.
tavlo::VariantArray& byteArray(tavlo::VariantArray& buffer) {
  if (buffer.elementType() != tavlo::VarType::Byte || buffer.dimensions() != 1)
    throw AutomationError(ErrorNumber::TypeMismatch);
  return buffer;
}

// Element i of the array; "Subscript out of range" outside its bounds.
tavlo::Variant& element(tavlo::VariantArray& buffer, int32_t i) {
  return buffer.at(std::span<const int32_t>(&i, 1));
}

uint8_t get(tavlo::VariantArray& buffer, int32_t i) {
  return element(buffer, i).toByte();
}

void put(tavlo::VariantArray& buffer, int32_t i, int32_t value) {
  if (value < 0 || value > 255) throw AutomationError(ErrorNumber::Overflow);
  element(buffer, i) = tavlo::Variant(static_cast<uint8_t>(value));
}

// A 16-bit result; beyond its range "Overflow".
int16_t integer(int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) throw AutomationError(ErrorNumber::Overflow);
  return static_cast<int16_t>(value);
}

}  // namespace

int16_t EBCComm::StringToByteArray(const std::string& inString, tavlo::VariantArray& Buffer,
                                   int16_t /*Count*/) {
  byteArray(Buffer);
  const QString upper = QString::fromStdString(inString).toUpper();
  for (qsizetype i = 0; i < upper.size(); ++i)
    put(Buffer, static_cast<int32_t>(i), upper[i].unicode() & 0xFF);
  return 0;
}

int16_t EBCComm::HexConvert(tavlo::VariantArray& Buffer, int16_t Count) {
  byteArray(Buffer);
  // The digits "A" to "F" and "0" to "9" become their values; any other byte is no number.
  for (int32_t i = 0; i <= Count; ++i) {
    const uint8_t c = get(Buffer, i);
    if (c >= 'A' && c <= 'F') {
      put(Buffer, i, c - 'A' + 10);
    } else if (c >= '0' && c <= '9') {
      put(Buffer, i, c - '0');
    } else {
      throw AutomationError(ErrorNumber::TypeMismatch);
    }
  }
  // Pairs of values become bytes, packed from the start; the rest up to Count is cleared.
  int32_t j = 0;
  for (int32_t i = 0; i <= Count; i += 2) {
    put(Buffer, j, get(Buffer, i) * 16 + get(Buffer, i + 1));
    ++j;
  }
  for (int32_t i = j; i <= Count; ++i)
    put(Buffer, i, 0);
  return integer(j);
}

int16_t EBCComm::ByteSwap(tavlo::VariantArray& Buffer, int16_t Count) {
  byteArray(Buffer);
  int32_t i = 0;
  for (; i <= Count; i += 2) {
    const uint8_t first = get(Buffer, i);
    put(Buffer, i, get(Buffer, i + 1));
    put(Buffer, i + 1, first);
  }
  return integer(i);
}

}  // namespace vrel
