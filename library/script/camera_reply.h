// The smart camera's replies as lines: the bytes that arrive on the connection are split into
// lines (at CR LF; a bare LF ends a line too), and a camera command's reply is read from them:
// its status line, then, for a value request answered "1", its value line. Kept apart from the
// socket, so a reply split over any number of arrivals reads the same as one in a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

class CameraLines {
 public:
  // The buffer never holds more; a peer that sends more without it being read loses its oldest
  // bytes.
  static constexpr size_t kMaxHeld = 256 * 1024;

  // Adds arrived bytes; returns how many of the oldest were dropped to stay within the bound.
  size_t append(std::string_view bytes);
  // The next whole line without its line end, or nullopt while none is whole.
  std::optional<std::string> takeLine();
  // Everything held (whole lines and a partial one) as it arrived, and empties the buffer.
  std::string takeAll();
  bool empty() const { return held_.empty(); }
  size_t size() const { return held_.size(); }

 private:
  std::string held_;
  // Bytes from the start of held_ known to hold no line end.
  size_t scanned_ = 0;
};

// What the first line of a reply means, and how it is logged.
struct CameraStatus {
  bool success = false;
  std::string logText;
  int16_t level = 0;
};
// "1" done, "0" unknown command, "-1" and "-2" failed, anything else logged as it stands.
CameraStatus cameraStatusOf(std::string_view statusLine);

// The reply to one command, read line by line.
class CameraReplyReader {
 public:
  explicit CameraReplyReader(bool valueExpected) : valueExpected_(valueExpected) {}
  // Takes the reply's lines from the buffer (and no more); true once the reply is whole.
  bool read(CameraLines& lines);
  bool complete() const { return complete_; }
  const std::optional<std::string>& statusLine() const { return status_; }
  // The value line, when the status was "1" and a value was expected.
  const std::optional<std::string>& value() const { return value_; }

 private:
  bool valueExpected_;
  bool complete_ = false;
  std::optional<std::string> status_;
  std::optional<std::string> value_;
};

}  // namespace korrin
