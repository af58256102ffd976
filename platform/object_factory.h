// Creation of objects by programmatic identifier ("Vrel.EBCComm"), in place of the registry's
// class factories: a module registers its creatable classes through an explicit call, and a
// caller creates an object by identifier without linking to the module that provides it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dispatch.h"

namespace tavlo {

using ObjectFactory = std::function<std::shared_ptr<Dispatch>()>;

// Registers a class under its identifier (matched without regard to case); a second
// registration of the same identifier replaces the first.
void registerCreatableClass(std::string progId, ObjectFactory factory);

// Whether a class is registered under the identifier.
bool isCreatableClass(std::string_view progId);

// A new object of the class registered under the identifier. An unknown identifier, or a
// factory that makes nothing, is "can't create object" (429); an error of the factory itself
// reaches the caller as it is.
std::shared_ptr<Dispatch> createObject(std::string_view progId);

}  // namespace tavlo
