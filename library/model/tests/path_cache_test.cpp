// The path cache: entries per coordinate system and key with the exact four-setting rule and its
// lines, and, through the path generator, hits without engine calls and misses whenever the
// samples were made from another chain, time step or pitch ratios.
#include "library/model/path_cache.h"

#include <gtest/gtest.h>

#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/coordinate_system.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/tests/motion_fixture.h"
#include "library/motion/linear_slides.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/engine_path_host.h"

namespace {

using korrin::NodePath;
using korrin::PathCache;
using korrin::SampleClocks;
using korrin::USER_SYSTEM;
using korrin::WORLD_SYSTEM;
using tavlo::Collection;
namespace LogLevel = korrin::LogLevel;

// Tests the path cache in two ways: directly, with hand-made settings, and through a path
// generator whose engine counts its calls. An entry is found by coordinate system and path key,
// then has to agree in maximum speed, acceleration, slow-to-end and corner radius, and also in the
// origin of the samples. The origin joins the time step, the pitch ratios and the numbers of the
// path chain. Changing a stored path drops or outdates its entry, and the generator then asks the
// engine again.
class PathCacheTest : public tavlo::testing::MotionTest {
 protected:
  PathCache& cache() { return *library().pathCache(); }
  // Time step 128 and default ratios, so that tests which do not care about the origin pass the
  // same one to addCache and getCache.
  static PathCache::Origin origin(std::vector<uint64_t> chain = {}) {
    return PathCache::Origin{128, {}, std::move(chain)};
  }
};

TEST_F(PathCacheTest, EntriesFollowTheExactSettingsAndTheCoordinateSystem) {
  // An empty list is enough: the checks compare the object itself, not its contents.
  auto samples = Collection::create();
  // Key 0 is never cached.
  cache().addCache(0, 100, 50, true, 0, samples, origin());
  EXPECT_EQ(cache().getCache(0, 100, 50, true, 0, origin()), nullptr);
  EXPECT_EQ(cache().entryCount(WORLD_SYSTEM), 0);

  // logged() searches all recorded lines, so the list is emptied before each step whose lines are
  // checked.
  clearLines();
  cache().addCache(7, 100, 50, true, 0, samples, origin());
  EXPECT_TRUE(logged("Added PathCache for 7", LogLevel::DEVELOPER));
  EXPECT_TRUE(logged("New size of PathCahce is > [world= 1 ], [user= 0 ]", LogLevel::DEVELOPER));
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin()), samples);
  EXPECT_TRUE(logged("Found PathCache for 7", LogLevel::DEVELOPER));
  EXPECT_TRUE(logged("Found PathCache matches the exact attributes!", LogLevel::DEVELOPER));

  struct Miss {
    double maxSpeed, acceleration;
    bool slowToEnd;
    double cornerRadius;
  };
  // Each miss differs from the entry in one setting only. The speed of 100.000001 shows that no
  // tolerance is applied.
  for (const Miss m : {Miss{100, 50, true, 0.5}, Miss{100.000001, 50, true, 0},
                       Miss{100, 49, true, 0}, Miss{100, 50, false, 0}}) {
    clearLines();
    EXPECT_EQ(
        cache().getCache(7, m.maxSpeed, m.acceleration, m.slowToEnd, m.cornerRadius, origin()),
        nullptr);
    EXPECT_TRUE(
        logged("Found PathCache doesn't matche the exact attributes!", LogLevel::DEVELOPER));
  }
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin()), samples);  // the entry stayed

  // The user system has its own entries; a miss there says nothing.
  useSystem(USER_SYSTEM);
  clearLines();
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin()), nullptr);
  // Without an entry for the key nothing is logged, unlike a found entry whose settings differ.
  EXPECT_TRUE(lines().empty());
  auto userSamples = Collection::create();
  cache().addCache(7, 100, 50, true, 0, userSamples, origin());
  // Adding the same key again replaces the entry, so the user count stays at 1.
  cache().addCache(7, 100, 50, true, 0, userSamples, origin());
  EXPECT_TRUE(logged("New size of PathCahce is > [world= 1 ], [user= 1 ]", LogLevel::DEVELOPER));
  EXPECT_EQ(cache().entryCount(USER_SYSTEM), 1);

  // A path of key 7 changed while the world system is current drops the world entry only.
  useSystem(WORLD_SYSTEM);
  // This path has no points and was never generated. Its key alone ties it to the entry that
  // setDirty removes.
  auto stored = NodePath::create();
  stored->setKey(7);
  clearLines();
  stored->setDirty(true);
  EXPECT_TRUE(logged("Removed PathCache for 7", LogLevel::DEVELOPER));
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin()), nullptr);
  useSystem(USER_SYSTEM);
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin()), userSamples);

  // Everything goes.
  cache().addCache(8, 1, 1, true, 0, samples, origin());
  // Called while the user system is current, yet the entries of both systems are gone.
  library().linearSlides()->removeAllCache();
  EXPECT_EQ(cache().entryCount(WORLD_SYSTEM), 0);
  EXPECT_EQ(cache().entryCount(USER_SYSTEM), 0);
  cache().addCache(8, 1, 1, true, 0, samples, origin());
  // The no-value key stands for all entries rather than for one path.
  cache().removeCache(korrin::NO_VALUE);
  EXPECT_EQ(cache().entryCount(USER_SYSTEM), 0);
}

