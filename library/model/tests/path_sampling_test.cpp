// Path sampling through the engine's real path generator: a path chain's geometry sampled along
// the speed profile, distances mapped to points, straight lines over the coordinated axes in the
// length unit of axis 1, and the failures that leave the generator without points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_cache.h"
#include "library/model/path_geometry.h"
#include "library/model/path_positions.h"
#include "library/model/point_geometry.h"
#include "library/model/tests/motion_fixture.h"
#include "library/motorlink/motor.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"
#include "testsupport/engine_path_host.h"
#include "testsupport/recording_link.h"

namespace {

using korrin::ARC_PATH;
using korrin::Node;
using korrin::NodePath;
using korrin::SampleClocks;
using tavlo::testing::CountingEnginePath;
namespace LogLevel = korrin::LogLevel;

// Returns the number of the AutomationError that body throws, or 0 when it returns normally, so a
// test comparing the result with a nonzero number also fails if nothing is thrown. Exceptions of
// other types pass through and fail the test by themselves.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

// Each test gets a NodePath that serves as the generator: generatePath and the line generators
// leave their samples in it as its own nodes and return the sample clocks. A failed or empty
// generation is recognised by nodes() being null. Expected values come from a separate engine host
// or from the slow reference functions further down, so the generator is not compared with itself.
class PathSamplingTest : public tavlo::testing::MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    generator_ = tavlo::testing::boundGenerator(engine_);
  }

  // Motors of the chain, types in chain order (1 linear slide, 2 and 4 Tamble actuators).
  void connectMotors(std::initializer_list<int16_t> types) {
    // Numbering starts again at 1 on each call, and the number is also the motor's key in the
    // collection. A test that connects a second set therefore has to clear the collection first.
    // The motors share one recording link.
    int16_t index = 0;
    auto link = std::make_shared<tavlo::testing::RecordingLink>();
    for (int16_t type : types) {
      auto motor = std::make_shared<korrin::Motor>();
      motor->init(++index, link, 4000);
      motor->setMotorType(type);
      library().linearSlides()->motors()->add(tavlo::Variant(motor), std::to_string(index));
    }
  }

  // The distances of the engine's profile for the same request, sampled by a second host.
  static dri::DataPairs engineProfile(double maxSpeed, double acceleration, bool slowToEnd,
                                      double length, int32_t timeDelta = 128) {
    // A host of its own keeps these settings away from the generator's engine and leaves engine_'s
    // call count alone. The fixed start clock and the zero start and end speeds have to match what
    // the generator asks for, or the comparisons lose their meaning. In the result, profile(1, j)
    // is the distance of sample j, with j counted from 1.
    dri::DRIHost host;
    dri::IDRIPath& path = host;
    path.setStartClock(0);
    path.setTimeDelta(timeDelta);
    path.setStartSpeed(0);
    path.setAcceleration(acceleration);
    path.setSlowToEndSpeed(slowToEnd);
    path.setEndSpeed(0);
    return path.createPath(maxSpeed, length);
  }

  // Copies the generator's nodes, which count from 1, into arrays that count from 0: axis k of
  // sample j is found at [j - 1][k - 1]. The copy stays valid after the next generation, which
  // lets a test compare two runs. With no samples the result is empty.
  std::vector<std::array<int32_t, 8>> samples() const {
    std::vector<std::array<int32_t, 8>> all;
    for (int32_t i = 1; i <= generator_->count(); ++i) {
      std::array<int32_t, 8> a{};
      for (int16_t k = 1; k <= 8; ++k)
        a[k - 1] = generator_->nodeAt(i)->currentAxis(k);
      all.push_back(a);
    }
    return all;
  }

  // Set through boundGenerator in SetUp. Its createCalls tells whether a request got as far as the
  // engine.
  std::shared_ptr<CountingEnginePath> engine_;
  std::shared_ptr<NodePath> generator_;
};

// The count of 25 can be checked by hand: speeding up to 50 at 0.05 and slowing down again takes
// 100000 / 50 + 50 / 0.05 = 3000 clocks, which is 23.4 steps of 128. That needs 24 whole steps, so
// 25 samples with the first at clock 0 and the last at 24 * 128 = 3072.
TEST_F(PathSamplingTest, TheEnginesWorkedExampleGivesItsTwentyFiveSamples) {
  auto line = path({point({0, 0, 0}), point({100000, 0, 0})});
  const SampleClocks clocks = generator_->generatePath(line, 50, 0.05, true, 0);
  ASSERT_EQ(clocks.size(), 25);
  EXPECT_EQ(clocks.lowerBound(), 1);
  const dri::DataPairs profile = engineProfile(50, 0.05, true, 100000);
  ASSERT_EQ(generator_->count(), 25);
  const auto points = samples();
  for (int32_t j = 1; j <= 25; ++j) {
    EXPECT_EQ(clocks[j], 128 * (j - 1));
    EXPECT_EQ(points[j - 1][0], tavlo::toInt32(profile(1, j))) << j;
    EXPECT_EQ(points[j - 1][1], 0);
    EXPECT_EQ(points[j - 1][2], 0);
  }
  // The last clock lies past the end of the motion, yet the sample must be exactly the end point,
  // not a position before or beyond it.
  EXPECT_EQ(points[24][0], 100000);
  EXPECT_FALSE(line->dirty());
}

