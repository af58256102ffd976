// Compound files (the published structured-storage format) read whole into memory and written
// whole: a tree of storages and streams, through libgsf. The tree keeps its elements in the
// order the file lists them; names are looked up without regard to case over the listed
// elements, as the format compares them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tuner {

struct CompoundElement {
  std::string name;
  bool storage = false;
  // A stream's bytes.
  std::string bytes;
  // A storage's elements, in the order listed.
  std::vector<CompoundElement> children;

  // The listed element of that name, compared without regard to case; null when none.
  CompoundElement* child(std::string_view wanted);
  const CompoundElement* child(std::string_view wanted) const;
  // Removes the element of that name; false when there is none.
  bool remove(std::string_view wanted);
};

// True when the two names are equal without regard to case.
bool sameElementName(std::string_view a, std::string_view b);

// The tree of a compound file's bytes (the root storage unnamed); nullopt when the bytes are no
// compound file or one of its streams cannot be read whole.
std::optional<CompoundElement> parseCompoundFile(std::string_view bytes);
// The bytes of a compound file holding the root's elements; nullopt when they cannot be made.
std::optional<std::string> composeCompoundFile(const CompoundElement& root);

}  // namespace tuner
