// The classes a program may create without any registration (New Collection). Their objects
// belong to the program: they live on the interpreter thread, so calls to them are made there
// directly instead of going to the host.
#pragma once

#include <memory>
#include <string_view>
#include <typeinfo>

#include "platform/collection.h"

namespace tavlo::basic {

// A Collection the program made itself.
class ProgramCollection final : public Collection {};

// The class table of a built-in class by name, or null.
const ClassInfo* findProgramClass(std::string_view name);
// A new object of a built-in class; null when there is no such class.
std::shared_ptr<Dispatch> createProgramObject(std::string_view name);
// True for objects the program made itself. An exact type test: it is on the path of every
// call to an object, and a cast across libraries would cost more than the call.
inline bool isProgramObject(const Dispatch* object) {
  return object && typeid(*object) == typeid(ProgramCollection);
}

}  // namespace tavlo::basic
