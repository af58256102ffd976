// tavlo-smpc: compiles a motor-language program file and prints its diagnostics, one line each
// as "file:line:column: error|warning code: text" (lines and columns counted from 1, as editors
// show them). Exit status 0 without errors, 1 when the program has errors, 2 when the file
// cannot be read or the command line is wrong.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/compiler/program_scanner.h"
#include "engine/dri_exception.h"

namespace {

constexpr const char* kUsage =
    "usage: tavlo-smpc [--max-errors N] [--max-warnings N] PROGRAM\n"
    "Checks a motor-language program and prints its errors and warnings.\n";

bool parseLimit(std::string_view text, int32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1;
}

void printDiagnostic(const std::string& file, const dri::CError& entry) {
  const char* kind = entry.isWarning() ? "warning" : "error";
  if (entry.line < 0) {
    std::printf("%s: %s %d: %s\n", file.c_str(), kind, entry.code, entry.text.c_str());
  } else {
    std::printf("%s:%d:%d: %s %d: %s\n", file.c_str(), entry.line + 1, entry.column + 1, kind,
                entry.code, entry.text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int32_t maxErrors = dri::DiagnosticList::kDefaultLimit;
  int32_t maxWarnings = dri::DiagnosticList::kDefaultLimit;
  std::string program;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((arg == "--max-errors" || arg == "--max-warnings") && i + 1 < argc) {
      if (!parseLimit(argv[++i], arg == "--max-errors" ? maxErrors : maxWarnings)) {
        std::fprintf(stderr, "tavlo-smpc: %s needs a whole number of at least 1\n", argv[i - 1]);
        return 2;
      }
    } else if (!arg.starts_with("-") && program.empty()) {
      program = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (program.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  dri::CProgramScanner scanner;
  scanner.diagnostics().setMaxErrors(maxErrors);
  scanner.diagnostics().setMaxWarnings(maxWarnings);
  try {
    scanner.compileFile(program);
  } catch (const dri::CDRIException& e) {
    std::fprintf(stderr, "tavlo-smpc: %s: %s\n", program.c_str(), e.message().c_str());
    return 2;
  }
  for (const dri::CError& entry : scanner.diagnostics().entries())
    printDiagnostic(program, entry);
  return scanner.diagnostics().errors() > 0 ? 1 : 0;
}
