// IDRIScan: the compiler interface of the engine. Callers compile a motor-language program from
// text or from a file, and write the compiled program file (".dvx") that is downloaded into a
// motor; the findings are then read through IDRIErrors. A compile with errors is no failure:
// makeDVX returns 0 and writes nothing. Every failure is a tavlo::AutomationError whose help
// context carries the engine code (19 null name, 31 program too large or out of memory, 34
// source cannot be read, 35 compiled file cannot be written, 1 unexpected).
#pragma once

#include <cstdint>

#include "engine/nullable_text.h"

namespace dri {

class IDRIScan {
 public:
  virtual ~IDRIScan() = default;

  // Compiles the program text (the motors' 8-bit text, as a program file holds it). A null
  // text does nothing: the last diagnostics and the cursor stay.
  virtual void scan(NullableText program) = 0;
  // Reads the file (plain text or RTF) and compiles it.
  virtual void scanFile(NullableText fileName) = 0;
  // Compiles the file and, without errors, writes the compiled file beside it: the file name's
  // extension replaced by ".dvx" (prog_2.smp gives prog_2.dvx; prog gives prog.dvx). Returns 1
  // when it wrote the file, 0 when the compile found errors.
  virtual int32_t makeDVX(NullableText fileName) = 0;
  // As makeDVX, writing the compiled file under the given name.
  virtual int32_t makeDVX2(NullableText fileName, NullableText dvxFileName) = 0;
};

}  // namespace dri
