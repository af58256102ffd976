// Fuzz target of the I/O image parser: random streams in a read buffer, for each kind of type
// name. The parse must end and stay inside the buffer and its arrays.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ebcio/hei_interface.h"
#include "ebcio/io_image.h"
#include "platform/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kTypeNames[] = {"T1H-EBC", "H2-EBC", "HA-EBC", ""};
  const char* typeName = kTypeNames[data[0] % 4];
  std::array<uint8_t, HEI_IO_BUFFER_SIZE> buffer{};
  std::memcpy(buffer.data(), data + 1, std::min(size - 1, buffer.size()));
  vrel::Module module;
  try {
    vrel::parseIOData(buffer, typeName, module);
  } catch (const tavlo::AutomationError& e) {
    if (e.number() != tavlo::ErrorNumber::SubscriptOutOfRange) std::abort();
  }
  // Slot numbers are bytes, so no array grows beyond 256 entries.
  if (module.MySlot.size() > 256 || module.MySlotData.size() > 256 ||
      module.MySlotStatesA.size() > 256 || module.MySlotStatesB.size() > 256)
    std::abort();
  return 0;
}
