// The built-in functions, statements-as-functions (MsgBox, Kill, Randomize, Wait) and constants
// of the language, looked up by name without regard to case (a trailing "$" is allowed).
#pragma once

#include <string_view>

#include "basic/expr_nodes.h"

namespace tavlo::basic {

struct BuiltinInfo {
  const char* name;
  int minArgs;
  int maxArgs;  // -1: any number
  Kind result;  // the static kind of the result (Variant when it varies)
  BuiltinFn fn;
};

const BuiltinInfo* findBuiltin(std::string_view name);
// A named constant (vbCrLf, vbYesNo, ...); false when there is none.
bool findBuiltinConstant(std::string_view name, Value& out);
// Names that programs may not use: they would reach the machine beside the registered objects.
bool isRefusedBuiltin(std::string_view name);

}  // namespace tavlo::basic
