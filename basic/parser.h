// Parser: recursive descent from tokens to the syntax tree of one module. Each function reads
// one grammar rule, written as its comment. The first error ends the parse with its line and
// column (CompileError).
#pragma once

#include <string_view>

#include "basic/ast.h"

namespace tavlo::basic {

ast::Module parseModule(std::string_view text);

}  // namespace tavlo::basic
