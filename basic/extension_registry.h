// The names a host binds into programs: objects under dotted names ("tavlo", "Pallet.Line1")
// and registered types ("Point"). Hosts register from any thread, also while a program runs;
// a running program sees changes through the generation number and looks names up again.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dispatch.h"
#include "platform/text_case.h"

namespace tavlo::basic {

class ExtensionRegistry {
 public:
  // Registers by prefix: "-name." or ".name." binds the dotted name to the object; "~" makes
  // the object's class a type. Parts may be reserved words ("Global.P1"): programs write them
  // followed by a dot. Refused (false): a name that is not a dotted identifier, or a binding
  // that would replace an object of another class or a type.
  bool add(std::string_view prefix, std::shared_ptr<Dispatch> object);
  void clear();

  struct Match {
    std::shared_ptr<Dispatch> object;
    size_t segments = 0;  // how many of the given names the binding covers
  };
  // The longest registered dotted name made of the first names of the chain.
  Match longest(std::span<const std::string> names) const;
  bool hasPrefixName(std::string_view first) const;

  // A registered type by name: its class table (null when none).
  const ClassInfo* findType(std::string_view name) const;

  // Changes with every registration.
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  // True when the text is a dotted name of identifiers (reserved words included).
  static bool isDottedName(std::string_view name);

 private:
  using Map = std::unordered_map<std::string, std::shared_ptr<Dispatch>, NoCaseHash, NoCaseEqual>;
  mutable std::mutex mutex_;
  Map objects_;
  std::unordered_map<std::string, const ClassInfo*, NoCaseHash, NoCaseEqual> types_;
  // How many dotted names start with each first name, for quick misses.
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> firstNames_;
  std::atomic<uint64_t> generation_{1};
};

}  // namespace tavlo::basic
