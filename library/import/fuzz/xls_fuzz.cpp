// Fuzz target of the in-process .xls worksheet reader: the bytes become an anonymous in-memory
// file that the reader opens by its /proc path; any content must be read or refused cleanly.
// freexl itself does not pass this (see the note in xls_reader.h); the target stays to test
// the next freexl and the reader's own code, and its committed corpus holds only inputs that
// the current freexl reads safely.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/import/xls_reader.h"
#include "platform/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("xls_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<size_t>(n);
  }
  try {
    const korrin::SheetTable table =
        korrin::readXlsSheetHere("/proc/self/fd/" + std::to_string(fd), "sheet1");
    for (const auto& record : table.records) {
      for (size_t c = 0; c < record.size(); ++c) {
        if (record[c].column >= table.columnCount()) std::abort();
        if (c > 0 && record[c].column <= record[c - 1].column) std::abort();
      }
    }
  } catch (const tavlo::AutomationError&) {
  }
  close(fd);
  return 0;
}
