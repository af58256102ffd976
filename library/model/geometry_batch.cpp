// Geometry batches: SSE2 double vectors on x86-64; the same arithmetic one value at a time, as the
// reference and as the form elsewhere.
#include "library/model/geometry_batch.h"

#include <cmath>
#include <limits>

#include "platform/whole_number.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korrin::geometry_batch {

namespace {

// Distances [from, count) of consecutiveDistances, one at a time.
bool distancesOneByOne(const int32_t before[3], const int32_t* x, const int32_t* y,
                       const int32_t* z, size_t from, size_t count, const AxisPitchRatios& r,
                       double* distance) {
  // Each test is folded in with & instead of stopping at the first failure, so every distance in
  // the range is written even when the result is false.
  bool measurable = true;
  for (size_t i = from; i < count; ++i) {
    // The cast widens the earlier value before the subtraction, so the difference is taken in
    // doubles and cannot overflow an int32_t.
    const double d1 = static_cast<double>(i == 0 ? before[0] : x[i - 1]) - x[i];
    const double d2 = static_cast<double>(i == 0 ? before[1] : y[i - 1]) - y[i];
    const double d3 = static_cast<double>(i == 0 ? before[2] : z[i - 1]) - z[i];
    // The limits are those of int32_t and are not symmetric: 2147483647 less -1 is 2147483648 and
    // fails, while -2147483648 less 0 still passes.
    measurable &= (d1 >= -2147483648.0) & (d1 <= 2147483647.0) & (d2 >= -2147483648.0) &
                  (d2 <= 2147483647.0) & (d3 >= -2147483648.0) & (d3 <= 2147483647.0);
    // Keep this grouping. Floating-point products and sums depend on their order, and the vector
    // form repeats exactly this one to match to the last bit.
    const double sum = ((d1 * d1) * r.x * r.x + (d2 * d2) * r.y * r.y) + (d3 * d3) * r.z * r.z;
    // Infinity and NaN both fail this comparison, so one test covers an overflowing sum and a
    // ratio that is not a number.
    measurable &= sum <= std::numeric_limits<double>::max();
    distance[i] = std::sqrt(sum);
  }
  return measurable;
}

}  // namespace

// Builds each point in the plane frame, turns it back around the pivot, divides by the ratios and
// rounds. Unlike the vector form it takes an odd count too, since it touches one element at a
// time.
bool turnCountsOneByOne(const TurnSource& s, size_t count, const AxisPitchRatios& ratios,
                        int32_t* x, int32_t* y, int32_t* z) {
  // Division by 1 leaves a value as it is, so skipping it saves time and changes no count. One
  // ratio other than 1 is enough to divide all three axes.
  const bool scaled = !(ratios.x == 1.0 && ratios.y == 1.0 && ratios.z == 1.0);
  const PlaneRotation back(s.back);
  bool valid = true;
  // Clears valid for the whole call but carries on, so the remaining points are still written; the
  // rejected value itself becomes 0.
  auto round = [&](double v, int32_t& out) {
    // A value outside the range has no 32-bit conversion: it is not converted.
    const bool inRange = tavlo::roundsIntoInt32(v);
    valid &= inRange;
    out = inRange ? tavlo::roundIntoInt32(v) : 0;
  };
  for (size_t i = 0; i < count; ++i) {
    // The step is one past firstStep + i: with firstStep 4, rise 0.5 and startZ 10, point 0 uses
    // step 5 and gets 12.5. The sum is made in 64-bit integers and converted once, so no rounding
    // error builds up from point to point.
    const double qz =
        s.rise * static_cast<double>(s.firstStep + static_cast<int64_t>(i) + 1) + s.startZ;
    Vector3 p = s.pivot + back.turned({s.center.x + s.offsetX[i], s.center.y + s.offsetY[i], qz});
    if (scaled) p = {p.x / ratios.x, p.y / ratios.y, p.z / ratios.z};
    round(p.x, x[i]);
    round(p.y, y[i]);
    round(p.z, z[i]);
  }
  return valid;
}

