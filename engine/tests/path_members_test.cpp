// The IDRIPath members: the generator appears with the first call, results pass through
// unchanged, and refusals reach callers as automation errors logged at the path source.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/engine_boundary.h"
#include "engine/engine_log.h"
#include "engine/path_members.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Drives PathMembers directly and through IDRIPath, without a host or motor. The fixture gives
// each test its own temporary folder and a log path inside it. Only the refusal test turns logging
// on, and it reads the log back after its calls to count the entries. The timing test chains paths
// on one object, so each path starts from the state the one before it left.
class PathMembersTest : public ::testing::Test {
 protected:
  // The log instance outlives the test, so a name or flag left set would carry over into later
  // tests.
  void TearDown() override {
    EngineLog::instance().setFileName("");
    EngineLog::instance().setFlags(0);
  }
  std::string logText() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Must stay declared before log_, whose initializer calls it; members are initialized in
  // declaration order.
  tavlo::testing::TempFolder temp_;
  std::string log_ = temp_.file("engine.log");
};

TEST_F(PathMembersTest, FirstCallCreatesTheGenerator) {
  PathMembers members;
  EXPECT_FALSE(members.hasPathGenerator());
  EXPECT_EQ(members.timeDelta(), 0);  // a getter creates it as well
  EXPECT_TRUE(members.hasPathGenerator());
  EXPECT_TRUE(members.slowToEndSpeed());

  PathMembers refused;
  EXPECT_THROW(refused.setPlane(5), tavlo::AutomationError);
  EXPECT_TRUE(refused.hasPathGenerator()) << "a refused call still creates the generator";
}

TEST_F(PathMembersTest, LibraryTimingOfAPathThroughTheInterface) {
  PathMembers members;
  IDRIPath& path = members;
  path.setStartClock(0);
  path.setTimeDelta(128);
  path.setStartSpeed(0);
  path.setAcceleration(0.05);
  path.setSlowToEndSpeed(true);
  path.setEndSpeed(0);
  const DataPairs pairs = path.createPath(50, 100000);
  // The ideal move takes 100000 / 50 + 50 / 0.05 = 3000, which is more than 23 steps of 128. It
  // becomes 24 steps, so 25 points with the last at 24 * 128 = 3072. The start clock then moves
  // one step further, to 25 * 128 = 3200.
  ASSERT_EQ(pairs.pointCount(), 25);
  EXPECT_EQ(pairs(1, 25), 100000.0);
  EXPECT_EQ(pairs.clock(25), 3072.0);
  EXPECT_EQ(path.startClock(), 3200);

  // A straight move of three axes: each axis moves in proportion.
  path.setStartClock(0);
  for (int32_t axis = 1; axis <= 3; ++axis)
    path.setStartPoint(axis, 0);
  const double end[] = {1000, 2000, 3000};
  const DataPairs line = path.createLinePath(50, end);
  ASSERT_EQ(line.axisCount(), 3);
  for (int32_t j = 1; j <= line.pointCount(); ++j) {
    EXPECT_DOUBLE_EQ(line(2, j), 2 * line(1, j));
    EXPECT_DOUBLE_EQ(line(3, j), 3 * line(1, j));
  }
  // The end of a path becomes the next start point, so the arc below sets none.
  EXPECT_EQ(path.startPoint(3), 3000.0);

  const DataPairs rest = path.generateArcPath(50, std::vector<double>{0, 3000},
                                              std::vector<double>{0, 0}, dri_clockwise);
  EXPECT_EQ(rest.axisCount(), 2);
  EXPECT_GT(rest.pointCount(), 0);
}

TEST_F(PathMembersTest, RefusalsAreAutomationErrorsLoggedAtThePathSource) {
  EngineLog::instance().setFileName(log_);
  EngineLog::instance().setFlags(LogSource::Path);
  struct Case {
    const char* what;
    std::function<void(IDRIPath&)> call;
    int32_t code;
  };
  const Case cases[] = {
      {"end speed -1", [](IDRIPath& p) { p.setEndSpeed(-1); }, EngineCode::InvalidData},
      {"start point axis 7", [](IDRIPath& p) { (void)p.startPoint(7); }, EngineCode::InvalidData},
      {"plane 3", [](IDRIPath& p) { p.setPlane(3); }, EngineCode::InvalidData},
      {"time delta 0 at generation", [](IDRIPath& p) { (void)p.createPath(1, 1); },
       EngineCode::InvalidData},
      {"line of 7 axes",
       [](IDRIPath& p) {
         p.setTimeDelta(1);
         (void)p.generateLinePath(1, std::vector<double>(7, 1.0));
       },
       EngineCode::InvalidData},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps settings from leaking; the time delta case relies on the
    // initial 0.
    PathMembers members;
    try {
      c.call(members);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(engineCodeOf(e), c.code) << c.what;
      EXPECT_EQ(engineMotorOf(e), 0) << c.what;
      EXPECT_EQ(e.number(), kEngineFailure) << c.what;
      EXPECT_EQ(e.description(), "Invalid Data!") << c.what;
    }
  }
  const std::string text = logText();
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("****** Exception:Invalid Data!", at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, std::size(cases));
}

}  // namespace
}  // namespace dri
