// Geometry batches: the vector forms give what the one-by-one forms give, to the last bit, and fail
// where they fail.
#include "library/model/geometry_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>

#include "library/model/plane_turn.h"
#include "library/model/point_geometry.h"

namespace {

namespace batch = korrin::geometry_batch;
using korrin::AxisPitchRatios;
using korrin::Vector3;

TEST(GeometryBatchTest, TurnsOfArcPointsRoundAsOneByOne) {
  std::mt19937_64 random(51);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const AxisPitchRatios ratios[] = {{1, 1, 1}, {1, 2, 0.5}, {1, 0.3, 7.7}};
  constexpr size_t kPoints = 50;
  std::array<double, kPoints> offsetX, offsetY;
  int failures = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Radii up to 2^31 and centres near the edge of the range now and then, so that some turns
    // leave the 32-bit range; coordinates exactly half a count off a whole one too.
    const double radius = trial % 7 == 0 ? uniform(1e8, 2.2e9) : uniform(0, 20000);
    for (size_t i = 0; i < kPoints; ++i) {
      const double angle = uniform(0, 6.283);
      offsetX[i] =
          trial % 11 == 0 ? std::round(radius * std::cos(angle)) + 0.5 : radius * std::cos(angle);
      offsetY[i] = radius * std::sin(angle);
    }
    const Vector3 normal{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    const batch::TurnSource source{offsetX.data(),
                                   offsetY.data(),
                                   {uniform(-1e6, 1e6), uniform(-1e6, 1e6), uniform(-1e6, 1e6)},
                                   uniform(-100, 100),
                                   trial % 5 * 50,
                                   uniform(-1e4, 1e4),
                                   korrin::planeTurn(normal).back.cells(),
                                   {uniform(-1e6, 1e6), uniform(-1e6, 1e6), uniform(-1e6, 1e6)}};
    const AxisPitchRatios& r = ratios[trial % 3];
    std::array<int32_t, kPoints> x, y, z, x1, y1, z1;
    const bool valid = batch::turnCounts(source, kPoints, r, x.data(), y.data(), z.data());
    ASSERT_EQ(valid, batch::turnCountsOneByOne(source, kPoints, r, x1.data(), y1.data(), z1.data()))
        << trial;
    if (!valid) {
      ++failures;
      continue;
    }
    EXPECT_EQ(x, x1) << trial;
    EXPECT_EQ(y, y1) << trial;
    EXPECT_EQ(z, z1) << trial;
  }
  // Both kinds of turn were tried.
  EXPECT_GT(failures, 50);
  EXPECT_LT(failures, 2000);
}

TEST(GeometryBatchTest, DistancesMeasureAsOneByOne) {
  std::mt19937_64 random(52);
  std::uniform_int_distribution<int32_t> near(-30000, 30000);
  std::uniform_int_distribution<int32_t> anywhere(INT32_MIN, INT32_MAX);
  const AxisPitchRatios ratios[] = {{1, 1, 1}, {1, 2, 0.5}, {1, 1e155, 1}};
  int failures = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Odd counts leave a last point to the one-by-one tail.
    const size_t count = trial % 4 == 0 ? 1 + trial % 9 : 50;
    std::array<int32_t, 50> x, y, z;
    const bool far = trial % 5 == 0;
    for (size_t i = 0; i < count; ++i) {
      x[i] = far ? anywhere(random) : near(random);
      y[i] = near(random);
      z[i] = near(random);
    }
    const int32_t before[3] = {near(random), near(random), near(random)};
    const AxisPitchRatios& r = ratios[trial % 3];
    std::array<double, 50> d, d1;
    const bool valid =
        batch::consecutiveDistances(before, x.data(), y.data(), z.data(), count, r, d.data());
    ASSERT_EQ(valid, batch::consecutiveDistancesOneByOne(before, x.data(), y.data(), z.data(),
                                                         count, r, d1.data()))
        << trial;
    if (!valid) {
      ++failures;
      continue;
    }
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(d[i]), std::bit_cast<uint64_t>(d1[i])) << trial << " " << i;
  }
  EXPECT_GT(failures, 50);
  EXPECT_LT(failures, 2000);
}

// The differences at the ends of the 32-bit range are taken as distanceBetweenAxes takes them:
// the previous value less the new one.
TEST(GeometryBatchTest, DifferencesAtTheEndsOfTheRangeFailAsOnePointDoes) {
  const std::pair<int32_t, int32_t> cases[] = {{0, INT32_MIN}, {-1, INT32_MAX}, {INT32_MAX, -1},
                                               {INT32_MIN, 0}, {INT32_MAX, 0},  {0, 0}};
  for (const auto& [previous, next] : cases) {
    const std::array<int32_t, 8> from{previous, 0, 0};
    const std::array<int32_t, 8> to{next, 0, 0};
    bool measurable = true;
    try {
      korrin::geometry::distanceBetweenAxes(from, to, {});
    } catch (const std::exception&) {
      measurable = false;
    }
    const int32_t before[3] = {previous, 0, 0};
    // Two points, so that the vector form measures both: the second repeats the first.
    const int32_t x[2] = {next, next}, y[2] = {0, 0}, z[2] = {0, 0};
    double d[2];
    EXPECT_EQ(batch::consecutiveDistances(before, x, y, z, 2, {}, d), measurable)
        << previous << " " << next;
    EXPECT_EQ(batch::consecutiveDistancesOneByOne(before, x, y, z, 2, {}, d), measurable)
        << previous << " " << next;
  }
}

}  // namespace
