// DRIScan: compiles through its CProgramScanner and walks the diagnostics; every member runs
// inside the engine boundary of its interface.
#include "engine/dri_scan.h"

#include "engine/engine_boundary.h"

namespace dri {
namespace {

// Runs compiles on the object's own scanner and lets the caller step through the resulting
// diagnostics by a cursor. A compile call puts the cursor back to the first entry; goNext moves
// it, and description, code, line, column and isWarning read the entry it stands on through
// current(). Compile failures are logged under IDRIScan, diagnostic access under IDRIErrors.
constexpr EngineInterface kScan = EngineInterface::IDRIScan;
constexpr EngineInterface kErrors = EngineInterface::IDRIErrors;

// Call it inside guardMember, so that the null case reaches callers as an automation error. An
// empty name passes.
std::string required(NullableText text) {
  if (!text) throw CDRIException(EngineCode::InvalidData);
  return std::string(*text);
}

// Both identifiers make the same class, with a new object and its own scanner for each creation.
const EngineClassRegistration kRegistration(DRIScan::kProgId,
                                            [] { return std::make_shared<DRIScan>(); });
const EngineClassRegistration kVersionedRegistration(DRIScan::kVersionedProgId,
                                                     [] { return std::make_shared<DRIScan>(); });

}  // namespace

void DRIScan::scan(NullableText program) {
  guardMember(kScan, [&] {
    // Null returns before the reset, so the last diagnostics and the cursor stay in place.
    if (!program) return;
    cursor_ = 0;
    scanner_.compileText(std::string(*program));
  });
}

void DRIScan::scanFile(NullableText fileName) {
  guardMember(kScan, [&] {
    const std::string name = required(fileName);
    // Reset before compiling, so the cursor is at the start even when the compile throws.
    cursor_ = 0;
    scanner_.compileFile(name);
  });
}

int32_t DRIScan::makeDVX(NullableText fileName) {
  return guardMember(kScan, [&] {
    const std::string name = required(fileName);
    cursor_ = 0;
    return scanner_.makeProgramFile(name) ? 1 : 0;
  });
}

int32_t DRIScan::makeDVX2(NullableText fileName, NullableText dvxFileName) {
  return guardMember(kScan, [&] {
    if (!fileName || !dvxFileName) throw CDRIException(EngineCode::InvalidData);
    cursor_ = 0;
    return scanner_.writeProgramFile(std::string(*fileName), std::string(*dvxFileName)) ? 1 : 0;
  });
}

int32_t DRIScan::noOfWarnings() {
  return guardMember(kErrors, [&] { return scanner_.diagnostics().warnings(); });
}

int32_t DRIScan::noOfErrors() {
  return guardMember(kErrors, [&] { return scanner_.diagnostics().errors(); });
}

int32_t DRIScan::maxErrors() {
  return guardMember(kErrors, [&] { return scanner_.diagnostics().maxErrors(); });
}

void DRIScan::setMaxErrors(int32_t limit) {
  guardMember(kErrors, [&] {
    // Zero and negative limits are refused and the old limit stays.
    if (limit < 1) throw CDRIException(EngineCode::InvalidData);
    scanner_.diagnostics().setMaxErrors(limit);
  });
}

int32_t DRIScan::maxWarnings() {
  return guardMember(kErrors, [&] { return scanner_.diagnostics().maxWarnings(); });
}

void DRIScan::setMaxWarnings(int32_t limit) {
  guardMember(kErrors, [&] {
    if (limit < 1) throw CDRIException(EngineCode::InvalidData);
    scanner_.diagnostics().setMaxWarnings(limit);
  });
}

void DRIScan::goFirst() {
  guardMember(kErrors, [&] { cursor_ = 0; });
}

void DRIScan::goNext() {
  guardMember(kErrors, [&] {
    const auto count = static_cast<int64_t>(scanner_.diagnostics().entries().size());
    // With two entries the first call moves 0 to 1; the second moves to 2 and throws. The cursor
    // then stays at 2, so current() throws as well until goFirst or a new compile. With no entries
    // the first call already throws.
    if (cursor_ < count) ++cursor_;
    if (cursor_ >= count) throw CDRIException(EngineCode::NoMoreErrors);
  });
}

const CError& DRIScan::current() const {
  const auto& entries = scanner_.diagnostics().entries();
  // The sign is tested before the cast, which would turn a negative cursor into a huge index. An
  // empty list throws even at 0.
  if (cursor_ < 0 || static_cast<size_t>(cursor_) >= entries.size())
    throw CDRIException(EngineCode::NoMoreErrors);
  return entries[static_cast<size_t>(cursor_)];
}

std::string DRIScan::description() {
  return guardMember(kErrors, [&] { return current().text; });
}

int32_t DRIScan::code() {
  return guardMember(kErrors, [&] { return current().code; });
}

int32_t DRIScan::line() {
  return guardMember(kErrors, [&] { return current().line; });
}

int32_t DRIScan::column() {
  return guardMember(kErrors, [&] { return current().column; });
}

int32_t DRIScan::isWarning() {
  return guardMember(kErrors, [&] { return current().isWarning() ? 1 : 0; });
}

}  // namespace dri
