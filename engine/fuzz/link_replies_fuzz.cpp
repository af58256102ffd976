// Fuzz target: whatever bytes a peer sends back, the link's reply, line and exact reads end with a
// result or an engine code, never with a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dri_exception.h"
#include "engine/motor_link.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tavlo::testing::ScopedSettingsFolders settings;
  static tavlo::testing::ScriptedSerialLine line;
  static dri::CMotorLink link(line.opener(), [](std::chrono::milliseconds) {});
  static const bool opened = (link.open(), true);
  (void)opened;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t half = size / 2;
  link.clearBuffer();
  try {
    line.queueReply(bytes.substr(0, half));
    link.sendCommandGetReply("RP", -1, true);
  } catch (const dri::CDRIException&) {
  }
  link.clearBuffer();
  line.feed(bytes.substr(half));
  for (int i = 0; i < 4; ++i) {
    try {
      if (link.pollLine()) (void)link.polledLine().size();
      (void)link.readExact(3);
    } catch (const dri::CDRIException&) {
    }
  }
  return 0;
}
