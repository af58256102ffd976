// tavlo-smpc: compiles a motor-language program file into the compiled program file (".dvx")
// that is downloaded into a motor, and prints the diagnostics, one line each as
// "file:line:column: error|warning code: text" (lines and columns counted from 1, as editors
// show them). Exit status 0 without errors, 1 when the program has errors (no file is written
// then), 2 when a file cannot be read or written or the command line is wrong.
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dri_scan.h"
#include "engine/engine_factory.h"
#include "platform/automation_error.h"

namespace {

// Turns the command line into limits and paths, then drives one engine object through two
// interfaces: one compiles, the other takes the limits and holds the diagnostics. The limits are
// therefore set before the scan and the diagnostics read after it. Errors in the program show up
// in the final count, while an AutomationError means the run itself failed.
constexpr const char* kUsage =
    "usage: tavlo-smpc [-o OUTPUT | --check] [--max-errors N] [--max-warnings N] PROGRAM\n"
    "Compiles a motor-language program (plain text or RTF) and prints its errors and warnings.\n"
    "  -o OUTPUT          write the compiled program there (default: PROGRAM with its\n"
    "                     extension replaced by .dvx)\n"
    "  --check            check the program only, write nothing\n"
    "  --max-errors N     stop after N errors (default 50)\n"
    "  --max-warnings N   stop at the next error after N warnings (default 50)\n";

// Accepts the text only if from_chars consumes all of it: "12" passes, while "12x", "+5", an empty
// text, 0 and a number beyond 32 bits fail.
bool parseLimit(std::string_view text, int32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1;
}

void printDiagnostics(const std::string& file, dri::IDRIErrors& errors) {
  const int32_t count = errors.noOfErrors() + errors.noOfWarnings();
  errors.goFirst();
  for (int32_t i = 0; i < count; ++i) {
    // Steps before each entry but the first, so the cursor never moves past the last one.
    if (i > 0) errors.goNext();
    const char* kind = errors.isWarning() ? "warning" : "error";
    const std::string text = errors.description();
    if (errors.line() < 0) {
      std::printf("%s: %s %d: %s\n", file.c_str(), kind, errors.code(), text.c_str());
    } else {
      std::printf("%s:%d:%d: %s %d: %s\n", file.c_str(), errors.line() + 1, errors.column() + 1,
                  kind, errors.code(), text.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int32_t maxErrors = 50;
  int32_t maxWarnings = 50;
  bool checkOnly = false;
  std::optional<std::string> output;
  std::string program;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An option that stands last without its value matches no branch and ends in the usage text.
    if ((arg == "--max-errors" || arg == "--max-warnings") && i + 1 < argc) {
      if (!parseLimit(argv[++i], arg == "--max-errors" ? maxErrors : maxWarnings)) {
        // The index already points at the value, so the option's name is one place back.
        std::fprintf(stderr, "tavlo-smpc: %s needs a whole number of at least 1\n", argv[i - 1]);
        return 2;
      }
    } else if (arg == "-o" && i + 1 < argc && !output) {
      output = argv[++i];
    } else if (arg == "--check") {
      // A conflict with -o is checked after the loop, since the two may come in either order.
      checkOnly = true;
    } else if (!arg.starts_with("-") && program.empty()) {
      program = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (program.empty() || (checkOnly && output)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const std::shared_ptr<dri::EngineObject> object = dri::createEngineObject(dri::DRIScan::kProgId);
  const auto scan = std::dynamic_pointer_cast<dri::IDRIScan>(object);
  const auto errors = std::dynamic_pointer_cast<dri::IDRIErrors>(object);
  try {
    errors->setMaxErrors(maxErrors);
    errors->setMaxWarnings(maxWarnings);
    if (checkOnly) {
      scan->scanFile(program);
    } else if (output) {
      scan->makeDVX2(program, *output);
    } else {
      scan->makeDVX(program);
    }
    printDiagnostics(program, *errors);
  } catch (const tavlo::AutomationError& e) {
    // Shows what was found before the failure. A second failure while listing is dropped, so the
    // message below still names the first one.
    try {
      printDiagnostics(program, *errors);
    } catch (const tavlo::AutomationError&) {
    }
    std::fprintf(stderr, "tavlo-smpc: %s: %s\n", program.c_str(), e.description().c_str());
    return 2;
  }
  // Warnings alone leave the status at 0.
  return errors->noOfErrors() > 0 ? 1 : 0;
}
