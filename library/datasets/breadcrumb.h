// Breadcrumbs of the dataset tree: the keys of the tree items from a chosen item up to the root,
// joined by "."; read here into the dataset and path keys they name.
#pragma once

#include <string>
#include <string_view>

namespace korrin {

struct Breadcrumb {
  enum class Kind {
    Other,       // the first part names neither a path nor a folder of free points
    Path,        // "<path>path.<dataset>paths.<dataset>dataset..."
    FreePoints,  // "<dataset>nodes.<dataset>dataset..."
    Invalid,     // a path or free-points form that cannot be read (empty, too few parts)
  };
  Kind kind = Kind::Other;
  // Decimal texts of the keys (the collection keys), empty when the form has none.
  std::string datasetKey;
  std::string pathKey;
};

// Reads the first three parts of a breadcrumb; everything after them is ignored.
Breadcrumb parseBreadcrumb(std::string_view text);

// The number formed by the leading digits of a tree key, as plain decimal text ("012path" ->
// "12"); the empty text when the key does not start with a digit.
std::string leadingKeyText(std::string_view part);

}  // namespace korrin
