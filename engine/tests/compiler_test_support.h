// Helpers shared by the compiler tests: compile a text and read its diagnostics compactly.
#pragma once

#include <string>

#include "engine/compiler/program_scanner.h"

namespace dri::testing {

// The diagnostics as "code@line:column" separated by blanks.
inline std::string diagnosticsText(const CProgramScanner& scanner) {
  std::string out;
  for (const CError& e : scanner.diagnostics().entries()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.code) + '@' + std::to_string(e.line) + ':' + std::to_string(e.column);
  }
  return out;
}

inline std::string compiled(const std::string& program, int32_t maxErrors = 50,
                            int32_t maxWarnings = 50) {
  CProgramScanner scanner;
  scanner.diagnostics().setMaxErrors(maxErrors);
  scanner.diagnostics().setMaxWarnings(maxWarnings);
  scanner.compileText(program);
  return diagnosticsText(scanner);
}

}  // namespace dri::testing