TEST_F(PathSamplingTest, APathIsSampledAlongItsAxisAtTheTimeStep) {
  // The step has to be set before generating. By the same reckoning as above, 10000 / 5 + 5 / 0.01
  // = 2500 clocks, a little under ten steps of 256.
  generator_->setTimeDelta(256);
  auto line = path({point({0, 0, 0}), point({10000, 0, 0})});
  const SampleClocks clocks = generator_->generatePath(line, 5, 0.01, true, 0);
  ASSERT_GT(clocks.size(), 3);
  for (int32_t j = 1; j <= clocks.size(); ++j)
    EXPECT_EQ(clocks[j], 256 * (j - 1));
  const auto points = samples();
  ASSERT_EQ(points.size(), static_cast<size_t>(clocks.size()));
  EXPECT_EQ(points.front()[0], 0);
  EXPECT_EQ(points.back()[0], 10000);
  // Neighbouring samples may be equal but must not run backwards, and axis 2 must stay still on a
  // line along axis 1.
  for (size_t j = 1; j < points.size(); ++j) {
    EXPECT_GE(points[j][0], points[j - 1][0]);
    EXPECT_EQ(points[j][1], 0);
  }
}

// The segment of a distance ends at the first point whose length is not below it (less 1e-8).
TEST_F(PathSamplingTest, ADistanceOnAnInnerPointLandsOnIt) {
  // The three points lie at lengths 0, 1000 and 2000, so 1500 is 500 counts into the second
  // segment.
  auto corner = path({point({0, 0, 0}), point({1000, 0, 0}), point({1000, 1000, 0})});
  const korrin::PathPositions positions(*corner);
  struct Case {
    double distance;
    std::array<int32_t, 3> expected;
  };
  // The two ends behave differently. A distance past the end, 2600, stays on the last point, while
  // a negative one extends the first segment backwards, so -300 gives x = -300. The 5e-9 beyond
  // 1000 is inside the tolerance and still belongs to the first segment.
  const Case cases[] = {
      {0, {0, 0, 0}},         {1000, {1000, 0, 0}},    {1000 + 5e-9, {1000, 0, 0}},
      {1500, {1000, 500, 0}}, {2000, {1000, 1000, 0}}, {2600, {1000, 1000, 0}},
      {-300, {-300, 0, 0}},
  };
  for (const Case& c : cases) {
    auto p = positions.pointAt(c.distance);
    EXPECT_EQ((std::array<int32_t, 3>{p->currentAxis(1), p->currentAxis(2), p->currentAxis(3)}),
              c.expected)
        << c.distance;
  }
}

// The walk from the first point, as the path was first specified, for every distance.
std::shared_ptr<Node> walkedPoint(const NodePath& geometry, double v) {
  // Here a trails one point behind b, and the result lies v minus a's length along the segment
  // from a to b. With lengths 0, 1000, 2000 and v = 1500 the loop stops with b at 2000 and a at
  // 1000, giving an offset of 500. The path must hold at least one point, since a is dereferenced
  // after the loop.
  std::shared_ptr<Node> a, b;
  for (int32_t i = 1; i <= geometry.count(); ++i) {
    b = geometry.nodeAt(i);
    // On the first pass a is still null, so the first point cannot end a segment. This is why a
    // negative distance is measured from the first point towards the second.
    if (a && !(v - 1e-8 > b->lengthToNode())) break;
    a = b;
    // Reached when v lies past the last point. Making both ends the same point leaves no direction
    // to extend along, so the result stays on the end.
    if (i == geometry.count()) b = a;
  }
  return korrin::geometry::getNodeOnPath(*a, *b, v - a->lengthToNode());
}

