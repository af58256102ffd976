// Fuzz target of the .xls worksheet reader along the program's own path (readXlsSheet): bytes that
// do not start as a compound file, or whose compound-file structure is at fault, are refused
// there; only the rest reaches the reader, here in this process and in the sheet reader process
// in the program, from a sealed memory file opened by its /proc path. Any such content must be
// read or refused cleanly; a table read keeps within the format's limits, its cells in rising
// columns within the headings, and comes back the same through the encoded form in which the
// reader process answers.
// freexl can still fail on some inputs that pass the structure check (the reader process
// contains that in the program); run this target in fork mode with -ignore_crashes=1 so that
// such a failure does not end the run (CONTRIBUTING.md). Its committed corpus, replayed in
// process under ctest, holds only inputs that the current freexl reads safely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/import/fuzz/sheet_table_checks.h"
#include "library/import/sheet_table_codec.h"
#include "library/import/xls_reader.h"
#include "platform/automation_error.h"
#include "platform/compound_file_check.h"
#include "platform/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!tavlo::startsAsCompoundFile(bytes)) return 0;
  if (tavlo::compoundFileFault(bytes)) return 0;

  const tavlo::FileDescriptor input = tavlo::sealedMemoryFile(bytes, "workbook");
  if (input.get() < 0) std::abort();
  korrin::SheetTable table;
  try {
    table = korrin::readXlsSheetHere("/proc/self/fd/" + std::to_string(input.get()), "workbook.xls",
                                     "sheet1");
  } catch (const tavlo::AutomationError&) {
    return 0;
  }
  if (!korrin::fuzz::keepsShape(table, korrin::kXlsSheetLimits)) std::abort();
  const std::string answer = korrin::encodeSheetTable(table);
  try {
    if (!korrin::fuzz::sameTable(
            korrin::decodeSheetResult(answer, "bad answer", korrin::kXlsSheetLimits), table))
      std::abort();
  } catch (const tavlo::AutomationError&) {
    std::abort();
  }
  return 0;
}