bool consecutiveDistancesOneByOne(const int32_t before[3], const int32_t* x, const int32_t* y,
                                  const int32_t* z, size_t count, const AxisPitchRatios& r,
                                  double* distance) {
  // Runs the shared loop from 0; the vector form enters the same loop only for the element its
  // pairs leave over.
  return distancesOneByOne(before, x, y, z, 0, count, r, distance);
}

#if defined(__SSE2__)

namespace {

// The whole numbers in the low 32 bits of two sums with tavlo::kToWhole, stored at out[0] and
// out[1].
inline void storeWhole(__m128d shifted, int32_t* out) {
  // The shuffle brings 32-bit lanes 0 and 2, the low halves of the two doubles, next to each
  // other, and the store writes just those 8 bytes. The rounding has already happened in the
  // caller's addition, so it follows the processor's current rounding mode.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi32(_mm_castpd_si128(shifted), _MM_SHUFFLE(3, 1, 2, 0)));
}

// All-ones lanes where lowest <= v < beyond.
inline __m128d inRange(__m128d v) {
  // A NaN fails both comparisons, so its lane comes out as zeros and counts as out of range.
  return _mm_and_pd(_mm_cmpge_pd(v, _mm_set1_pd(tavlo::kLowestToInt32)),
                    _mm_cmplt_pd(v, _mm_set1_pd(tavlo::kBeyondInt32)));
}

}  // namespace

// Handles points i and i + 1 together, with no tail loop. This is why count has to be even: with
// 3, the second round would read offsetX[3] and write x[3].
bool turnCounts(const TurnSource& s, size_t count, const AxisPitchRatios& ratios, int32_t* x,
                int32_t* y, int32_t* z) {
  const bool scaled = !(ratios.x == 1.0 && ratios.y == 1.0 && ratios.z == 1.0);
  const __m128d centerX = _mm_set1_pd(s.center.x);
  const __m128d centerY = _mm_set1_pd(s.center.y);
  const __m128d rise = _mm_set1_pd(s.rise);
  const __m128d startZ = _mm_set1_pd(s.startZ);
  const __m128d pivotX = _mm_set1_pd(s.pivot.x);
  const __m128d pivotY = _mm_set1_pd(s.pivot.y);
  const __m128d pivotZ = _mm_set1_pd(s.pivot.z);
  __m128d m[9];
  for (size_t i = 0; i < 9; ++i)
    m[i] = _mm_set1_pd(s.back[i]);
  const __m128d rx = _mm_set1_pd(ratios.x);
  const __m128d ry = _mm_set1_pd(ratios.y);
  const __m128d rz = _mm_set1_pd(ratios.z);
  const __m128d toWhole = _mm_set1_pd(tavlo::kToWhole);
  // Starts with all bits set, so that and-ing in each pair's masks can only clear a lane.
  __m128d valid = _mm_castsi128_pd(_mm_set1_epi32(-1));
  for (size_t i = 0; i < count; i += 2) {
    // The unaligned load lets offsetX and offsetY start at any double.
    const __m128d qx = _mm_add_pd(centerX, _mm_loadu_pd(s.offsetX + i));
    const __m128d qy = _mm_add_pd(centerY, _mm_loadu_pd(s.offsetY + i));
    const int64_t step = s.firstStep + static_cast<int64_t>(i);
    // _mm_set_pd takes the high lane first, so step + 2 belongs to point i + 1. With firstStep 0
    // and i = 2 the lanes hold 3 and 4, as the one-by-one form computes for points 2 and 3.
    const __m128d k = _mm_set_pd(static_cast<double>(step + 2), static_cast<double>(step + 1));
    const __m128d qz = _mm_add_pd(_mm_mul_pd(rise, k), startZ);
    // pivot + ((qx * m[c] + qy * m[3 + c]) + qz * m[6 + c]) for column c.
    auto column = [&](__m128d pivot, size_t c) {
      // The additions are grouped as written above; another grouping could change the last bit
      // and, near a half, the rounded count.
      return _mm_add_pd(pivot,
                        _mm_add_pd(_mm_add_pd(_mm_mul_pd(qx, m[c]), _mm_mul_pd(qy, m[3 + c])),
                                   _mm_mul_pd(qz, m[6 + c])));
    };
    __m128d px = column(pivotX, 0);
    __m128d py = column(pivotY, 1);
    __m128d pz = column(pivotZ, 2);
    if (scaled) {
      px = _mm_div_pd(px, rx);
      py = _mm_div_pd(py, ry);
      pz = _mm_div_pd(pz, rz);
    }
    // The range is tested on the values before rounding, because the stored low 32 bits no longer
    // show that a value was too large.
    valid = _mm_and_pd(valid, _mm_and_pd(inRange(px), _mm_and_pd(inRange(py), inRange(pz))));
    storeWhole(_mm_add_pd(px, toWhole), x + i);
    storeWhole(_mm_add_pd(py, toWhole), y + i);
    storeWhole(_mm_add_pd(pz, toWhole), z + i);
  }
  // The mask holds the sign bit of each lane; 3 means that neither lane ever failed.
  return _mm_movemask_pd(valid) == 3;
}