TEST_F(PathSamplingTest, TheFastDistanceMappingGivesThePointsOfTheWalk) {
  std::mt19937 random(112);
  std::uniform_int_distribution<int32_t> step(-3000, 3000), repeat(0, 3);
  for (int trial = 0; trial < 40; ++trial) {
    // Over the trials the ratios of axes 2 and 3 change independently, so lengths are measured
    // both with equal and with differing axis scales.
    setPitchRatios(1, trial % 2 ? 2 : 1, trial % 3 ? 0.5 : 1);
    auto geometry = NodePath::create();
    std::array<int32_t, 8> at{};
    for (int i = 0; i < 30; ++i) {
      auto p = Node::create();
      for (int16_t k = 1; k <= 8; ++k)
        p->setCurrentAxis(k, at[k - 1]);
      geometry->addNode(p);
      // About one point in four is repeated, which creates segments of zero length. Both mappings
      // must agree on which of the equal lengths ends the segment.
      if (repeat(random) == 0) continue;  // the next point repeats this one
      for (auto& value : at)
        value += step(random);
    }
    const double length = geometry->effectiveLength();
    std::vector<double> distances{-50, 0, length, length + 1e-9, length + 70};
    for (int32_t i = 1; i <= geometry->count(); ++i) {
      const double l = geometry->nodeAt(i)->lengthToNode();
      // For an inner point at length l, the walk ends the segment at length l for the first four
      // values, since none exceeds l by more than 1e-8. The value l + 0.5 belongs to a later
      // segment. A mapping with the tolerance on the wrong side would show up here.
      distances.insert(distances.end(), {l, l - 1e-9, l + 1e-9, l - 2e-8, l + 0.5});
    }
    std::uniform_real_distribution<double> anywhere(-10, length + 10);
    for (int k = 0; k < 200; ++k)
      distances.push_back(anywhere(random));
    const korrin::PathPositions positions(*geometry);
    for (double v : distances) {
      auto fast = positions.pointAt(v);
      auto walked = walkedPoint(*geometry, v);
      for (int16_t k = 1; k <= 8; ++k)
        ASSERT_EQ(fast->currentAxis(k), walked->currentAxis(k)) << trial << " at " << v;
    }
  }
}

// A sample as a script or a run sees it: the axes of both systems, the name, and the length and
// angle of the current system that a copy of a geometry point carries.
struct SampleView {
  std::array<int32_t, 8> world{}, current{};
  std::string name;
  double length = 0, angle = 0;
  // Compares the doubles exactly, without a tolerance: length and angle have to come out of the
  // same arithmetic in both ways of building the geometry.
  friend bool operator==(const SampleView&, const SampleView&) = default;
};

SampleView viewOf(const Node& node) {
  SampleView v;
  for (int16_t k = 1; k <= 8; ++k) {
    v.world[k - 1] = node.axis(k);
    v.current[k - 1] = node.currentAxis(k);
  }
  v.name = node.name();
  v.length = node.lengthToNode();
  v.angle = node.angleAtNode();
  return v;
}

// A random chain of linear paths (corners that fit and that do not, repeated and collinear
// points, names, axes 4..8), arc paths (partial arcs, circles, helices) and independent paths.
class RandomChain {
 public:
  // The seed decides the whole chain, so a failing trial can be repeated from its number. This
  // holds within one build setup, because the standard does not fix the values the distributions
  // draw.
  explicit RandomChain(uint32_t seed) : random_(seed) {}

  std::shared_ptr<NodePath> make() {
    std::shared_ptr<NodePath> first, last;
    // One to three members, of which on average one in six is independent, one in six an arc and
    // the rest linear. A chain may consist of independent paths alone. It then has no geometry,
    // and both the reference and the generator must give no samples.
    const int members = pick(1, 3);
    for (int m = 0; m < members; ++m) {
      const int type = pick(0, 5);
      auto member = type == 0 ? independent() : type == 1 ? arc() : linear();
      if (last)
        last->setNextPath(member);
      else
        first = member;
      last = member;
    }
    return first;
  }

