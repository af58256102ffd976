// Properties every generated path keeps, over many random valid requests: a bounded point count,
// clocks one step apart from the start clock, the first point at the start, every point at or
// after the one before, the last one at the full length with the planned end speed (or, where no
// forward path reaches it, after a single step), lines straight, arcs on their radius, helices at
// their height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "engine/dri_exception.h"
#include "engine/path_generator.h"

namespace dri {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRelative = 1e-9;

class RandomRequests {
 public:
  explicit RandomRequests(uint64_t seed) : engine_(seed) {}
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }
  // Spread over several orders of magnitude.
  double logUniform(double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  }
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(engine_); }
  bool chance(double p) { return uniform(0, 1) < p; }

 private:
  std::mt19937_64 engine_;
};

enum class Kind { Distance, Line, Arc };

struct Request {
  Kind kind;
  bool omitFirst;
  int32_t step;
  int32_t startClock;
  double startSpeed;
  double maxSpeed;
  double acceleration;
  double endSpeed;
  bool slowToEnd;
  int32_t plane;
  enum_arcdirection direction;
  std::vector<double> start;
  std::vector<double> end;
  std::vector<double> center;
  double length;  // of a distance path

  std::string describe() const {
    std::ostringstream out;
    out.precision(17);
    out << "kind " << static_cast<int>(kind) << " omitFirst " << omitFirst << " dt " << step
        << " clock " << startClock << " u " << startSpeed << " m " << maxSpeed << " a "
        << acceleration << " w " << endSpeed << " slow " << slowToEnd << " plane " << plane
        << " dir " << direction << " L " << length << " start/end/center";
    for (const auto* v : {&start, &end, &center}) {
      out << " (";
      for (double x : *v)
        out << x << ",";
      out << ")";
    }
    return out.str();
  }
};

