// DRIScan: the engine's creatable compiler class ("DRIEngine.DRIScan"). Each object has its own
// compiler with its limits and the diagnostics of its last compile, and a cursor over them.
// One object is used by one caller at a time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/compiler/program_scanner.h"
#include "engine/engine_factory.h"
#include "engine/idri_errors.h"
#include "engine/idri_scan.h"
#include "engine/nullable_text.h"

namespace dri {

class DRIScan : public EngineObject, public IDRIScan, public IDRIErrors {
 public:
  static constexpr const char* kProgId = "DRIEngine.DRIScan";
  static constexpr const char* kVersionedProgId = "DRIEngine.DRIScan.1";

  // IDRIScan
  void scan(NullableText program) override;
  void scanFile(NullableText fileName) override;
  int32_t makeDVX(NullableText fileName) override;
  int32_t makeDVX2(NullableText fileName, NullableText dvxFileName) override;

  // IDRIErrors
  int32_t noOfWarnings() override;
  int32_t noOfErrors() override;
  int32_t maxErrors() override;
  void setMaxErrors(int32_t limit) override;
  int32_t maxWarnings() override;
  void setMaxWarnings(int32_t limit) override;
  void goFirst() override;
  void goNext() override;
  std::string description() override;
  int32_t code() override;
  int32_t line() override;
  int32_t column() override;
  int32_t isWarning() override;

 private:
  // The entry at the cursor; engine code 33 past the last one.
  const CError& current() const;

  CProgramScanner scanner_;
  int32_t cursor_ = 0;
};

}  // namespace dri