 private:
  // Both bounds are included. Calls draw from one shared generator, so adding or moving a call
  // changes all values drawn after it.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::shared_ptr<Node> at(int32_t x, int32_t y, int32_t z, std::string name = {}) {
    auto node = Node::create();
    for (int16_t k = 1; k <= 8; ++k)
      node->setAxis(k, pick(-900, 900));  // world axes differ from user ones
    // The wanted coordinates are written after the random world axes, so that they stand whichever
    // system is current.
    node->setCurrentAxis(1, x);
    node->setCurrentAxis(2, y);
    node->setCurrentAxis(3, z);
    for (int16_t k = 4; k <= 8; ++k)
      node->setCurrentAxis(k, pick(0, 2) == 0 ? 0 : pick(-5000, 5000));
    node->setName(std::move(name));
    return node;
  }
  std::shared_ptr<NodePath> linear() {
    auto path = NodePath::create();
    std::array<int32_t, 3> p{pick(-20000, 20000), pick(-20000, 20000), pick(-3000, 3000)};
    const int n = pick(2, 10);
    for (int i = 0; i < n; ++i) {
      path->addNode(at(p[0], p[1], p[2], "p" + std::to_string(i)));
      // A path that starts on a repeated point starts its samples on a copy of that point.
      const int step = i == 0 && pick(0, 1) ? 0 : pick(0, 6);
      // The point is left unchanged, so the next pass adds it again under a new name. Samples
      // carry names, so taking the wrong one of two equal points would be noticed.
      if (step == 0) continue;  // the next point repeats this one
      if (step == 1) {          // straight on: a corner on one line
        p[0] += p[0] - path->nodeAt(path->count())->currentAxis(1) + 1000;
        continue;
      }
      const int32_t reach = step == 2 ? 300 : 12000;  // short segments leave no room for arcs
      for (auto& value : p)
        value += pick(-reach, reach);
    }
    return path;
  }
  std::shared_ptr<NodePath> arc() {
    auto path = NodePath::create();
    path->setPathType(korrin::ARC_PATH);
    const int32_t cx = pick(-9000, 9000), cy = pick(-9000, 9000), cz = pick(-2000, 2000);
    const int32_t radius = pick(200, 8000);
    // Whole degrees converted to radians.
    const double a = pick(0, 359) * 0.0174533, b = pick(0, 359) * 0.0174533;
    auto onCircle = [&](double angle, int32_t z) {
      // The cast cuts off the fraction, so a point can lie up to a count inside the circle on each
      // axis. Start and end therefore have slightly different radii, which the arc generator has
      // to cope with.
      return std::array<int32_t, 3>{cx + static_cast<int32_t>(radius * std::cos(angle)),
                                    cy + static_cast<int32_t>(radius * std::sin(angle)), z};
    };
    const auto start = onCircle(a, cz + pick(-500, 500));
    // In a third of the cases the end is the start itself, at the same height, which asks for a
    // full circle.
    const auto end = pick(0, 2) == 0 ? start : onCircle(b, cz + pick(-500, 500));
    // The direction point lies 0.7 radians on from the start and draws its own height, so the
    // plane of the arc is usually tilted.
    const auto direction = onCircle(a + 0.7, cz + pick(-500, 500));
    path->addNode(at(cx, cy, cz, "center"));
    path->addNode(at(start[0], start[1], start[2], "start"));
    path->addNode(at(end[0], end[1], end[2], "end"));
    path->addNode(at(direction[0], direction[1], direction[2], "direction"));
    auto pitch = Node::create();
    // The first factor is 0 half of the time, which keeps plain arcs as frequent as helices. Pitch
    // and rotations are parameters carried in axis 1, not places, so they are set without the
    // random axes that at() adds.
    pitch->setAxis(1, pick(0, 1) * pick(-400, 400));
    pitch->setName("pitch");
    auto rotations = Node::create();
    rotations->setAxis(1, pick(1, 3));
    rotations->setName("rotations");
    path->addNode(pitch);
    path->addNode(rotations);
    return path;
  }
  std::shared_ptr<NodePath> independent() {
    auto path = linear();
    path->setPathType(korrin::INDEPENDENT_PATH);
    return path;
  }

  std::mt19937 random_;
};

// The samples as the path was first specified: the chain's geometry as paths of points, every
// distance of the engine's profile walked to from the first point.
std::vector<SampleView> walkedSamples(const std::shared_ptr<NodePath>& chain, double maxSpeed,
                                      double cornerRadius) {
  // Slow reference for generatePath. It builds the geometry member by member, asks an engine host
  // for the profile over the total length, and walks from the first point for each distance.
  std::shared_ptr<NodePath> geometry;
  for (const NodePath* member = chain.get(); member; member = member->nextPath().get()) {
    std::shared_ptr<NodePath> part;
    if (member->pathType() == korrin::LINEAR_PATH)
      part = korrin::generateConnectedPath(*member, maxSpeed, cornerRadius);
    else if (member->pathType() == ARC_PATH)
      part = korrin::generateArcPath(*member);
    // Independent paths produce no part and are passed over, so the members on either side are
    // joined directly by a straight segment.
    if (!part) continue;
    if (geometry)
      geometry->appendNodes(*part);
    else
      geometry = part;
  }
  std::vector<SampleView> samples;
  // Without geometry or length the engine is not asked, and the expected result is no samples at
  // all.
  if (!geometry || !(geometry->effectiveLength() > 0)) return samples;
  dri::DRIHost host;
  dri::IDRIPath& engine = host;
  engine.setStartClock(0);
  // The step of 128 and the acceleration of 0.05 are written out here and must stay equal to the
  // generator's step and to the value the test passes to generatePath.
  engine.setTimeDelta(128);
  engine.setStartSpeed(0);
  engine.setAcceleration(0.05);
  engine.setSlowToEndSpeed(true);
  engine.setEndSpeed(0);
  const dri::DataPairs profile = engine.createPath(maxSpeed, geometry->effectiveLength());
  for (int32_t j = 1; j <= profile.pointCount(); ++j)
    samples.push_back(viewOf(*walkedPoint(*geometry, profile(1, j))));
  return samples;
}