// A random request the generator must accept; the path runs over one to a few thousand steps.
// Start and end speeds reach far above the maximum, accelerations far below what one step needs,
// and lengths far below one step at the maximum speed, where every phase rounds to one step.
Request randomRequest(RandomRequests& random) {
  static constexpr int32_t kSteps[] = {1, 64, 128, 512};
  Request r{};
  r.kind = static_cast<Kind>(random.pick(3));
  r.omitFirst = random.chance(0.3);
  r.step = kSteps[random.pick(4)];
  r.startClock = random.pick(1'000'000);
  r.maxSpeed = random.logUniform(1e-3, 1e3);
  const double stepLength = r.maxSpeed * r.step;  // one step at the maximum speed
  if (random.chance(0.05)) {
    // No acceleration: the speed cannot change.
    r.acceleration = 0;
    r.startSpeed = r.maxSpeed;
    r.endSpeed = r.maxSpeed;
  } else {
    // Reaching the maximum speed takes a thousandth of a step to ten thousand steps.
    r.acceleration = r.maxSpeed / (r.step * random.logUniform(1e-3, 1e4));
    // Start and end speeds below, at and above the maximum.
    const int startCase = random.pick(3);
    r.startSpeed = startCase == 0   ? 0
                   : startCase == 1 ? r.maxSpeed * random.uniform(0, 1)
                                    : r.maxSpeed * random.logUniform(1, 10);
    r.endSpeed = random.chance(0.5) ? 0 : r.maxSpeed * random.logUniform(1e-2, 10);
  }
  r.slowToEnd = random.chance(0.7);
  const double length = stepLength * random.logUniform(1e-4, 200);
  const double scale = random.logUniform(1e-2, 1e4);  // where the coordinates lie

  if (r.kind == Kind::Distance) {
    r.length = length;
  } else if (r.kind == Kind::Line) {
    const int axes = 1 + random.pick(PathGenerator::kMaxAxes);
    std::vector<double> direction(axes);
    double norm = 0;
    for (double& d : direction) {
      d = random.uniform(-1, 1);
      norm += d * d;
    }
    norm = std::sqrt(norm);
    if (norm < 1e-3) direction.assign(axes, 1), norm = std::sqrt(double(axes));
    for (int k = 0; k < axes; ++k) {
      r.start.push_back(random.uniform(-scale, scale));
      r.end.push_back(r.start[k] + direction[k] / norm * length);
    }
  } else {
    r.plane = random.pick(3);
    r.direction = random.chance(0.5) ? dri_clockwise : dri_counterclockwise;
    const bool helix = r.plane != 0 || random.chance(0.5);
    const int axes = helix ? 3 : 2;
    static constexpr int kAxesOf[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    const int x = kAxesOf[r.plane][0], y = kAxesOf[r.plane][1], z = kAxesOf[r.plane][2];
    const double sweep = random.uniform(0.05, 2 * kPi - 0.05);
    const double rise = helix ? random.uniform(-1, 1) * length : 0;
    const double radius = std::max(length, 1e-6) / sweep * random.uniform(0.2, 1);
    const double theta0 = random.uniform(-kPi, kPi);
    const double theta1 = r.direction == dri_clockwise ? theta0 - sweep : theta0 + sweep;
    r.start.assign(axes, 0);
    r.end.assign(axes, 0);
    r.center.assign(axes, 0);
    r.center[x] = random.uniform(-scale, scale);
    r.center[y] = random.uniform(-scale, scale);
    if (helix) r.center[z] = random.uniform(-scale, scale);
    r.start[x] = r.center[x] + radius * std::cos(theta0);
    r.start[y] = r.center[y] + radius * std::sin(theta0);
    r.end[x] = r.center[x] + radius * std::cos(theta1);
    r.end[y] = r.center[y] + radius * std::sin(theta1);
    if (helix) {
      r.start[z] = random.uniform(-scale, scale);
      r.end[z] = r.start[z] + rise;
    }
  }
  return r;
}

// Checks every property of one request.
void checkRequest(const Request& r) {
  PathGenerator g;
  g.setTimeDelta(r.step);
  g.setStartClock(r.startClock);
  g.setStartSpeed(r.startSpeed);
  g.setAcceleration(r.acceleration);
  g.setEndSpeed(r.endSpeed);
  g.setSlowToEndSpeed(r.slowToEnd);
  g.setPlane(r.plane);
  for (size_t k = 0; k < r.start.size(); ++k)
    g.setStartPoint(static_cast<int32_t>(k + 1), r.start[k]);

  DataPairs pairs;
  try {
    switch (r.kind) {
      case Kind::Distance:
        pairs =
            r.omitFirst ? g.generatePath(r.maxSpeed, r.length) : g.createPath(r.maxSpeed, r.length);
        break;
      case Kind::Line:
        pairs = r.omitFirst ? g.generateLinePath(r.maxSpeed, r.end)
                            : g.createLinePath(r.maxSpeed, r.end);
        break;
      case Kind::Arc:
        pairs = r.omitFirst ? g.generateArcPath(r.maxSpeed, r.end, r.center, r.direction)
                            : g.createArcPath(r.maxSpeed, r.end, r.center, r.direction);
        break;
    }
  } catch (const CDRIException& e) {
    FAIL() << "refused with engine code " << e.code();
  }
  const double L = g.length();
  const int32_t n = r.kind == Kind::Distance ? 1 : static_cast<int32_t>(r.end.size());
  ASSERT_EQ(pairs.axisCount(), n);

  // A finite point count under the cap, and the clock moved on by all of them.
  const int64_t points = pairs.pointCount() + (r.omitFirst ? 1 : 0);
  ASSERT_GE(points, 1);
  ASSERT_LE(points, PathGenerator::kMaxPoints);
  ASSERT_EQ(g.startClock(), int64_t{r.startClock} + points * r.step);

  // Clocks step by exactly the time step from the start clock.
  const int32_t firstIndex = r.omitFirst ? 1 : 0;
  for (int32_t j = 1; j <= pairs.pointCount(); ++j)
    ASSERT_EQ(pairs.clock(j), static_cast<double>(r.startClock) + (j - 1 + firstIndex) * r.step)
        << "point " << j;
  if (pairs.empty()) return;

  // The speed at the last point is the planned end speed. Only where half a step at the
  // difference of start and end speed is longer than the path can no forward path end there;
  // then a single step covers the length and ends at the speed that step reaches.
  double plannedEnd = r.slowToEnd ? r.endSpeed : r.maxSpeed;
  plannedEnd =
      std::min(plannedEnd, std::sqrt(r.startSpeed * r.startSpeed + 2 * r.acceleration * L));
  const double speedScale = std::max({r.startSpeed, r.maxSpeed, plannedEnd});
  const double slowest = 2 * L / r.step - r.startSpeed;  // after one step over the length
  const bool outOfReach = 2 * L < r.step * std::abs(plannedEnd - r.startSpeed);
  if (L >= 1e-10) {
    const double reached = g.startSpeed();
    if (std::abs(reached - (plannedEnd < 1e-10 ? 0 : plannedEnd)) > kRelative * speedScale) {
      EXPECT_TRUE(outOfReach) << "end speed " << reached << " instead of " << plannedEnd;
      EXPECT_EQ(points, 2);
      EXPECT_NEAR(reached, slowest < 1e-10 ? 0 : slowest, kRelative * speedScale);
    }
  }

  // The plan itself runs forward and ends at the length: integrated step by step as the
  // generator samples it, no step goes back by more than rounding (the generator holds its
  // points between the previous one and the length only against rounding).
  {
    const SpeedProfile& p = g.profile();
    double s = 0;
    double v = r.startSpeed;
    for (int64_t i = 1; i < points; ++i) {
      const double t = static_cast<double>(i * r.step);
      const double acceleration = t > p.t2 ? p.a3 : t > p.t1 ? p.a2 : p.a1;
      const double next = v + acceleration * r.step;
      const double advance = (v + next) * r.step / 2;
      ASSERT_GE(advance, -kRelative * L) << "step " << i;
      s += advance;
      v = next;
    }
    ASSERT_NEAR(s, L, kRelative * L);
  }

  const int32_t last = pairs.pointCount();
  double coordinateScale = L;
  for (const auto* v : {&r.start, &r.end, &r.center})
    for (double x : *v)
      coordinateScale = std::max(coordinateScale, std::abs(x));
  const double slack = kRelative * L + 1e-14 * coordinateScale;

  if (r.kind == Kind::Distance) {
    if (!r.omitFirst) {
      EXPECT_EQ(pairs(1, 1), 0.0);
    }
    // Forward at every point, never past the length, and at the length exactly at the end.
    for (int32_t j = 2; j <= last; ++j)
      ASSERT_GE(pairs(1, j), pairs(1, j - 1)) << "point " << j;
    ASSERT_GE(pairs(1, 1), 0.0);
    ASSERT_EQ(pairs(1, last), L);
  } else if (r.kind == Kind::Line) {
    for (int32_t k = 1; k <= n; ++k) {
      if (!r.omitFirst) {
        EXPECT_EQ(pairs(k, 1), r.start[k - 1]);
      }
      EXPECT_NEAR(pairs(k, last), r.end[k - 1], slack) << "axis " << k;
    }
    // Every point lies on the line through start and end, at or after the one before it.
    double previous = 0;
    for (int32_t j = 1; j <= last; ++j) {
      double along = 0;
      for (int32_t k = 1; k <= n; ++k)
        along += (pairs(k, j) - r.start[k - 1]) * (r.end[k - 1] - r.start[k - 1]);
      along /= L * L;
      ASSERT_GE(along, previous - slack / L) << "point " << j;
      ASSERT_LE(along, 1 + slack / L) << "point " << j;
      previous = along;
      double off = 0;
      for (int32_t k = 1; k <= n; ++k) {
        const double d = pairs(k, j) - r.start[k - 1] - along * (r.end[k - 1] - r.start[k - 1]);
        off += d * d;
      }
      ASSERT_LE(std::sqrt(off), slack) << "point " << j;
    }
  } else {
    static constexpr int kAxesOf[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    const int x = kAxesOf[r.plane][0], y = kAxesOf[r.plane][1], z = kAxesOf[r.plane][2];
    const double radius = std::hypot(r.start[x] - r.center[x], r.start[y] - r.center[y]);
    // Every point on the radius, turned from the start at least as far as the one before in
    // the arc's direction (the requests sweep less than a full turn), and the helix coordinate
    // as far along its rise.
    const double sign = r.direction == dri_clockwise ? -1 : 1;
    const double angleSlack = (kRelative * radius + 1e-14 * coordinateScale) / radius;
    const double startAngle = std::atan2(r.start[y] - r.center[y], r.start[x] - r.center[x]);
    const double rise = n == 3 ? r.end[z] - r.start[z] : 0;
    double previousTurn = 0;
    double previousZ = n == 3 ? r.start[z] : 0;
    for (int32_t j = 1; j <= last; ++j) {
      const double px = pairs(x + 1, j) - r.center[x], py = pairs(y + 1, j) - r.center[y];
      const double d = std::hypot(px, py);
      ASSERT_NEAR(d, radius, kRelative * radius + 1e-14 * coordinateScale) << "point " << j;
      double turn = std::fmod(sign * (std::atan2(py, px) - startAngle) + 4 * kPi, 2 * kPi);
      if (turn > 2 * kPi - angleSlack) turn -= 2 * kPi;  // just short of the start
      ASSERT_GE(turn, previousTurn - angleSlack) << "point " << j;
      previousTurn = turn;
      if (n == 3) {
        ASSERT_GE((pairs(z + 1, j) - previousZ) * (rise < 0 ? -1 : 1), -slack) << "point " << j;
        previousZ = pairs(z + 1, j);
      }
    }
    for (int32_t k = 1; k <= n; ++k) {
      if (!r.omitFirst) {
        EXPECT_NEAR(pairs(k, 1), r.start[k - 1], slack) << "axis " << k;
      }
      EXPECT_NEAR(pairs(k, last), r.end[k - 1], slack) << "axis " << k;
    }
    if (n == 3) {
      EXPECT_NEAR(pairs(z + 1, last), r.end[z], slack) << "height";
    }
  }
}

TEST(PathPropertyTest, RandomValidRequestsKeepEveryProperty) {
  RandomRequests random(0x7a71'0006'5eedULL);
  int aboveMaximum = 0;
  int belowMaximum = 0;
  int perStep[4] = {};
  for (int trial = 0; trial < 10'000; ++trial) {
    const Request r = randomRequest(random);
    (r.startSpeed > r.maxSpeed ? aboveMaximum : belowMaximum) += 1;
    perStep[r.step == 1 ? 0 : r.step == 64 ? 1 : r.step == 128 ? 2 : 3] += 1;
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + r.describe());
    checkRequest(r);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(aboveMaximum, 2000);
  EXPECT_GT(belowMaximum, 2000);
  for (int count : perStep)
    EXPECT_GT(count, 2000);
}

}  // namespace
}  // namespace dri
