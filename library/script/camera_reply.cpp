// Line splitting and reply reading of the smart camera's protocol.
#include "library/script/camera_reply.h"

#include "library/foundation/log.h"
#include "library/foundation/peer_lines.h"

namespace korrin {

// Gathers the camera's bytes in a bounded buffer, cuts them into lines and reads a command's reply
// from those. CameraReplyReader takes at most two lines through takeLine and keeps its progress
// between calls, so read can be repeated after each append until it returns true.
size_t CameraLines::append(std::string_view bytes) {
  held_.append(bytes);
  if (held_.size() <= kMaxHeld) return 0;
  // A peer that floods the line loses its oldest bytes, never the memory of the library.
  const size_t dropped = held_.size() - kMaxHeld;
  held_.erase(0, dropped);
  // The mark moves with the bytes: 100 scanned and 30 dropped leave 70, and dropping more than was
  // scanned leaves 0.
  scanned_ = scanned_ > dropped ? scanned_ - dropped : 0;
  return dropped;
}

std::optional<std::string> CameraLines::takeLine() {
  const size_t end = held_.find('\n', scanned_);
  if (end == std::string::npos) {
    scanned_ = held_.size();
    return std::nullopt;
  }
  std::string line = held_.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  held_.erase(0, end + 1);
  scanned_ = 0;
  return line;
}

std::string CameraLines::takeAll() {
  scanned_ = 0;
  std::string all;
  all.swap(held_);
  return all;
}

CameraStatus cameraStatusOf(std::string_view statusLine) {
  if (statusLine == "1") return {true, "Vision - command successful", LogLevel::info};
  if (statusLine == "0") return {false, "Vision - command unknown", LogLevel::WARNING};
  if (statusLine == "-1" || statusLine == "-2")
    return {false, "Vision - command unsuccessful", LogLevel::Error};
  return {false, "Vision - " + escapedPeerText(statusLine), LogLevel::info};
}

bool CameraReplyReader::read(CameraLines& lines) {
  if (complete_) return true;
  // A status already taken survives a call that found no value line, so the next call waits for
  // the value alone.
  if (!status_) {
    status_ = lines.takeLine();
    if (!status_) return false;
    if (!valueExpected_ || *status_ != "1") {
      complete_ = true;
      return true;
    }
  }
  value_ = lines.takeLine();
  complete_ = value_.has_value();
  return complete_;
}

}  // namespace korrin
