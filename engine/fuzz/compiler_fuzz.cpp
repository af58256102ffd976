// Fuzz target over the whole motor-language compiler: RTF stripping, lines, tokens, the
// statement checks and the compiled file, with small and default diagnostic limits. Checks the
// invariants of the diagnostics and links, and the structure of every compiled file, and aborts
// when one fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/compiler/program_scanner.h"
#include "engine/tests/dvx_structure.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkInvariants(const dri::CProgramScanner& scanner) {
  const dri::DiagnosticList& list = scanner.diagnostics();
  require(static_cast<int64_t>(list.entries().size()) <= list.capacity());
  int32_t errors = 0;
  int32_t warnings = 0;
  for (const dri::CError& e : list.entries())
    (e.isWarning() ? warnings : errors)++;
  require(errors == list.errors() && warnings == list.warnings());
  const auto tokenCount = static_cast<dri::TokenRef>(scanner.tokens().size());
  for (const dri::ProgramToken& t : scanner.tokens()) {
    require(t.nextBranch >= dri::kNoToken && t.nextBranch < tokenCount);
    require(t.blockLink >= dri::kNoToken && t.blockLink < tokenCount);
  }
  require(scanner.labels().definitions().size() <= dri::LabelList::kMaxDefinitions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the limits, so the paths of full lists are reached too.
  const uint8_t limits = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  dri::stripRtf(text);

  dri::CProgramScanner scanner;
  if (limits & 0x80) {
    scanner.diagnostics().setMaxErrors(1 + (limits & 0x7));
    scanner.diagnostics().setMaxWarnings(1 + ((limits >> 3) & 0x7));
  }
  scanner.compileText(text);
  checkInvariants(scanner);
  if (scanner.diagnostics().errors() == 0) {
    const std::string file = scanner.programFileBytes();
    const std::string problem = dri::testing::checkProgramFileStructure(file);
    if (!problem.empty()) {
      std::fprintf(stderr, "compiled file: %s\n%s\n", problem.c_str(), file.c_str());
      std::abort();
    }
  }
  return 0;
}