bool consecutiveDistances(const int32_t before[3], const int32_t* x, const int32_t* y,
                          const int32_t* z, size_t count, const AxisPitchRatios& r,
                          double* distance) {
  const __m128d lowest = _mm_set1_pd(-2147483648.0);
  const __m128d highest = _mm_set1_pd(2147483647.0);
  const __m128d finite = _mm_set1_pd(std::numeric_limits<double>::max());
  const __m128d rx = _mm_set1_pd(r.x);
  const __m128d ry = _mm_set1_pd(r.y);
  const __m128d rz = _mm_set1_pd(r.z);
  __m128d valid = _mm_castsi128_pd(_mm_set1_epi32(-1));
  // Each difference is the previous value less the new one, as distanceBetweenAxes takes it;
  // differences of whole numbers below 2^33 are exact in doubles.
  auto pair = [](const int32_t* at) {
    // Reads exactly two values, 8 bytes, so it never runs past the pair; every int32_t is exact as
    // a double.
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
  };
  auto difference = [&](const int32_t* values, int32_t first, size_t i) {
    const __m128d to = pair(values + i);
    // The first pair takes its low lane from before; later pairs reload the array one element
    // back. With before 5 and values 7 and 10, from is (5, 7), to is (7, 10) and the differences
    // are -2 and -3.
    const __m128d from = i == 0 ? _mm_set_pd(values[0], first) : pair(values + i - 1);
    const __m128d d = _mm_sub_pd(from, to);
    valid = _mm_and_pd(valid, _mm_and_pd(_mm_cmpge_pd(d, lowest), _mm_cmple_pd(d, highest)));
    return d;
  };
  size_t i = 0;
  // Written as i + 1 < count because count - 1 would wrap around for a count of 0. With 5 points
  // the pairs cover 0 to 3 and leave point 4 to the tail.
  for (; i + 1 < count; i += 2) {
    const __m128d d1 = difference(x, before[0], i);
    const __m128d d2 = difference(y, before[1], i);
    const __m128d d3 = difference(z, before[2], i);
    // ((d1 * d1) * r.x * r.x + (d2 * d2) * r.y * r.y) + (d3 * d3) * r.z * r.z
    const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(d1, d1), rx), rx),
                                              _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(d2, d2), ry), ry)),
                                   _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(d3, d3), rz), rz));
    // The comparison is false for infinity and NaN, as in the one-by-one form.
    valid = _mm_and_pd(valid, _mm_cmple_pd(sum, finite));
    _mm_storeu_pd(distance + i, _mm_sqrt_pd(sum));
  }
  // The tail is measured whatever the pairs gave: every distance is written.
  const bool tailMeasurable = distancesOneByOne(before, x, y, z, i, count, r, distance);
  return _mm_movemask_pd(valid) == 3 && tailMeasurable;
}

#else

bool turnCounts(const TurnSource& source, size_t count, const AxisPitchRatios& ratios, int32_t* x,
                int32_t* y, int32_t* z) {
  return turnCountsOneByOne(source, count, ratios, x, y, z);
}

bool consecutiveDistances(const int32_t before[3], const int32_t* x, const int32_t* y,
                          const int32_t* z, size_t count, const AxisPitchRatios& r,
                          double* distance) {
  return consecutiveDistancesOneByOne(before, x, y, z, count, r, distance);
}

#endif

}  // namespace korrin::geometry_batch
