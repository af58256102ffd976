// Compiler: resolves the names of a parsed module once (locals and parameters to slots, module
// variables to fixed storage, procedures to their compiled bodies, registered names to lookups)
// and builds the typed nodes the interpreter runs. Errors carry line and column.
#pragma once

#include <memory>
#include <string>

#include "basic/ast.h"
#include "basic/extension_registry.h"
#include "basic/program.h"

namespace tavlo::basic {

struct CompileOptions {
  const ExtensionRegistry* registry = nullptr;
  std::string entryName = "Main";
  std::string programName;
};

// Throws CompileError.
std::unique_ptr<Program> compileProgram(const ast::Module& module, const CompileOptions& options);

}  // namespace tavlo::basic
