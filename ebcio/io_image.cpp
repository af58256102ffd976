// Parsing the tagged I/O stream of an EBC device. The stream is outside input: every position
// is checked against the buffer and every index against its array.
#include "ebcio/io_image.h"

#include "platform/automation_error.h"

namespace vrel {
namespace {

[[noreturn]] void subscriptOutOfRange() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

// Resizes an array to end at index last, keeping the values it had up to there.
void resizeToEnd(std::vector<uint8_t>& array, int last) {
  if (last < 0) subscriptOutOfRange();
  array.resize(static_cast<size_t>(last) + 1);
}

void store(std::vector<uint8_t>& array, int index, uint8_t value) {
  if (index < 0 || static_cast<size_t>(index) >= array.size()) subscriptOutOfRange();
  array[static_cast<size_t>(index)] = value;
}

// Skipped values: n of them rounded up to whole groups of `width` bytes.
int skippedLength(int n, int width) {
  return width * ((n + width - 1) / width);
}

}  // namespace

void parseIOData(std::span<const uint8_t> buffer, std::string_view typeName, Module& module) {
  const auto byteAt = [&](size_t position) -> int {
    if (position >= buffer.size()) subscriptOutOfRange();
    return buffer[position];
  };
  const bool h2 = typeName.find("H2") != std::string_view::npos;
  const bool t1h = typeName.find("T1H") != std::string_view::npos;

  size_t p = 0;
  int k = 0;  // current slot number
  int s = 0;  // 0 while a tag 0x31 fills the first state byte
  // Each item moves p forward by at least one byte, so the loop ends within the buffer.
  for (;;) {
    const int tag = byteAt(p);
    switch (tag) {
      case 0xFF:
        return;
      case 0x00:
        if (!h2 && !t1h) return;
        resizeToEnd(module.MySlot, k);
        if (t1h) {
          k = byteAt(p + 1);
          p += 2;
        } else {
          p += 1;
        }
        break;
      case 0x31: {
        const int value = byteAt(p + 1);
        resizeToEnd(module.MySlotData, k);
        if (s == 0) {
          resizeToEnd(module.MySlotStatesA, k);
          store(module.MySlotStatesA, k, static_cast<uint8_t>(value));
          s = 1;
        } else {
          resizeToEnd(module.MySlotStatesB, k);
          store(module.MySlotStatesB, k, static_cast<uint8_t>(value));
        }
        store(module.MySlotData, k, 0x31);
        p += 2;
        break;
      }
      case 0x03:
      case 0x04: {
        // Filed one index below the slot number of the preceding tag 0x00.
        const int n = byteAt(p + 1);
        store(module.MySlot, k - 1, tag == 0x03 ? 0x31 : 0x42);
        if (n >= 1) {
          resizeToEnd(module.MySlotStatesA, k);
          store(module.MySlotStatesA, k - 1, static_cast<uint8_t>(byteAt(p + 2)));
        }
        if (n >= 2) {
          resizeToEnd(module.MySlotStatesB, k);
          store(module.MySlotStatesB, k - 1, static_cast<uint8_t>(byteAt(p + 3)));
        }
        s = n;
        p += 2 + static_cast<size_t>(n);
        break;
      }
      case 0x05:
      case 0x06: {
        s = skippedLength(byteAt(p + 1), 2);
        p += 2 + static_cast<size_t>(s);
        break;
      }
      case 0x07:
        k = 0;
        p += 2;
        break;
      case 0x08:
      case 0x09: {
        s = skippedLength(byteAt(p + 1), 4);
        p += 2 + static_cast<size_t>(s);
        break;
      }
      case 0xB1:
        p += 2;
        break;
      default:
        return;  // a tag of unknown length: nothing after it can be read
    }
  }
}

}  // namespace vrel
