// Script paths: roles of points on linear and arc paths, the arc's extra points, wrapped stored
// paths, the member tables of Point and Path reached by name, and both types in a Basic program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "basic/engine.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

using tavlo::testing::errorNumber;

// Lists the names in path order, counting nodes from 1, so a comparison checks the order of
// insertion as well as the content.
std::vector<std::string> nodeNames(const NodePath& path) {
  std::vector<std::string> names;
  for (int32_t i = 1; i <= path.count(); ++i)
    names.push_back(path.nodeAt(i)->name());
  return names;
}

// Every test starts from fresh settings that hold one stored path, so bound points and wrapped
// paths have a real row behind them.
class ScriptPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stored linear path "Line1" with the points "a" (p1 = 4000) and "b" in dataset 1.
    path_ = tavlo::testing::loadFreshSettings(
        lib_,
        "UPDATE Config SET keyValue = '1' WHERE keyName = 'unit';\n"
        "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) VALUES (1, 'Line1', 1, 1);\n"
        "INSERT INTO Node (nodeName, pathKey, datasetKey, p1) VALUES ('a', 1, 1, 4000);\n"
        "INSERT INTO Node (nodeName, pathKey, datasetKey, p1) VALUES ('b', 1, 1, 8000);\n");
  }
  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  // Fetches the path through the library's data sets, which yields the object in memory that the
  // wrappers are expected to share.
  std::shared_ptr<NodePath> storedLine() {
    return lib_.library().dataSets()->GLOBAL_DATASET()->paths()->itemAs<NodePath>(1);
  }

  TempLibrary lib_;
  // The settings file itself, for reading rows with the command-line tool independently of what
  // the library holds in memory.
  std::string path_;
};

TEST_F(ScriptPathTest, NewPathIsAnEmptyLinearPathAndAppendsAtTheEnd) {
  auto path = Path::create();
  EXPECT_EQ(path->pathType(), 1);
  EXPECT_EQ(path->name(), "");
  // Key 0 marks a path that has no stored row.
  EXPECT_EQ(path->getNodePath()->key(), 0);
  auto p = Point::create();
  p->setX(5);
  p->setName("first");
  path->addPoint(p);
  auto q = Point::create();
  q->setName("second");
  // The role is matched without regard to case, and leaving it out, as above, means the same.
  path->addPoint(q, "END");
  EXPECT_EQ(nodeNames(*path->getNodePath()), (std::vector<std::string>{"first", "second"}));
  // The unit is set to 1 in SetUp, so the 5 passes into the node as whole counts without scaling.
  EXPECT_EQ(path->getNodePath()->nodeAt(1)->axis(1), 5);
  EXPECT_EQ(p->name(), "first") << "a linear path does not rename the point";
}

TEST_F(ScriptPathTest, LinearPathRefusesOtherRolesUnchanged) {
  auto path = Path::create();
  auto p = Point::create();
  // The list mixes roles that only an arc knows, an empty role, which is not the same as an
  // omitted one, and "ends", which must not pass as a longer form of "end".
  for (const char* role : {"start", "center", "", "ends"}) {
    std::string description;
    EXPECT_EQ(errorNumber([&] { path->addPoint(p, role); }, &description), 11) << role;
    EXPECT_EQ(description, "For Linear path only valid value is 'end'");
  }
  // The role is checked before anything is appended, so a refused call leaves the path empty.
  EXPECT_EQ(path->getNodePath()->count(), 0);
}

TEST_F(ScriptPathTest, ArcTypeAddsPitchAndRotationsOnEveryWrite) {
  auto path = Path::create();
  // Writing the type has a side effect: it appends the two extra nodes an arc needs, with pitch 0
  // and one rotation as starting values.
  path->setPathType(2);
  EXPECT_EQ(path->pathType(), 2);
  EXPECT_EQ(nodeNames(*path->getNodePath()), (std::vector<std::string>{"pitch", "rotations"}));
  EXPECT_EQ(path->getNodePath()->getNodeByName("pitch")->axis(1), 0);
  EXPECT_EQ(path->getNodePath()->getNodeByName("rotations")->axis(1), 1);
  path->setPathType(2);
  EXPECT_EQ(path->getNodePath()->count(), 4) << "a second write adds a second pair";
  // Going back to a linear path removes nothing, so both pairs remain.
  path->setPathType(1);
  EXPECT_EQ(path->getNodePath()->count(), 4);
}

