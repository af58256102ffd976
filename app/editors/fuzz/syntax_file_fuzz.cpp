// Fuzz target: whatever a keyword colouring file holds, reading it either gives tables or fails
// with an automation error; with tables, colouring the file's own text as a program, whole and at
// every caret, gives runs that lie inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/editors/keyword_colouring.h"
#include "app/editors/syntax_file.h"
#include "library/foundation/text_file.h"
#include "platform/automation_error.h"

namespace {

void checkRuns(const std::vector<tavlo::editors::ColourRun>& runs, qsizetype length) {
  for (const tavlo::editors::ColourRun& run : runs)
    if (run.start < 0 || run.length < 0 || run.start + run.length > length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      korrin::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  tavlo::editors::SyntaxTables tables;
  try {
    tables = tavlo::editors::parseSyntaxText(text, "fuzz");
  } catch (const tavlo::AutomationError&) {
    return 0;
  }
  const QString program = QString::fromStdString(text).left(4096);
  checkRuns(tavlo::editors::highlightAll(program, tables), program.size());
  for (int caret = 0; caret <= program.size(); ++caret)
    checkRuns(tavlo::editors::highlightAtCaret(program, caret, 0, tables), program.size());
  return 0;
}
