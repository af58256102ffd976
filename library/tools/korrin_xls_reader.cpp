// korrin-xls-reader: the library's sheet reader process. Reads one worksheet of the .xls file on
// its standard input (the bytes that the library checked, in a sealed memory file) and writes it,
// or the reason it cannot be read, to its standard output in the library's encoded form.
// Arguments: the file's name for the descriptions, the sheet name and, optionally, the most
// records the library keeps (by default all that the format holds). The library bounds its memory
// and processor time before it starts (xls_sheet_process.cpp).
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "library/import/sheet_table_codec.h"
#include "library/import/xls_reader.h"
#include "platform/automation_error.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  size_t mostRecords = korrin::kXlsSheetLimits.records;
  if (argc == 4) {
    const char* end = argv[3] + std::strlen(argv[3]);
    const auto [stop, error] = std::from_chars(argv[3], end, mostRecords);
    if (error != std::errc() || stop != end) return 2;
  }
  const std::string path = argv[1];
  std::string answer;
  try {
    answer = korrin::encodeSheetTable(
        korrin::readXlsSheetHere("/proc/self/fd/0", path, argv[2], mostRecords));
  } catch (const tavlo::AutomationError& e) {
    answer = korrin::encodeSheetFailure(e.description());
  } catch (const std::bad_alloc&) {
    answer = korrin::encodeSheetFailure("The file " + path + " is too large to be read");
  }
  size_t written = 0;
  while (written < answer.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, answer.data() + written, answer.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    written += static_cast<size_t>(n);
  }
  return 0;
}
