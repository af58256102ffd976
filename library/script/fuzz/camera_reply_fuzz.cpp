// Fuzz target of the camera reply reader: any bytes, split into arrivals of any sizes, must read
// into lines without line ends, stay within the buffer's bound, and give replies whose value
// exists only for a value request answered "1"; the status line's log text holds no control
// character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/script/camera_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the arrival size and whether values are expected.
  const size_t chunk = (data[0] & 0x3F) + 1;
  bool valueExpected = data[0] & 0x40;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  korrin::CameraLines lines;
  korrin::CameraReplyReader reader(valueExpected);
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    lines.append(bytes.substr(at, chunk));
    if (lines.size() > korrin::CameraLines::kMaxHeld) std::abort();
    if (!reader.read(lines)) continue;
    const auto& status = reader.statusLine();
    if (!status || status->find('\n') != std::string::npos) std::abort();
    if (reader.value() && (!valueExpected || *status != "1")) std::abort();
    if (reader.value() && reader.value()->find('\n') != std::string::npos) std::abort();
    // Whatever the camera sent, its status reaches the log without a control character.
    for (const char c : korrin::cameraStatusOf(*status).logText)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    valueExpected = !valueExpected;
    reader = korrin::CameraReplyReader(valueExpected);
  }
  while (auto line = lines.takeLine()) {
    if (line->find('\n') != std::string::npos) std::abort();
  }
  if (lines.takeAll().find('\n') != std::string::npos) std::abort();
  if (!lines.empty()) std::abort();
  return 0;
}
