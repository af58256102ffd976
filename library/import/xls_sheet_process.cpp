// The library's side of the sheet reader process: start it, bound it (its time, output and
// memory), decode its answer.
#include "library/import/xls_sheet_process.h"

#include <cstring>

#include "library/foundation/text_file.h"
#include "library/import/helper_process.h"
#include "library/import/sheet_table_codec.h"
#include "platform/automation_error.h"
#include "platform/helper_process.h"
#include "platform/value_rules.h"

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
                        std::chrono::milliseconds deadline) {
  // A device, a pipe or a file over the limit is refused before the reader is started.
  checkFileToRead(path, FileKind::Import);
  const std::string reader = helperProgramPath(kReaderProgram);
  const tavlo::HelperOutcome outcome =
      tavlo::runHelperProgram(reader, {path, std::string(sheetName)}, std::nullopt,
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
  const std::string damaged = "The file " + path + " is damaged and cannot be read";
  if (outcome.tooMuchOutput || outcome.exitCode != 0) fail(damaged);
  return decodeSheetResult(outcome.output, damaged);
}

}  // namespace korrin
