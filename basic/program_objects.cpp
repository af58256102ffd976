// Built-in classes of programs.
#include "basic/program_objects.h"

#include "platform/text_case.h"

namespace tavlo::basic {

const ClassInfo* findProgramClass(std::string_view name) {
  if (equalsNoCase(name, "Collection")) {
    return &ProgramCollection().classInfo();  // the class table is shared by all collections
  }
  return nullptr;
}

std::shared_ptr<Dispatch> createProgramObject(std::string_view name) {
  if (equalsNoCase(name, "Collection")) return std::make_shared<ProgramCollection>();
  return nullptr;
}

}  // namespace tavlo::basic