TEST_F(PathCacheTest, AnEntryFitsOnlyWhatItWasMadeFrom) {
  auto samples = Collection::create();
  cache().addCache(7, 100, 50, true, 0, samples, origin({11, 12}));
  EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, origin({11, 12})), samples);
  // A shorter chain, another number in the chain, another time step and other pitch ratios. The
  // four settings agree each time, so the origin alone causes the miss.
  const PathCache::Origin others[] = {
      origin({11}), origin({11, 13}), {256, {}, {11, 12}}, {128, {1, 2, 1}, {11, 12}}};
  for (const auto& now : others) {
    clearLines();
    EXPECT_EQ(cache().getCache(7, 100, 50, true, 0, now), nullptr);
    // The line that reports an exact match must not appear when the origin differs.
    EXPECT_FALSE(logged("Found PathCache matches the exact attributes!", LogLevel::DEVELOPER));
  }
}

TEST_F(PathCacheTest, TheTimeArrayOfAHit) {
  // Builds the clocks from a time step alone: index 0 and 1 hold 0, and index 2 holds the step.
  const SampleClocks clocks = cache().timeArray(512);
  EXPECT_EQ(clocks.lowerBound(), 0);
  EXPECT_EQ(clocks.values(), (std::vector<int32_t>{0, 0, 512}));
  // Without a path generator of the slides there is no time step to give.
  EXPECT_EQ(library().linearSlides()->getPath(), nullptr);
  try {
    // The call by name passes no time step, so it has to come from the generator of the slides and
    // fails with 91 when there is none.
    tavlo::getMember(cache(), "timeArray");
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 91);
  }
}

TEST_F(PathCacheTest, ScriptsReachTheMembersByName) {
  auto samples = Collection::create();
  tavlo::assignMember(cache(), "maxSpeed", tavlo::Variant(3.5));
  EXPECT_EQ(cache().maxSpeed(), 3.5);
  tavlo::assignMember(cache(), "nodes", tavlo::Variant(samples));
  EXPECT_EQ(tavlo::getMember(cache(), "nodes").toObject(), samples);
  // In order: key, maximum speed, acceleration, slow-to-end, corner radius, samples. getCache
  // below takes the same list without the last one.
  std::vector<tavlo::Variant> add{tavlo::Variant(int32_t{5}), tavlo::Variant(2.0),
                                  tavlo::Variant(1.0),        tavlo::Variant(true),
                                  tavlo::Variant(0.0),        tavlo::Variant(samples)};
  tavlo::invokeMember(cache(), "addCache", tavlo::MemberKind::Method, add);
  std::vector<tavlo::Variant> get(add.begin(), add.end() - 1);
  EXPECT_EQ(tavlo::invokeMember(cache(), "getCache", tavlo::MemberKind::Method, get).toObject(),
            samples);
  std::vector<tavlo::Variant> remove{tavlo::Variant(int32_t{5})};
  tavlo::invokeMember(cache(), "removeCache", tavlo::MemberKind::Method, remove);
  EXPECT_EQ(cache().entryCount(WORLD_SYSTEM), 0);
}

