// Automation arrays built from C++ containers.
#include "library/foundation/automation_values.h"

#include <memory>

namespace korrin {

// Copies the strings into a shared one-dimensional array with lower bound 0 and hands it out in a
// Variant; an empty span gives a count of 0.
tavlo::Variant textArray(std::span<const std::string> items) {
  auto array = std::make_shared<tavlo::VariantArray>(
      tavlo::VarType::String,
      std::vector<tavlo::ArrayBound>{{0, static_cast<int32_t>(items.size())}});
  for (size_t i = 0; i < items.size(); ++i)
    array->atOffset(i) = tavlo::Variant(items[i]);
  return tavlo::Variant(std::move(array));
}

}  // namespace korrin