TEST_F(ScriptPathTest, ArcRolesRenameFreePointsAsWritten) {
  auto path = Path::create();
  path->setPathType(2);
  for (const char* role : {"start", "Center", "END", "direction"}) {
    auto p = Point::create();
    p->setName("was");
    p->setX(10);
    // The role becomes the point's name with the caller's own spelling, although it is accepted in
    // any case.
    path->addPoint(p, role);
    EXPECT_EQ(p->name(), role);
  }
  EXPECT_EQ(
      nodeNames(*path->getNodePath()),
      (std::vector<std::string>{"pitch", "rotations", "start", "Center", "END", "direction"}));
  // The lookup by name does distinguish case: "Center" was stored, so "center" finds nothing.
  EXPECT_EQ(path->getNodePath()->getNodeByName("center"), nullptr)
      << "the arc geometry looks names up exactly";

  auto p = Point::create();
  p->setName("keep");
  std::string description;
  // An unknown role fails before the rename and before the append. The point stays "keep" and the
  // count stays at two extra nodes plus four points.
  EXPECT_EQ(errorNumber([&] { path->addPoint(p, "middle"); }, &description), 11);
  EXPECT_EQ(description, "For Arc path only valid values are ('start','center',end','direction')");
  EXPECT_EQ(p->name(), "keep");
  EXPECT_EQ(path->getNodePath()->count(), 6);
}

TEST_F(ScriptPathTest, BoundPointOnAnArcIsRefusedAndOnALineIsTheStoredNodeItself) {
  auto stored = storedLine()->nodeAt(1);
  auto point = slides().getPointFromNode(stored);
  auto arc = Path::create();
  arc->setPathType(2);
  std::string description;
  // Adding to an arc renames the point, and a bound point would pass that name on to the stored
  // node. The refusal therefore has to come before the path is touched.
  EXPECT_EQ(errorNumber([&] { arc->addPoint(point, "start"); }, &description), 11);
  EXPECT_EQ(description, "Can't modify the point a from program.");
  EXPECT_EQ(arc->getNodePath()->count(), 2) << "nothing added";
  EXPECT_EQ(stored->name(), "a");

  auto line = Path::create();
  line->addPoint(point);
  // A linear path does not rename, so the bound point is allowed. The path then holds the stored
  // node itself and not a copy, and later changes to that node show in both.
  EXPECT_EQ(line->getNodePath()->nodeAt(1), stored);
}

TEST_F(ScriptPathTest, OtherTypesAddNothing) {
  auto path = Path::create();
  path->setPathType(0);
  // Types other than 1 and 2 ignore the call without an error, even with a role that neither known
  // type accepts.
  path->addPoint(Point::create(), "anything");
  path->setPathType(7);
  path->addPoint(Point::create());
  EXPECT_EQ(path->getNodePath()->count(), 0);
}

TEST_F(ScriptPathTest, WrappedStoredPathIsRenamedInMemoryOnly) {
  auto stored = storedLine();
  auto path = slides().getPathFromNodePath(stored);
  // The wrapper shares the stored path, which is why the new name shows on it at once. The row in
  // the file keeps "Line1", since setting a name does not save.
  EXPECT_EQ(path->getNodePath(), stored);
  EXPECT_EQ(path->name(), "Line1");
  path->setName("Renamed");
  EXPECT_EQ(stored->name(), "Renamed");
  EXPECT_EQ(tavlo::testing::sqlite3Cli(path_, "SELECT pathName FROM Path WHERE pathKey = 1;"),
            "Line1\n");
}

