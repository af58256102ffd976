// Storage and checked access of the path generator's result array.
#include "engine/data_pairs.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace dri {

// Stores a result as one contiguous block of (axisCount + 1) * pointCount doubles, the extra row
// holding the clock: 3 axes and 10 points take 40. Public construction zeroes the block, while
// forOverwrite skips that for callers that fill everything.
DataPairs::DataPairs(int32_t axisCount, int32_t pointCount, bool zeroed)
    : rows_(axisCount + 1), points_(pointCount) {
  if (axisCount < 0 || pointCount < 0)
    throw std::invalid_argument("DataPairs needs non-negative axis and point counts");
  values_ = zeroed ? std::make_unique<double[]>(size())
                   : std::make_unique_for_overwrite<double[]>(size());
}

DataPairs::DataPairs(int32_t axisCount, int32_t pointCount)
    : DataPairs(axisCount, pointCount, true) {}

DataPairs DataPairs::forOverwrite(int32_t axisCount, int32_t pointCount) {
  return DataPairs(axisCount, pointCount, false);
}

DataPairs::DataPairs(const DataPairs& other) : rows_(other.rows_), points_(other.points_) {
  // A default-constructed source owns no block, so its copy keeps a null pointer.
  if (other.values_) {
    values_ = std::make_unique_for_overwrite<double[]>(size());
    std::copy_n(other.values_.get(), size(), values_.get());
  }
}

DataPairs& DataPairs::operator=(const DataPairs& other) {
  // The copy is complete before the move, so a failed allocation leaves the target unchanged.
  if (this != &other) *this = DataPairs(other);
  return *this;
}

double DataPairs::at(int32_t k, int32_t j) const {
  // Both upper bounds are inclusive. With no points, every index throws.
  if (k < kLowerBound || k > rows_ || j < kLowerBound || j > points_)
    throw std::out_of_range("DataPairs index (" + std::to_string(k) + ", " + std::to_string(j) +
                            ") is outside (1.." + std::to_string(rows_) + ", 1.." +
                            std::to_string(points_) + ")");
  return (*this)(k, j);
}

}  // namespace dri