// Runs take the geometry as plain points while the developer lines are off, and as paths of
// points (whose listings those lines show) while they are on: both give the samples of the walk
// over the geometry as paths, point for point, with the same warnings.
TEST_F(PathSamplingTest, EveryWayToTheGeometryGivesTheSamplesOfTheWalk) {
  // The remainders of the trial number mix the settings. Trial 10, for example, uses the world
  // system, ratios 1, 1 and 0.5, a corner radius of 1000 and a speed of 3 + 3 = 6.
  for (uint32_t trial = 0; trial < 60; ++trial) {
    useSystem(trial % 2 ? korrin::USER_SYSTEM : korrin::WORLD_SYSTEM);
    setPitchRatios(1, trial % 3 ? 1 : 2, trial % 5 ? 1 : 0.5);
    const double cornerRadius = std::array{0.0, 300.0, 1000.0, 5000.0}[trial % 4];
    const double maxSpeed = 3.0 + trial % 7;
    auto chain = RandomChain(trial).make();
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << chain->toStringAppendedPaths());

    // Clearing here limits the warnings collected below to those of the reference, which each run
    // must then repeat exactly.
    clearLines();
    const std::vector<SampleView> walked = walkedSamples(chain, maxSpeed, cornerRadius);
    const auto warnings = textsAt(LogLevel::WARNING);
    for (bool developerLines : {true, false}) {
      library().user()->setUserRole(developerLines ? korrin::UserRoles::DEVELOPER
                                                   : korrin::UserRoles::OPERATOR);
      clearLines();
      generator_->generatePath(chain, maxSpeed, 0.05, true, cornerRadius);
      EXPECT_EQ(textsAt(LogLevel::WARNING), warnings) << developerLines;
      // Has to stop the test on a mismatch, because the loop below indexes walked by the
      // generator's count.
      ASSERT_EQ(generator_->count(), static_cast<int32_t>(walked.size())) << developerLines;
      for (int32_t j = 1; j <= generator_->count(); ++j)
        ASSERT_EQ(viewOf(*generator_->nodeAt(j)), walked[static_cast<size_t>(j - 1)])
            << developerLines << " sample " << j;
    }
  }
}

// Points more than 32 bits of counts apart: neither the path's copy nor its geometry as plain
// points can measure the segment between them (each logs NodePath's Error line: the copy for the
// length and the angle, the geometry for the length), and sampling the segment overflows.
TEST_F(PathSamplingTest, ASegmentTooLongToMeasureIsLoggedAndSamplingItOverflows) {
  // The first two points are 4000000000 counts apart, while a 32-bit difference ends at
  // 2147483647, although each coordinate fits by itself.
  auto far =
      path({point({-2000000000, 0, 0}), point({2000000000, 0, 0}), point({2000000000, 5000, 0})});
  loginAsOperator();
  clearLines();
  EXPECT_EQ(errorOf([&] { generator_->generatePath(far, 5, 0.05, true, 1000); }), 6);
  EXPECT_EQ(generator_->nodes(), nullptr);
  EXPECT_EQ(textsAt(LogLevel::Error),
            std::vector<std::string>(
                3, "Got error calculating length/angle array for points on the path  -> Overflow"));
}

// Arc points beyond the 32-bit range: made a turn at a time with the developer lines off and
// point by point with them on, both fail with overflow, with the same lines.
TEST_F(PathSamplingTest, ArcPointsBeyondTheRangeFailAlikeWithOrWithoutDeveloperLines) {
  // The circle starts inside the range; its far side lies beyond 2^31 - 1.
  auto arc = path({point({2147300000, 0, 0}, "center"), point({2146900000, 0, 0}, "start"),
                   point({2146900000, 0, 0}, "end"), point({2147300000, 400000, 0}, "direction"),
                   point({0}, "pitch"), point({1}, "rotations")});
  // The radius is 400000, so the far side reaches 2147300000 + 400000 = 2147700000, beyond the
  // limit of 2147483647.
  arc->setPathType(ARC_PATH);
  std::vector<std::vector<std::string>> errorLines;
  for (bool developerLines : {true, false}) {
    library().user()->setUserRole(developerLines ? korrin::UserRoles::DEVELOPER
                                                 : korrin::UserRoles::OPERATOR);
    clearLines();
    EXPECT_EQ(errorOf([&] { generator_->generatePath(arc, 5, 0.05, true, 0); }), 6)
        << developerLines;
    EXPECT_EQ(generator_->nodes(), nullptr);
    errorLines.push_back(textsAt(LogLevel::Error));
  }
  EXPECT_EQ(errorLines[0], errorLines[1]);
}