TEST_F(ScriptPathTest, PathOfAMissingStoredPathFailsLikeNothing) {
  // Wrapping nothing succeeds; the error only comes with the first use of the wrapper.
  auto path = slides().getPathFromNodePath(nullptr);
  EXPECT_EQ(errorNumber([&] { path->name(); }), tavlo::ErrorNumber::ObjectVariableNotSet);
  EXPECT_EQ(errorNumber([&] { path->addPoint(Point::create()); }),
            tavlo::ErrorNumber::ObjectVariableNotSet);
  // The same error number for the opposite case, a proper path that is given no point.
  auto line = Path::create();
  EXPECT_EQ(errorNumber([&] { line->addPoint(nullptr); }),
            tavlo::ErrorNumber::ObjectVariableNotSet);
}

// ---- Late binding.

TEST_F(ScriptPathTest, MemberTablesKeepTheSlotOrder) {
  // Any kind other than Get is shown as "let", methods included, so addPoint is checked separately
  // by its kind.
  auto names = [](const tavlo::ClassInfo& info) {
    std::vector<std::string> out;
    for (const auto& m : info.members())
      out.push_back(m.name + (m.kind == tavlo::MemberKind::Get ? " get" : " let"));
    return out;
  };
  // The order is part of the check: the name has its let before its get, while each axis has them
  // the other way round.
  const std::vector<std::string> point = {
      "name let", "name get", "x get",  "x let",  "y get",  "y let",  "z get",  "z let",  "x4 get",
      "x4 let",   "x5 get",   "x5 let", "x6 get", "x6 let", "x7 get", "x7 let", "x8 get", "x8 let"};
  EXPECT_EQ(names(Point::create()->classInfo()), point);
  const auto& path = Path::create()->classInfo();
  ASSERT_EQ(path.members().size(), 5u);
  EXPECT_EQ(path.members()[0].name, "addPoint");
  EXPECT_EQ(path.members()[0].kind, tavlo::MemberKind::Method);
  EXPECT_TRUE(path.members()[0].params[0].byRef);
  EXPECT_TRUE(path.members()[0].params[1].byRef);
  EXPECT_TRUE(path.members()[0].params[1].optional);
  EXPECT_EQ(names(path)[1], "name let");
  EXPECT_EQ(names(path)[4], "pathType get");
  EXPECT_EQ(Point::create()->classInfo().name(), "Point");
  EXPECT_EQ(path.name(), "Path");
  EXPECT_TRUE(path.creatable());
  EXPECT_TRUE(Point::create()->classInfo().creatable());
  // Members missing from the table cannot be reached from a program, which keeps nodes and node
  // paths out of its hands.
  EXPECT_FALSE(Point::create()->classInfo().has("toNode")) << "library-internal";
  EXPECT_FALSE(path.has("getNodePath"));
  EXPECT_FALSE(path.has("setNodePath"));
  const auto& slides = lib_.library().linearSlides()->classInfo();
  const auto& members = slides.members();
  // Guards the subtractions below: the size is unsigned, and size() - 3 on a shorter table would
  // wrap to a huge index.
  ASSERT_GE(members.size(), 3u);
  EXPECT_EQ(members[members.size() - 3].name, "getPointFromNode");
  EXPECT_EQ(members[members.size() - 2].name, "getPathFromNodePath");
  EXPECT_EQ(members.back().name, "Class_Terminate");
}

