// The progress notifications of a program download, in place of a window message.
#pragma once

#include <cstdint>
#include <functional>

namespace dri {

// Started with the file's size before the first program byte, Sent with the bytes sent so far
// after each full 8-byte chunk, Finished with 0 at the end.
enum class DownloadProgress : int32_t { Started = 1, Sent = 2, Finished = 3 };
// Answers a notification: false to Started or Sent aborts the download.
using DownloadNotification = std::function<bool(DownloadProgress stage, int32_t value)>;

}  // namespace dri
