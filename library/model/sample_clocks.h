// The clocks of a generation's samples (its time array), in servo samples: one per sample from
// index 1 after a fresh generation, or the path cache's template, indexes 0..2 holding 0, 0 and
// the time step. Indexes 1 and 2, the clocks of the first two samples, agree in both forms;
// they are all the coordinated-motion drivers read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/variant.h"

namespace korrin {

class SampleClocks {
 public:
  // No elements: a generation that made no samples.
  SampleClocks() = default;
  SampleClocks(int32_t lowerBound, std::vector<int32_t> values)
      : lowerBound_(lowerBound), values_(std::move(values)) {}

  bool empty() const { return values_.empty(); }
  int32_t size() const { return static_cast<int32_t>(values_.size()); }
  int32_t lowerBound() const { return lowerBound_; }
  int32_t upperBound() const { return lowerBound_ + size() - 1; }
  // The clock at an index of the array's range; subscript out of range (9) otherwise.
  int32_t operator[](int32_t index) const;
  const std::vector<int32_t>& values() const { return values_; }

  // The script form: an array of Long with the same bounds (0 to -1 when empty).
  tavlo::Variant toArray() const;

 private:
  int32_t lowerBound_ = 0;
  std::vector<int32_t> values_;
};

}  // namespace korrin
