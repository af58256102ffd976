// Parser: recursive descent from tokens to the syntax tree of one module. Each function reads
// one grammar rule, written as its comment. The first error ends the parse with its line and
// column (CompileError).
#pragma once

#include <functional>
#include <string_view>

#include "basic/ast.h"

namespace tavlo::basic {

// Tells whether a name is the first part of a registered dotted name. A reserved word that is
// one ("Global" of a dataset named so) followed directly by "." is read as that name.
using RegisteredNames = std::function<bool(std::string_view first)>;

ast::Module parseModule(std::string_view text, const RegisteredNames& registered = {});

}  // namespace tavlo::basic