TEST_F(PathSamplingTest, AChainJoinsItsPathsStraightAndSkipsPathsWithoutGeometry) {
  auto linear = path({point({0, 0, 0}), point({10000, 0, 0})});
  auto independent = path({point({0, 50000, 0}), point({0, 60000, 0})});
  independent->setPathType(korrin::INDEPENDENT_PATH);
  // A quarter arc starting 2000 counts after the linear path's end.
  auto arc = path({point({12000, 3000, 0}, "center"), point({12000, 0, 0}, "start"),
                   point({15000, 3000, 0}, "end"), point({14200, 800, 0}, "direction"),
                   point({0}, "pitch"), point({1}, "rotations")});
  arc->setPathType(ARC_PATH);
  linear->setNextPath(independent);
  independent->setNextPath(arc);

  // At speed 2 neighbouring samples are at most 2 * 128 = 256 counts apart, so the 1600-count
  // window checked at the end must contain several samples if the join is really travelled.
  generator_->generatePath(linear, 2, 0.05, true, 0);
  const auto points = samples();
  ASSERT_GT(points.size(), 20u);
  EXPECT_EQ(points.back()[0], 15000);
  EXPECT_EQ(points.back()[1], 3000);
  for (const auto& p : points) {
    if (p[0] <= 12000) {
      EXPECT_EQ(p[1], 0) << p[0];  // the linear path and the straight join
    } else {
      // The tolerance leaves room for coordinates in whole counts, which do not fall exactly on
      // the circle.
      EXPECT_NEAR(std::hypot(p[0] - 12000.0, p[1] - 3000.0), 3000, 1.5) << p[0];
    }
    EXPECT_LT(p[1], 50000);  // nothing of the independent path
  }
  // The samples reach 12000 on the join: the join is sampled, not jumped.
  bool onJoin = false;
  for (const auto& p : points)
    onJoin = onJoin || (p[0] > 10200 && p[0] < 11800);
  EXPECT_TRUE(onJoin);
}

TEST_F(PathSamplingTest, APathWithoutLengthGivesItsLineAndNothingElse) {
  auto still = path({point({5, 5, 5}), point({5, 5, 5})});
  still->setKey(9);
  still->setDirty(true);
  // A successful run comes first, so the checks below prove that its samples are dropped and not
  // left for the caller to mistake for new ones.
  generator_->generatePath(path({point({1, 2, 3}), point({100, 0, 0})}), 5, 0.01, true, 0);
  ASSERT_GT(generator_->count(), 0);
  clearLines();
  // Taken after the first run, which did use the engine. The unchanged count later shows that the
  // path without length was turned down before reaching it.
  const int before = engine_->createCalls;

  const SampleClocks clocks = generator_->generatePath(still, 5, 0.01, true, 0);
  EXPECT_TRUE(clocks.empty());
  EXPECT_EQ(clocks.toArray().array().bounds()[0].count, 0);
  EXPECT_EQ(generator_->nodes(), nullptr);
  EXPECT_EQ(generator_->count(), 0);
  EXPECT_EQ(generator_->toString(), "Empty Path");
  EXPECT_EQ(textsAt(LogLevel::Error), std::vector<std::string>{"Invalid data for path generation"});
  EXPECT_EQ(engine_->createCalls, before);
  EXPECT_EQ(library().pathCache()->entryCount(korrin::WORLD_SYSTEM), 0);
  EXPECT_TRUE(still->dirty());
}