// Through the path generator, with a counting engine.
class CachedGenerationTest : public PathCacheTest {
 protected:
  void SetUp() override {
    // The base creates the library that the generator and the points depend on, so it has to run
    // first.
    PathCacheTest::SetUp();
    // This call also sets engine_, which generated() reads, so it must come before the first
    // generation.
    generator_ = tavlo::testing::boundGenerator(engine_);
    stored_ = path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 10000, 0})});
    // A key other than 0 is needed, since paths with key 0 are not cached.
    stored_->setKey(21);
  }
  // Generates the stored path; true when the engine was asked.
  bool generated(double cornerRadius = 500) {
    // The counter is compared before and after, so a cache hit is recognised by the engine not
    // being asked.
    const int before = engine_->createCalls;
    // Speed, acceleration and slow-to-end stay fixed, so between two calls only the corner radius
    // can differ among the settings.
    clocks_ = generator_->generatePath(stored_, 5, 0.01, true, cornerRadius);
    return engine_->createCalls != before;
  }

  std::shared_ptr<tavlo::testing::CountingEnginePath> engine_;
  std::shared_ptr<NodePath> generator_;
  std::shared_ptr<NodePath> stored_;
  // The clocks of the latest call to generated(), kept for checks after it returns.
  SampleClocks clocks_;
};

TEST_F(CachedGenerationTest, AHitHandsBackTheSameSamplesWithoutAnEngineCall) {
  ASSERT_TRUE(generated());
  EXPECT_FALSE(stored_->dirty());
  // Holds on to the list from the engine's run, so that the hit can be compared with the very same
  // object.
  const auto samples = generator_->nodes();
  const int32_t count = generator_->count();
  ASSERT_GT(count, 10);
  const int32_t secondClock = clocks_[2];

  EXPECT_FALSE(generated());
  EXPECT_EQ(generator_->nodes(), samples);
  EXPECT_EQ(clocks_.lowerBound(), 0);
  // A hit returns the short form with only the first clocks. Index 1 and 2 are 0 and 128, and
  // index 2 equals the value the engine's run gave.
  EXPECT_EQ(clocks_.values(), (std::vector<int32_t>{0, 0, 128}));
  EXPECT_EQ(clocks_[1], 0);
  EXPECT_EQ(clocks_[2], secondClock);

  // Another corner radius misses with its line and replaces the entry.
  clearLines();
  EXPECT_TRUE(generated(400));
  EXPECT_TRUE(logged("Found PathCache doesn't matche the exact attributes!", LogLevel::DEVELOPER));
  // The samples for radius 400 took the place of those for 500, so this is a hit and the count
  // stays 1.
  EXPECT_FALSE(generated(400));
  EXPECT_EQ(cache().entryCount(WORLD_SYSTEM), 1);

  // The user system keeps its own samples.
  useSystem(USER_SYSTEM);
  // The user axes are still 0. Copying the world values gives the path the same shape in the user
  // system.
  for (int32_t i = 1; i <= stored_->count(); ++i) {
    for (int16_t k = 1; k <= 3; ++k)
      stored_->nodeAt(i)->setCurrentAxis(k, stored_->nodeAt(i)->axis(k));
  }
  // Lengths are kept per system, so they have to be measured again under the user system before
  // generating.
  stored_->calculateLength(true);
  EXPECT_TRUE(generated(400));
  EXPECT_FALSE(generated(400));
}

TEST_F(CachedGenerationTest, UnsavedPathsAreGeneratedEveryTime) {
  // Takes back the key from SetUp, which turns caching off for this path.
  stored_->setKey(0);
  EXPECT_TRUE(generated());
  EXPECT_TRUE(generated());
  EXPECT_EQ(cache().entryCount(WORLD_SYSTEM), 0);
}

TEST_F(CachedGenerationTest, AnythingTheSamplesWereMadeFromChangedGeneratesAnew) {
  auto appended = path({point({10000, 10000, 0}), point({0, 10000, 0})});
  // The order matters: the second and third changes need the path appended by the first, and the
  // last one removes it. Writing the type counts as a change even if the value is the same.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a path appended", [&] { stored_->setNextPath(appended->clone()); }},
      {"a chained path changed",
       [&] {
         stored_->nextPath()->addNode(point({0, 20000, 0}));
       }},
      {"a chained path's type written",
       [&] { stored_->nextPath()->setPathType(korrin::LINEAR_PATH); }},
      {"the path's type written", [&] { stored_->setPathType(korrin::LINEAR_PATH); }},
      {"another time step", [&] { generator_->setTimeDelta(256); }},
      {"other pitch ratios", [&] { setPitchRatios(1, 2, 1); }},
      {"the chain cut", [&] { stored_->setNextPath(nullptr); }},
  };
  ASSERT_TRUE(generated());
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // A hit must come first. It shows that the samples from the previous round were stored, so the
    // miss after the change is due to that change alone.
    ASSERT_FALSE(generated());
    change();
    EXPECT_TRUE(generated());
  }
  // The time step set by the fifth change is still in force, so the second clock is 256 and not
  // 128.
  EXPECT_EQ(clocks_[2], 256);
}

}  // namespace
