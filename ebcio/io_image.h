// The I/O image of an EBC device: the record of its slots' kind codes and state bytes, and the
// parser of the tagged stream that a read of the device returns.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vrel {

// One device's image; each array is indexed from 0 and may have no elements.
struct Module {
  // Kind code of the module at each index: 0x31 or 0x42.
  std::vector<uint8_t> MySlot;
  // 0x31 where a state byte arrived with tag 0x31.
  std::vector<uint8_t> MySlotData;
  // Points 0 to 7 of each module, point b in bit b.
  std::vector<uint8_t> MySlotStatesA;
  // Points 8 to 15 of each module, point 8 + b in bit b.
  std::vector<uint8_t> MySlotStatesB;

  friend bool operator==(const Module&, const Module&) = default;
};

// Parses the stream in buffer (a whole read buffer) for a device of that type name into
// module, from position 0 until the end tag 0xFF. A position beyond the buffer or an index
// outside an array raises "Subscript out of range" (9), leaving module as far as it was filled.
// Tag 0x00 of a type name that has neither "H2" nor "T1H" in it, and a tag the stream format
// does not have, end the parse as the end tag does: their item length is unknown, so nothing
// after them can be read.
void parseIOData(std::span<const uint8_t> buffer, std::string_view typeName, Module& module);

}  // namespace vrel
