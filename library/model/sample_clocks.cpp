// The time array of a generation and its script form.
#include "library/model/sample_clocks.h"

#include <memory>

#include "platform/automation_error.h"

namespace korrin {

// Reads clocks by the array's own index and copies them into a script array; with lower bound 1,
// index 3 is element 2 of values_.
int32_t SampleClocks::operator[](int32_t index) const {
  // When empty, upperBound() is one below lowerBound_, so no index passes.
  if (index < lowerBound_ || index > upperBound())
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return values_[static_cast<size_t>(index - lowerBound_)];
}

tavlo::Variant SampleClocks::toArray() const {
  auto array = std::make_shared<tavlo::VariantArray>(
      tavlo::VarType::Long, std::vector<tavlo::ArrayBound>{{lowerBound_, size()}});
  for (size_t i = 0; i < values_.size(); ++i)
    array->atOffset(i) = tavlo::Variant(values_[i]);
  return tavlo::Variant(std::move(array));
}

}  // namespace korrin
