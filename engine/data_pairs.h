// The path generator's result: a compact two-dimensional array of doubles, one column per point
// holding the point's coordinates and then its clock. Both indexes count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace dri {

class DataPairs {
 public:
  static constexpr int32_t kLowerBound = 1;

  // No rows and no points.
  DataPairs() = default;
  // axisCount coordinate rows and one clock row for each of pointCount points, all 0.
  DataPairs(int32_t axisCount, int32_t pointCount);

  // The same shape with every element left unset; the caller writes all of them before reading.
  // Throws std::bad_alloc when the memory is not available.
  static DataPairs forOverwrite(int32_t axisCount, int32_t pointCount);

  DataPairs(const DataPairs& other);
  DataPairs& operator=(const DataPairs& other);
  DataPairs(DataPairs&& other) noexcept = default;
  DataPairs& operator=(DataPairs&& other) noexcept = default;

  // Upper bound of the first index: the coordinates of a point and then its clock.
  int32_t rows() const { return rows_; }
  int32_t axisCount() const { return rows_ > 0 ? rows_ - 1 : 0; }
  // Upper bound of the second index.
  int32_t pointCount() const { return points_; }
  bool empty() const { return points_ == 0; }

  // Element (k, j): coordinate k of point j, or its clock when k = rows(). Unchecked.
  double operator()(int32_t k, int32_t j) const { return values_[offset(k, j)]; }
  // The same, std::out_of_range for an index outside its bounds.
  double at(int32_t k, int32_t j) const;

  // Point j as rows() values: its coordinates, then its clock. Unchecked.
  std::span<const double> point(int32_t j) const {
    return {values_.get() + offset(kLowerBound, j), static_cast<size_t>(rows_)};
  }
  double clock(int32_t j) const { return (*this)(rows_, j); }

  // All elements, the first index varying fastest.
  std::span<const double> values() const { return {values_.get(), size()}; }
  std::span<double> mutableValues() { return {values_.get(), size()}; }

 private:
  DataPairs(int32_t axisCount, int32_t pointCount, bool zeroed);
  size_t size() const { return static_cast<size_t>(rows_) * static_cast<size_t>(points_); }
  size_t offset(int32_t k, int32_t j) const {
    return static_cast<size_t>(j - kLowerBound) * static_cast<size_t>(rows_) +
           static_cast<size_t>(k - kLowerBound);
  }

  int32_t rows_ = 0;
  int32_t points_ = 0;
  std::unique_ptr<double[]> values_;
};

}  // namespace dri
