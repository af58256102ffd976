// Calls of the members of a program's own Collection (Add, Item, Count, Remove) made directly
// on the class with the arguments as values, without the late-bound member table: collections
// are the program's everyday containers, so these calls are on the fast path. The rules and
// errors are the late-bound ones: too many arguments 450, a required one left out 449, an
// unknown named argument 448.
#pragma once

#include <string_view>
#include <vector>

#include "basic/expr_nodes.h"
#include "basic/program_objects.h"

namespace tavlo::basic {

enum class CollectionMember : uint8_t { None, Add, Item, Count, Remove };

// The member a name reaches, or None for names the class does not have.
CollectionMember collectionMemberOf(std::string_view name);

// Calls the member with the arguments evaluated in order.
Value callCollection(Frame& f, ProgramCollection& collection, CollectionMember member,
                     std::vector<LateArg>& args);

// The collection behind a value when the program made it, else null.
inline ProgramCollection* programCollectionOf(const Value& v) {
  if (v.kind() != Kind::Object || v.isNothing()) return nullptr;
  Dispatch* object = v.objectRef().get();
  return isProgramObject(object) ? static_cast<ProgramCollection*>(object) : nullptr;
}

}  // namespace tavlo::basic
