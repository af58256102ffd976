// The base of every object that scripts and late-bound callers reach by member name.
#pragma once

#include <memory>

#include "platform/variant.h"

namespace tavlo {

class ClassInfo;

// Walks the items of an object for For Each.
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  // Stores the next item and returns true, or returns false at the end.
  virtual bool next(Variant& item) = 0;
};

class Dispatch : public std::enable_shared_from_this<Dispatch> {
 public:
  virtual ~Dispatch() = default;
  // The member table of the object's class.
  virtual const ClassInfo& classInfo() const = 0;
  // For Each over the object; null when it cannot be enumerated.
  virtual std::unique_ptr<Enumerator> enumerate() { return nullptr; }
};

}  // namespace tavlo
