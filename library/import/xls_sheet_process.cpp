// The library's side of the sheet reader process: read the workbook once, check its structure,
// hand the reader exactly those bytes, bound it, decode its answer.
#include "library/import/xls_sheet_process.h"

#include <algorithm>
#include <cstring>

#include "library/foundation/text_file.h"
#include "library/import/helper_process.h"
#include "library/import/sheet_table_codec.h"
#include "library/import/xls_reader.h"
#include "platform/automation_error.h"
#include "platform/compound_file_check.h"
#include "platform/helper_process.h"
#include "platform/memory_file.h"
#include "platform/value_rules.h"
#include "platform/whole_file.h"

namespace korrin {

namespace {

constexpr const char* kReaderProgram = "korrin-xls-reader";
// The largest answer accepted: far above what the largest .xls sheet gives.
constexpr size_t kLargestAnswer = size_t{512} << 20;

[[noreturn]] void fail(std::string description) {
  throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric, std::move(description));
}

}  // namespace

SheetTable readXlsSheet(const std::string& path, std::string_view sheetName,
                        std::chrono::milliseconds deadline, size_t mostRecords) {
  // A device, a pipe or a file over the limit is refused before it is opened.
  checkFileToRead(path, FileKind::Import);
  // Read once: the checks below and the reader see the same bytes, whatever happens to the file
  // meanwhile.
  const tavlo::WholeFileRead read = tavlo::readRegularFile(path, fileSizeLimit(FileKind::Import));
  if (!read.ok()) fail("The file " + path + " cannot be opened");
  const std::string damaged = "The file " + path + " is damaged and cannot be read";
  // freexl follows the compound file's tables and chains as they claim, so a file whose
  // structure is wrong (counts beyond the file, chains that loop or run outside it) never
  // reaches it.
  if (!tavlo::startsAsCompoundFile(read.bytes)) fail(notAWorkbook(path));
  if (tavlo::compoundFileFault(read.bytes)) fail(damaged);

  const tavlo::FileDescriptor input = tavlo::sealedMemoryFile(read.bytes, "workbook");
  if (input.get() < 0) fail("The file " + path + " cannot be opened");
  const SheetLimits limits{std::min(mostRecords, kXlsSheetLimits.records), kXlsSheetLimits.columns};
  const std::string reader = helperProgramPath(kReaderProgram);
  const tavlo::HelperOutcome outcome = tavlo::runHelperProgram(
      reader, {path, std::string(sheetName), std::to_string(limits.records)}, input.get(),
      {deadline, kLargestAnswer, helperProcessMemoryLimit()});
  if (outcome.startFailure) {
    fail("The workbook reader " + reader + " cannot be started (" +
         std::strerror(outcome.startFailure->error) + "); is the program installed completely?");
  }
  if (outcome.timedOut) {
    fail("Reading the file " + path + " took longer than " +
         tavlo::doubleToText(static_cast<double>(deadline.count()) / 1000.0) +
         " seconds; it was given up");
  }
  if (outcome.tooMuchOutput || outcome.exitCode != 0) fail(damaged);
  return decodeSheetResult(outcome.output, damaged, limits);
}

}  // namespace korrin
