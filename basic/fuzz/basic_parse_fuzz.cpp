// Fuzz target of the program text front end: decoding, lexing, parsing and compiling arbitrary
// bytes must end in a program or a CompileError, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/compile_error.h"
#include "basic/compiler.h"
#include "basic/parser.h"
#include "basic/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      tavlo::basic::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const tavlo::basic::ast::Module module = tavlo::basic::parseModule(text);
    tavlo::basic::CompileOptions options;
    tavlo::basic::compileProgram(module, options);
  } catch (const tavlo::basic::CompileError&) {
  }
  return 0;
}