TEST_F(PathSamplingTest, EngineRefusalsReachTheCallerAndLeaveNoSamples) {
  auto line = path({point({0, 0, 0}), point({10000, 0, 0})});
  line->setKey(4);
  struct Case {
    double maxSpeed, acceleration;
  };
  // A negative speed, a zero acceleration and a negative acceleration. The same generator is used
  // throughout, so one refusal must not disturb the next request.
  for (const Case c : {Case{-1, 0.01}, Case{5, 0}, Case{5, -0.5}}) {
    try {
      generator_->generatePath(line, c.maxSpeed, c.acceleration, true, 0);
      ADD_FAILURE() << c.maxSpeed << " " << c.acceleration << " not refused";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(dri::engineCodeOf(e), 19);
    }
    EXPECT_EQ(generator_->nodes(), nullptr);
    EXPECT_EQ(library().pathCache()->entryCount(korrin::WORLD_SYSTEM), 0);
  }
  try {
    generator_->generateLinePath(*point({0}), *point({100}), -1, 0.01, true);
    ADD_FAILURE() << "line not refused";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(dri::engineCodeOf(e), 19);
  }
  // A missing named point of an arc fails the generation the same way.
  auto arc = path({point({0, 0, 0}, "center")});
  arc->setPathType(ARC_PATH);
  EXPECT_EQ(errorOf([&] { generator_->generatePath(arc, 5, 0.01, true, 0); }), 91);
  EXPECT_EQ(generator_->nodes(), nullptr);
}

TEST_F(PathSamplingTest, AChainCannotLoopBackSoNothingLoopingIsGenerated) {
  auto a = path({point({0, 0, 0}), point({1000, 0, 0})});
  auto b = path({point({1000, 0, 0}), point({2000, 0, 0})});
  a->setName("A");
  a->setKey(3);
  b->setName("B");
  a->setNextPath(b);
  // The link back is refused where it is made (NodePath::setNextPath).
  try {
    b->setNextPath(a);
    ADD_FAILURE() << "not refused";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 11);
    EXPECT_EQ(e.description(), "The chain of paths appended to B loops back on itself.");
  }
  EXPECT_EQ(b->nextPath(), nullptr);
  EXPECT_EQ(engine_->createCalls, 0);
}

