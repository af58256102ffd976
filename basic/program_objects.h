// The classes a program may create without any registration (New Collection). Their objects
// belong to the program: they live on the interpreter thread, so calls to them are made there
// directly instead of going to the host.
#pragma once

#include <memory>
#include <string_view>

#include "platform/collection.h"

namespace tavlo::basic {

// Marks an object made by the program itself.
class ProgramObject {
 public:
  virtual ~ProgramObject() = default;
};

class ProgramCollection final : public Collection, public ProgramObject {};

// The class table of a built-in class by name, or null.
const ClassInfo* findProgramClass(std::string_view name);
// A new object of a built-in class; null when there is no such class.
std::shared_ptr<Dispatch> createProgramObject(std::string_view name);
// True for objects the program made itself.
inline bool isProgramObject(const Dispatch* object) {
  return dynamic_cast<const ProgramObject*>(object) != nullptr;
}

}  // namespace tavlo::basic
