// Fuzz target: whatever bytes a peer sends back, the link's reply, line and exact reads, the
// RCKS check, an upload and the host-mode firmware and status replies end with a result or an
// engine code, never with a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dri_exception.h"
#include "engine/host_mode_engine.h"
#include "engine/motor_link.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace {

template <class Body>
void ignoringEngineCodes(Body&& body) {
  try {
    body();
  } catch (const dri::CDRIException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tavlo::testing::ScopedSettingsFolders settings;
  static tavlo::testing::TempFolder temp;
  static const std::string uploadFile = temp.file("upload.txt");

  tavlo::testing::ScriptedSerialLine line;
  dri::CMotorLink link(line.opener(), [](std::chrono::milliseconds) {});
  link.open();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t third = size / 3;

  // A reply line, then what arrives while lines are polled and exact counts read.
  line.queueReply(bytes.substr(0, third));
  ignoringEngineCodes([&] { link.sendCommandGetReply("RP", -1, true); });
  link.clearBuffer();
  line.feed(bytes.substr(third, third));
  for (int i = 0; i < 4; ++i) {
    ignoringEngineCodes([&] {
      if (link.pollLine()) (void)link.polledLine().size();
      (void)link.readExact(3);
    });
  }
  // An upload whose RCKS report passes and whose program bytes are the rest.
  link.clearBuffer();
  line.answer("\x81RCKS", "000000 000000 P\r");
  line.answer("\x81UPLOAD", bytes.substr(2 * third));
  ignoringEngineCodes([&] { link.upload(1, uploadFile, false); });

  // Host mode: the motor's RSP reply and its status replies come from the input.
  link.clearBuffer();
  const std::string tail = bytes.substr(2 * third);
  line.answer("\x81RSP", tail.substr(0, tail.find('\r')) + "\r");
  line.answer("\x81RBs", "0\r");
  line.answer("\x81Q", tail.substr(tail.size() / 2));
  dri::CHostModeEngine engine(link);
  ignoringEngineCodes([&] {
    engine.initialize(1);
    engine.writePosition(1, 1);
    engine.writeClock(0, 0);
    (void)engine.checkStatus(1);
    (void)engine.slotsNeeded(1);
    (void)engine.currentClock(1);
  });
  return 0;
}