TEST_F(PathSamplingTest, ALineMovesTheCoordinatedAxesInProportion) {
  // Three motors make three coordinated axes. The fourth values, 7 and 9, belong to no motor, and
  // axis 4 is expected to stay 0 in the samples.
  connectMotors({1, 1, 1});
  const SampleClocks clocks = generator_->generateLinePath(
      *point({0, 0, 0, 7}), *point({1000, 2000, 3000, 9}), 5, 0.01, true);
  const auto points = samples();
  ASSERT_GT(points.size(), 3u);
  EXPECT_EQ(clocks[2], 128);
  EXPECT_EQ(points.front(), (std::array<int32_t, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(points.back(), (std::array<int32_t, 8>{1000, 2000, 3000, 0, 0, 0, 0, 0}));
  for (const auto& p : points) {
    // Rounding to whole counts explains the tolerance: half a count in axis 1 becomes 1.5 when
    // multiplied by 3, and axis 3 adds its own half, together 2.
    EXPECT_NEAR(p[1], 2.0 * p[0], 2);
    EXPECT_NEAR(p[2], 3.0 * p[0], 2);
  }
}

TEST_F(PathSamplingTest, LinesLeaveTambleActuatorsOutAndRefuseMoreThanSixAxes) {
  // Seven motors, but the last is of type 2, so six axes remain and the line is accepted. Axis 7
  // stays 0 although the end point asks for 700.
  connectMotors({1, 1, 1, 1, 1, 1, 2});
  generator_->generateLinePath(*point({0, 0, 0, 0, 0, 0, 0}),
                               *point({100, 200, 300, 400, 500, 600, 700}), 5, 0.01, true);
  const auto last = samples().back();
  EXPECT_EQ(last, (std::array<int32_t, 8>{100, 200, 300, 400, 500, 600, 0, 0}));

  // Needed because connectMotors would otherwise add motors under keys already in use.
  library().linearSlides()->motors()->clear();
  connectMotors({1, 1, 1, 1, 1, 1, 1});
  try {
    generator_->generateLinePath(*point({0}), *point({100}), 5, 0.01, true);
    ADD_FAILURE() << "seven axes not refused";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(dri::engineCodeOf(e), 19);
  }
  EXPECT_EQ(generator_->nodes(), nullptr);
}

// A line is timed in the length unit of axis 1, like a path.
TEST_F(PathSamplingTest, ALineAlongAnAxisWithRatioTwoRunsAtTheSpeedOfItsScaledLength) {
  connectMotors({1, 1, 1});
  const SampleClocks reference =
      generator_->generateLinePath(*point({0, 0, 0}), *point({2000, 0, 0}), 5, 0.01, true);
  const auto along1 = samples();
  // Changed after the reference run. With ratio 2, 1000 counts of axis 2 are as long as 2000
  // counts of axis 1, so both lines must have identical clocks.
  setPitchRatios(1, 2, 1);
  const SampleClocks clocks =
      generator_->generateLinePath(*point({0, 0, 0}), *point({0, 1000, 0}), 5, 0.01, true);
  const auto along2 = samples();
  ASSERT_EQ(clocks.values(), reference.values());
  ASSERT_EQ(along2.size(), along1.size());
  for (size_t j = 0; j < along1.size(); ++j) {
    EXPECT_EQ(along2[j][0], 0);
    // Half a count is the most the two roundings can differ. If axis 1 shows 301, the true
    // distance lies between 300.5 and 301.5, its half between 150.25 and 150.75, and axis 2 shows
    // 150 or 151 against the expected 150.5.
    EXPECT_NEAR(along2[j][1], along1[j][0] / 2.0, 0.5 + 1e-9) << j;
  }
  EXPECT_EQ(along2.back()[1], 1000);
}

TEST_F(PathSamplingTest, TheSecondLineGeneratorSamplesLikeAPath) {
  setPitchRatios(1, 1, 1);
  const SampleClocks clocks = generator_->generateLinePathHalvek(
      *point({0, 0, 0, 0}), *point({1000, 2000, 3000, 400}), 5, 0.01, true);
  // The length covers the first three axes alone: the root of 1000² + 2000² + 3000² is 1000 times
  // the root of 14. Axis 4 does not add to it but moves by the same fraction f, reaching 400 at
  // the end. No motors are connected for this generator.
  const dri::DataPairs profile = engineProfile(5, 0.01, true, std::sqrt(14.0) * 1000);
  ASSERT_EQ(clocks.size(), profile.pointCount());
  const auto points = samples();
  const double length = std::sqrt(14.0) * 1000;
  for (int32_t j = 1; j <= profile.pointCount(); ++j) {
    const double f = profile(1, j) / length;
    EXPECT_EQ(points[j - 1][0], tavlo::toInt32(f * 1000));
    EXPECT_EQ(points[j - 1][1], tavlo::toInt32(f * 2000));
    EXPECT_EQ(points[j - 1][2], tavlo::toInt32(f * 3000));
    EXPECT_EQ(points[j - 1][3], tavlo::toInt32(f * 400));
    EXPECT_EQ(clocks[j], tavlo::toInt32(profile.clock(j)));
  }
}

TEST_F(PathSamplingTest, TheDeveloperLinesAreBuiltOnlyWithTheGateOpen) {
  auto line = path({point({0, 0, 0}), point({1000, 0, 0})});
  clearLines();
  generator_->generatePath(line, 5, 0.01, true, 0);
  EXPECT_TRUE(logged("generateConnectedPathHalvek : pathLength = 1000", LogLevel::DEVELOPER));
  EXPECT_TRUE(logged("generateConnectedPathHalvek : maxSpeed = 5", LogLevel::DEVELOPER));
  bool listing = false;
  // Finding the text at position 0 is a prefix test; the rest of the line depends on the points
  // listed.
  for (const auto& text : textsAt(LogLevel::DEVELOPER))
    listing = listing || text.rfind("GenerateConnectedPathFromLines = [nodes=", 0) == 0;
  EXPECT_TRUE(listing);

  // The same request is repeated as an operator, and no line of any level may appear.
  loginAsOperator();
  clearLines();
  generator_->generatePath(line, 5, 0.01, true, 0);
  EXPECT_TRUE(lines().empty());
}

TEST_F(PathSamplingTest, ScriptsReachTheGeneratorsByName) {
  connectMotors({1, 1});
  auto line = path({point({0, 0, 0}), point({1000, 0, 0})});
  std::vector<tavlo::Variant> pathArguments{tavlo::Variant(line), tavlo::Variant(5.0),
                                            tavlo::Variant(0.01), tavlo::Variant(true),
                                            tavlo::Variant(0.0)};
  // The call goes through the member table, so the arguments are variants in the order of the C++
  // parameters and the clocks come back as an array with lower bound 1, one for each sample.
  tavlo::Variant clocks =
      tavlo::invokeMember(*generator_, "generatePath", tavlo::MemberKind::Method, pathArguments);
  EXPECT_EQ(clocks.array().bounds()[0].lower, 1);
  EXPECT_EQ(clocks.array().bounds()[0].count, generator_->count());
  std::vector<tavlo::Variant> lineArguments{tavlo::Variant(point({0, 0})),
                                            tavlo::Variant(point({0, 500})), tavlo::Variant(5.0),
                                            tavlo::Variant(0.01), tavlo::Variant(true)};
  tavlo::Variant lineClocks = tavlo::invokeMember(*generator_, "generateLinePath",
                                                  tavlo::MemberKind::Method, lineArguments);
  EXPECT_EQ(lineClocks.array().bounds()[0].count, generator_->count());
  EXPECT_EQ(generator_->nodeAt(generator_->count())->currentAxis(2), 500);
}

}  // namespace
