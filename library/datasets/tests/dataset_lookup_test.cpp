// Finding datasets, paths and points by breadcrumb and by name, dataset names, and chains of
// appended paths.
#include <gtest/gtest.h>

#include <cctype>

#include "library/datasets/breadcrumb.h"
#include "library/datasets/tests/dataset_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin::testing {
namespace {

constexpr const char* kInvalid = "BCD program data is not valid. Program can't be loaded.";

class DatasetLookupTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    writePlant();
    load();
  }
};

// What each lookup gives for a breadcrumb: the dataset key, the path key (0: none) and whether
// the points are the path's (true) or the dataset's free points (false); -1 for null.
struct Crumb {
  const char* text;
  int dataset;
  int path;
  bool logs;  // whether the lookups that find nothing log the invalid-data line
};

class BreadcrumbTest : public DatasetLookupTest, public ::testing::WithParamInterface<Crumb> {};

TEST_P(BreadcrumbTest, ResolvesAsTheTreeNamesIt) {
  const Crumb& c = GetParam();
  DataSets& all = sets();
  auto nodes = all.getNodesFromBreadCrumb(c.text);
  auto data = all.getDatasetFromBreadCrumb(c.text);
  auto found = all.getPathFromBreadCrumb(c.text);

  if (c.dataset > 0) {
    EXPECT_EQ(data, dataset(c.dataset));
  } else {
    EXPECT_EQ(data, nullptr);
  }
  if (c.path > 0) {
    EXPECT_EQ(found, path(c.dataset, c.path));
    EXPECT_EQ(nodes, path(c.dataset, c.path)->nodes());  // the live collection
  } else {
    EXPECT_EQ(found, nullptr);
    if (c.dataset > 0 && c.path == 0) {
      EXPECT_EQ(nodes, dataset(c.dataset)->nodes());
    } else {
      EXPECT_EQ(nodes, nullptr);
    }
  }
  const int lines = loggedCount("] " + std::string(kInvalid) + "\r\n");
  if (c.logs) {
    EXPECT_GE(lines, 1);
  } else {
    EXPECT_EQ(lines, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BreadcrumbTest,
    ::testing::Values(Crumb{"12path.1paths.1dataset.root", 1, 12, false},
                      Crumb{"3nodes.3dataset.root", 3, 0, false},
                      Crumb{"13path.3paths.3dataset.root", 3, 13, false},
                      // Leading zeros do not matter; only the leading digits of a part are read,
                      // and parts after the third are ignored.
                      Crumb{"0012path.x.01dataset.a.b.c", 1, 12, false},
                      Crumb{"3nodes.3", 3, 0, false},
                      // Forms of other kinds: nothing, and no log line.
                      Crumb{"31node.13path.3paths.3dataset.root", -1, -1, false},
                      Crumb{"3dataset.root", -1, -1, false}, Crumb{"root", -1, -1, false},
                      Crumb{"12Path.1paths.1dataset.root", -1, -1,
                            false},  // the kind word's case counts
                      // Too few parts, an empty text, stale keys, no digits: nothing, and the line.
                      Crumb{"12path.1paths", -1, -1, true}, Crumb{"3nodes", -1, -1, true},
                      Crumb{"", -1, -1, true}, Crumb{"99nodes.99dataset.root", -1, -1, true},
                      Crumb{"path.paths.dataset", -1, -1, true}),
    [](const auto& info) {
      std::string name = "Case" + std::to_string(info.index) + "_";
      for (const char* c = info.param.text; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// A stale path key in a loaded dataset still names the dataset; only the point and path
// lookups log.
TEST_F(DatasetLookupTest, StalePathKeyStillNamesItsDataset) {
  EXPECT_EQ(sets().getDatasetFromBreadCrumb("77path.1paths.1dataset.root"), dataset(1));
  EXPECT_EQ(loggedCount(kInvalid), 0);
  EXPECT_EQ(sets().getPathFromBreadCrumb("77path.1paths.1dataset.root"), nullptr);
  EXPECT_EQ(loggedCount(kInvalid), 1);
}

TEST_F(DatasetLookupTest, BreadcrumbPointsFollowLaterInsertions) {
  auto nodes = sets().getNodesFromBreadCrumb("12path.1paths.1dataset.root");
  ASSERT_NE(dataset(1)->insertNode(newPoint(500), 12, nullptr), nullptr);
  EXPECT_EQ(nodes->count(), 5);
}

TEST(BreadcrumbParse, KeysAreTheLeadingDigitsAsPlainDecimalText) {
  EXPECT_EQ(leadingKeyText("012path"), "12");
  EXPECT_EQ(leadingKeyText("000nodes"), "0");
  EXPECT_EQ(leadingKeyText("path"), "");
  EXPECT_EQ(leadingKeyText("99999999999999999999path"), "99999999999999999999");
}

TEST_F(DatasetLookupTest, DatasetByNameComparesExactly) {
  EXPECT_EQ(sets().getDatasetByName("Robot"), dataset(3));
  EXPECT_EQ(sets().getDatasetByName("robot"), nullptr);
  EXPECT_EQ(sets().getDatasetByName("Cell"), dataset(2));  // stored as " Cell "
  EXPECT_EQ(dataset(3)->getPathByName("Bend"), path(3, 13));
  EXPECT_EQ(dataset(3)->getPathByName("bend"), nullptr);
}

TEST_F(DatasetLookupTest, DatasetNames) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"Robot", false},  // taken, also for the dataset that carries it
      {"Global", false},    {"robot", true}, {"Station2", true}, {"2Station", false},
      {"Station 2", false}, {"", false},     {"a.b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sets().isValidDatasetName(c.name), c.valid) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Appended paths.

TEST_F(DatasetLookupTest, AppendingAPathToItselfIsRefused) {
  auto weld = path(1, 12);
  EXPECT_EQ(sets().AppendPaths(weld, weld), nullptr);
  EXPECT_TRUE(logged("Weld is duplicate path. Only unique paths can be appended together."));
  EXPECT_EQ(weld->nextPath(), nullptr);
}

TEST_F(DatasetLookupTest, AppendingChainsCopiesAndNoneCutsTheChain) {
  auto weld = path(1, 12);
  auto bend = path(3, 13);
  EXPECT_EQ(sets().AppendPaths(weld, bend), weld);
  EXPECT_EQ(sets().AppendPaths(weld, bend), weld);
  EXPECT_EQ(weld->toStringAppendedPaths(), "Weld -> Bend -> Bend");
  EXPECT_TRUE(logged("Appended path = Weld -> Bend -> Bend"));

  const auto& copy = weld->nextPath();
  EXPECT_NE(copy, bend);
  EXPECT_EQ(copy->key(), 0);
  EXPECT_EQ(copy->pathType(), ARC_PATH);
  EXPECT_EQ(copy->count(), 3);
  EXPECT_NE(copy->nodeAt(1), bend->nodeAt(1));  // points are copies too
  EXPECT_EQ(copy->nextPath()->nextPath(), nullptr);
  // Nothing stored changes.
  EXPECT_EQ(shell("SELECT count(*) FROM Path;"), "3\n");

  EXPECT_EQ(sets().AppendPaths(weld, nullptr), weld);
  EXPECT_EQ(weld->nextPath(), nullptr);
  EXPECT_TRUE(logged("Appended path = Weld"));
}

TEST_F(DatasetLookupTest, UnstoredPathsAreNeverRefused) {
  auto draft = NodePath::create();
  draft->setName("Draft");
  EXPECT_EQ(sets().AppendPaths(draft, draft), draft);
  EXPECT_EQ(draft->toStringAppendedPaths(), "Draft -> Draft");
}

TEST_F(DatasetLookupTest, AChainCannotBeLinkedBackOnItselfSoAppendingEnds) {
  auto weld = path(1, 12);
  auto bend = path(3, 13);
  weld->setNextPath(bend);
  try {
    bend->setNextPath(weld);
    FAIL() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 11);
    EXPECT_EQ(e.description(),
              "The chain of paths appended to " + bend->name() + " loops back on itself.");
  }
  EXPECT_EQ(bend->nextPath(), nullptr);
  // Appending goes on at the chain's end.
  EXPECT_EQ(sets().AppendPaths(weld, path(2, 5)), weld);
  ASSERT_NE(bend->nextPath(), nullptr);
  EXPECT_EQ(bend->nextPath()->nextPath(), nullptr);
}

TEST_F(DatasetLookupTest, AppendingToNothingFails) {
  EXPECT_THROW(sets().AppendPaths(nullptr, path(1, 12)), tavlo::AutomationError);
}

// ---------------------------------------------------------------------------------------------
// Late binding: scripts receive datasets and reach their members by name.

TEST_F(DatasetLookupTest, MembersAreReachableByName) {
  using tavlo::MemberKind;
  using tavlo::Variant;
  DataSets& all = sets();
  EXPECT_EQ(tavlo::getMember(all, "global_dataset").toObjectOf<DataSet>(), dataset(1));
  EXPECT_EQ(tavlo::getMember(all, "DataSets").toObjectOf<tavlo::Collection>(), all.dataSets());

  std::vector<Variant> crumb{Variant("3nodes.3dataset.root")};
  EXPECT_EQ(tavlo::invokeMember(all, "getDatasetFromBreadCrumb", MemberKind::Method, crumb)
                .toObjectOf<DataSet>(),
            dataset(3));

  auto robot = dataset(3);
  EXPECT_EQ(tavlo::getMember(*robot, "name").toString(), "Robot");
  EXPECT_EQ(tavlo::getMember(*robot, "KEY").toLong(), 3);

  // insertNode(Node, pathKey, beforeNode) with Nothing as the before-point.
  auto node = newPoint(70, 0, 0, "viaScript");
  std::vector<Variant> args{Variant(node), Variant(int32_t{0}), Variant::nothing()};
  EXPECT_EQ(tavlo::invokeMember(*robot, "insertNode", MemberKind::Method, args)
                .toObjectOf<korrin::Node>(),
            node);
  EXPECT_EQ(node->orderNumber(), 4);
  EXPECT_EQ(shell("SELECT nodeName, orderNumber FROM Node WHERE nodeKey = " +
                  std::to_string(node->key()) + ";"),
            "viaScript|4\n");

  std::vector<Variant> name{Variant("viaScript"), Variant(int32_t{0})};
  EXPECT_FALSE(tavlo::invokeMember(*robot, "isValidNodeName", MemberKind::Method, name).toBool());
  std::vector<Variant> value{Variant(" -12 ")};
  EXPECT_TRUE(tavlo::invokeMember(*robot, "isValidAxisValue", MemberKind::Method, value).toBool());

  // The member list of each class, in the order of its interface.
  std::vector<std::string> members;
  for (const auto& m : robot->classInfo().members())
    if (members.empty() || members.back() != m.name) members.push_back(m.name);
  EXPECT_EQ(members, (std::vector<std::string>{
                         "key", "name", "addPathInMemory", "removePathInMemory", "nodes", "paths",
                         "insertNode", "addNodeInMemory", "deleteNode", "removeNodeInMemory",
                         "insertPath", "updateNode", "updatePath", "deletePath", "getPathByName",
                         "isValidPathName", "isValidNodeName", "isValidAxisValue"}));
  members.clear();
  for (const auto& m : all.classInfo().members())
    members.push_back(m.name);
  EXPECT_EQ(members, (std::vector<std::string>{"GLOBAL_DATASET", "getNodesFromBreadCrumb",
                                               "getDatasetFromBreadCrumb", "getPathFromBreadCrumb",
                                               "getDatasetByName", "insertDataset", "updateDataset",
                                               "deleteDataset", "removeDatasetInMemory", "DataSets",
                                               "AppendPaths", "isValidDatasetName"}));
}

}  // namespace
}  // namespace korrin::testing