TEST_F(ScriptPathTest, MembersAreReachedByNameWithoutRegardToCase) {
  // Created through the class information, the way late-bound code makes an object, so the table's
  // own factory is tested too.
  auto point = std::static_pointer_cast<Point>(Point::create()->classInfo().create());
  tavlo::assignMember(*point, "X", tavlo::Variant(2.5));
  tavlo::assignMember(*point, "NAME", tavlo::Variant("P"));
  tavlo::assignMember(*point, "x8", tavlo::Variant(int16_t{3}));
  EXPECT_EQ(tavlo::getMember(*point, "x").toDouble(), 2.5);
  EXPECT_EQ(tavlo::getMember(*point, "X8").toDouble(), 3);
  EXPECT_EQ(tavlo::getMember(*point, "name").toString(), "P");
  // Text that is no number is refused during conversion, before it could reach the axis.
  EXPECT_EQ(errorNumber([&] { tavlo::assignMember(*point, "y", tavlo::Variant("abc")); }),
            tavlo::ErrorNumber::TypeMismatch);

  auto path = std::static_pointer_cast<Path>(Path::create()->classInfo().create());
  std::vector<tavlo::Variant> args = {tavlo::Variant(point)};
  tavlo::invokeMember(*path, "ADDPOINT", tavlo::MemberKind::Method, args);
  EXPECT_EQ(path->getNodePath()->count(), 1) << "the optional role defaults to end";
  // A string where an object is required gives a type mismatch, not a missing object.
  std::vector<tavlo::Variant> wrong = {tavlo::Variant("not a point")};
  EXPECT_EQ(errorNumber(
                [&] { tavlo::invokeMember(*path, "addPoint", tavlo::MemberKind::Method, wrong); }),
            tavlo::ErrorNumber::TypeMismatch);
  tavlo::assignMember(*path, "PathType", tavlo::Variant(int16_t{2}));
  // The path is an arc by now, so this call also renames the point from "P" to "Start", which
  // shows that the role arrived.
  std::vector<tavlo::Variant> arc = {tavlo::Variant(point), tavlo::Variant("Start")};
  tavlo::invokeMember(*path, "addpoint", tavlo::MemberKind::Method, arc);
  EXPECT_EQ(point->name(), "Start");
  EXPECT_EQ(tavlo::getMember(*path, "pathtype").toInteger(), 2);

  auto node = Node::create();
  std::vector<tavlo::Variant> nodeArg = {tavlo::Variant(node)};
  auto bound = tavlo::invokeMember(*lib_.library().linearSlides(), "GetPointFromNode",
                                   tavlo::MemberKind::Method, nodeArg)
                   .toObjectOf<Point>();
  // The very node passed in comes back, so the trip through the variant kept the reference and
  // made no copy.
  EXPECT_EQ(bound->toNode(), node);
}

TEST_F(ScriptPathTest, BasicProgramMakesPointsAndPaths) {
  tavlo::basic::Engine engine;
  // Collects the printed lines, each followed by a line feed, for the comparison at the end.
  struct Output : tavlo::basic::EngineListener {
    std::string text;
    void output(std::string_view line) override { text += std::string(line) + "\n"; }
  };
  auto output = std::make_shared<Output>();
  engine.setListener(output);
  // Both classes have to be registered before the start, or the program's New Point and New Path
  // would not resolve.
  ASSERT_TRUE(engine.addExtension("~", Point::create()));
  ASSERT_TRUE(engine.addExtension("~", Path::create()));
  engine.setSource(
      "Sub Main()\n"
      "  Dim p As Point\n"
      "  Set p = New Point\n"
      "  p.x = 12.5\n"
      "  p.Name = \"P1\"\n"
      "  Dim q As Path\n"
      "  Set q = New Path\n"
      "  q.name = \"Glue\"\n"
      "  q.addPoint p\n"
      "  Debug.Print p.x; q.Name; q.pathType\n"
      "End Sub\n");
  ASSERT_TRUE(engine.start());
  // The limit makes a program that hangs fail the test instead of blocking it.
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(engine.lastResult().outcome, tavlo::basic::RunResult::Outcome::Completed)
      << engine.lastResult().description;
  // A printed number takes a leading blank in place of its sign and a blank after it, text takes
  // none, and semicolons add nothing: " 12.5 ", "Glue" and " 1 " run together.
  EXPECT_EQ(output->text, " 12.5 Glue 1 \n");
}

}  // namespace
}  // namespace korrin
