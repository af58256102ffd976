// Failures made to happen in every step of the dataset writes (a trigger that aborts, a row
// gone behind the library's back, a point of another group): the file and the objects in memory
// stay exactly as they were, the caller gets the failure value and one line is logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/datasets/tests/dataset_fixture.h"

namespace korrin::testing {
namespace {

class DatasetFailureTest;

struct Failure {
  const char* name;
  // SQL run with the shell before the operation (a trigger, a row taken away).
  std::string setUp;
  // The operation; it checks its own failure value and what became of its argument.
  std::function<void(DatasetFailureTest&)> run;
  const char* line;
};

class DatasetFailureTest : public DatasetTest, public ::testing::WithParamInterface<Failure> {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    writePlant();
    load();
  }

 public:
  using DatasetTest::dataset;
  using DatasetTest::path;
  using DatasetTest::point;
  using DatasetTest::sets;
};

std::string trigger(const std::string& when, const std::string& table) {
  return "CREATE TRIGGER injected BEFORE " + when + " ON " + table +
         " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;";
}

// A new point must come back unchanged from a failed insertion.
void insertPointFails(DatasetFailureTest& t, int datasetKey, int pathKey, int beforePosition) {
  auto node = newPoint(1, 2, 3);
  auto before = beforePosition ? t.point(datasetKey, pathKey, beforePosition) : nullptr;
  EXPECT_EQ(t.dataset(datasetKey)->insertNode(node, pathKey, before), nullptr);
  EXPECT_EQ(node->key(), 0);
  EXPECT_EQ(node->name(), "");
  EXPECT_EQ(node->orderNumber(), -1);
}

// A new path with its points must come back unchanged, the path and every point, from a failed
// insertion. The points are named n1, n2, ...
void insertPathWithPointsFails(DatasetFailureTest& t, int points) {
  auto path = NodePath::create();
  path->setName("Mine");
  std::vector<std::shared_ptr<Node>> nodes;
  for (int i = 1; i <= points; ++i)
    nodes.push_back(newPoint(i, 2 * i, 0, "n" + std::to_string(i)));
  EXPECT_EQ(t.dataset(3)->insertPathWithNodes(path, nodes), nullptr);
  EXPECT_EQ(path->key(), 0);
  EXPECT_EQ(path->name(), "Mine");
  EXPECT_EQ(path->count(), 0);
  for (int i = 1; i <= points; ++i) {
    const Node& node = *nodes[static_cast<size_t>(i - 1)];
    ASSERT_EQ(node.key(), 0);
    ASSERT_EQ(node.name(), "n" + std::to_string(i));
    ASSERT_EQ(node.orderNumber(), -1);
  }
}

TEST_P(DatasetFailureTest, LeavesFileAndMemoryAsTheyWere) {
  if (!GetParam().setUp.empty()) shell(GetParam().setUp);
  const std::string rows = storedRows();
  const std::string objects = heldObjects();

  GetParam().run(*this);

  EXPECT_EQ(storedRows(), rows);
  EXPECT_EQ(heldObjects(), objects);
  EXPECT_EQ(loggedCount("] " + std::string(GetParam().line) + "\r\n"), 1) << lib.logText();

  // Unless rows were changed behind the library's back, a reload reads what memory holds.
  const std::string& setUp = GetParam().setUp;
  if (!setUp.empty() && !setUp.starts_with("CREATE TRIGGER")) return;
  shell("DROP TRIGGER IF EXISTS injected;");
  lib.restart();
  load();
  EXPECT_EQ(heldObjects(), objects);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DatasetFailureTest,
    ::testing::Values(
        // insertNode: the shift, the row, the name.
        Failure{"InsertNodeShift", trigger("UPDATE OF orderNumber", "Node"),
                [](DatasetFailureTest& t) { insertPointFails(t, 1, 12, 2); },
                "Can't insert the point in the database.-->injected failure"},
        Failure{"InsertNodeRow", trigger("INSERT", "Node"),
                [](DatasetFailureTest& t) { insertPointFails(t, 1, 12, 2); },
                "Can't insert the point in the database.-->injected failure"},
        Failure{"InsertNodeName", trigger("UPDATE OF nodeName", "Node"),
                [](DatasetFailureTest& t) { insertPointFails(t, 3, 0, 1); },
                "Can't insert the point in the database.-->injected failure"},
        Failure{"InsertNodeAtTheEndName", trigger("UPDATE OF nodeName", "Node"),
                [](DatasetFailureTest& t) { insertPointFails(t, 1, 12, 0); },
                "Can't insert the point in the database.-->injected failure"},
        // Checks made before anything is written: a path that is not loaded, a before-point of
        // another group (nothing is written, not even a key is used up).
        Failure{"InsertNodeIntoUnknownPath", "",
                [](DatasetFailureTest& t) {
                  EXPECT_EQ(t.dataset(1)->insertNode(newPoint(1), 99, nullptr), nullptr);
                },
                "Can't insert the point in the database.-->Invalid procedure call or argument"},
        Failure{"InsertNodeBeforePointOfAnotherGroup", "",
                [](DatasetFailureTest& t) {
                  EXPECT_EQ(t.dataset(3)->insertNode(newPoint(1), 13, t.point(3, 0, 1)), nullptr);
                },
                "Can't insert the point in the database.-->Invalid procedure call or argument"},
        // deleteNode: the shift, the row; a row already gone; a point not in the group.
        Failure{"DeleteNodeShift", trigger("UPDATE OF orderNumber", "Node"),
                [](DatasetFailureTest& t) { t.dataset(1)->deleteNode(t.point(1, 12, 2), 12); },
                "Can't delete the point in the database.-->injected failure"},
        Failure{"DeleteNodeRow", trigger("DELETE", "Node"),
                [](DatasetFailureTest& t) { t.dataset(1)->deleteNode(t.point(1, 12, 2), 12); },
                "Can't delete the point in the database.-->injected failure"},
        Failure{"DeleteNodeWhoseRowIsGone", "DELETE FROM Node WHERE nodeKey = 22;",
                [](DatasetFailureTest& t) { t.dataset(1)->deleteNode(t.point(1, 12, 2), 12); },
                "Can't delete the point in the database.-->Point not deleted correctly"},
        Failure{"DeleteNodeOfAnotherGroup", "",
                [](DatasetFailureTest& t) { t.dataset(1)->deleteNode(t.point(1, 12, 2), 0); },
                "Can't delete the point in the database.-->Invalid procedure call or argument"},
        // updateNode writes one row; its failure value is false.
        Failure{"UpdateNode", trigger("UPDATE", "Node"),
                [](DatasetFailureTest& t) {
                  EXPECT_FALSE(t.dataset(1)->updateNode(t.point(1, 12, 2), t.path(1, 12)));
                },
                "Can't update the point in the database.-->injected failure"},
        // insertPath: the row, the name.
        Failure{"InsertPathRow", trigger("INSERT", "Path"),
                [](DatasetFailureTest& t) {
                  auto path = NodePath::create();
                  path->setName("Mine");
                  EXPECT_EQ(t.dataset(3)->insertPath(path), nullptr);
                  EXPECT_EQ(path->key(), 0);
                  EXPECT_EQ(path->name(), "Mine");
                },
                "Can't insert the path in the database.-->injected failure"},
        Failure{"InsertPathName", trigger("UPDATE", "Path"),
                [](DatasetFailureTest& t) {
                  auto path = NodePath::create();
                  EXPECT_EQ(t.dataset(3)->insertPath(path), nullptr);
                  EXPECT_EQ(path->key(), 0);
                  EXPECT_EQ(path->name(), "");
                },
                "Can't insert the path in the database.-->injected failure"},
        // insertPathWithNodes: the path's row and name, a point's row and name, a path too
        // long for its order numbers; nothing of the path stays.
        Failure{"InsertPathWithNodesPathRow", trigger("INSERT", "Path"),
                [](DatasetFailureTest& t) { insertPathWithPointsFails(t, 3); },
                "Can't insert the path in the database.-->injected failure"},
        Failure{"InsertPathWithNodesPathName", trigger("UPDATE", "Path"),
                [](DatasetFailureTest& t) { insertPathWithPointsFails(t, 3); },
                "Can't insert the path in the database.-->injected failure"},
        Failure{"InsertPathWithNodesThirdPointRow",
                "CREATE TRIGGER injected BEFORE INSERT ON Node WHEN NEW.orderNumber = 3 "
                "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;",
                [](DatasetFailureTest& t) { insertPathWithPointsFails(t, 4); },
                "Can't insert the point in the database.-->injected failure"},
        Failure{"InsertPathWithNodesLastPointName",
                "CREATE TRIGGER injected BEFORE UPDATE OF nodeName ON Node WHEN "
                "NEW.nodeName = 'n4' BEGIN SELECT RAISE(ABORT, 'injected failure'); END;",
                [](DatasetFailureTest& t) { insertPathWithPointsFails(t, 4); },
                "Can't insert the point in the database.-->injected failure"},
        Failure{"InsertPathWithNodesTooLong", "",
                [](DatasetFailureTest& t) { insertPathWithPointsFails(t, 32768); },
                "Can't insert the path in the database.-->Overflow"},
        Failure{"UpdatePath", trigger("UPDATE", "Path"),
                [](DatasetFailureTest& t) { t.dataset(3)->updatePath(t.path(3, 13), 1); },
                "Can't update the path(s) in the database.-->injected failure"},
        // deletePath: its points go first, then its row.
        Failure{"DeletePathPoints", trigger("DELETE", "Node"),
                [](DatasetFailureTest& t) { t.dataset(3)->deletePath(t.path(3, 13)); },
                "Can't delete the path in the database.-->injected failure"},
        Failure{"DeletePathRow", trigger("DELETE", "Path"),
                [](DatasetFailureTest& t) { t.dataset(3)->deletePath(t.path(3, 13)); },
                "Can't delete the path in the database.-->injected failure"},
        Failure{"DeletePathWhoseRowIsGone", "DELETE FROM Path WHERE pathKey = 13;",
                [](DatasetFailureTest& t) { t.dataset(3)->deletePath(t.path(3, 13)); },
                "Can't delete the path in the database.-->Path not deleted correctly"},
        Failure{"DeletePathOfAnotherDataset", "",
                [](DatasetFailureTest& t) { t.dataset(1)->deletePath(t.path(3, 13)); },
                "Can't delete the path in the database.-->Invalid procedure call or argument"},
        // insertDataset: the row, the name.
        Failure{"InsertDatasetRow", trigger("INSERT", "Dataset"),
                [](DatasetFailureTest& t) {
                  auto data = DataSet::create();
                  EXPECT_EQ(t.sets().insertDataset(data), nullptr);
                  EXPECT_EQ(data->key(), 0);
                },
                "Can't insert the dataset in the database.-->injected failure"},
        Failure{"InsertDatasetName", trigger("UPDATE", "Dataset"),
                [](DatasetFailureTest& t) {
                  auto data = DataSet::create();
                  data->setName("Mine");
                  EXPECT_EQ(t.sets().insertDataset(data), nullptr);
                  EXPECT_EQ(data->key(), 0);
                  EXPECT_EQ(data->name(), "Mine");
                },
                "Can't insert the dataset in the database.-->injected failure"},
        Failure{"UpdateDataset", trigger("UPDATE", "Dataset"),
                [](DatasetFailureTest& t) { t.sets().updateDataset(t.dataset(3)); },
                "Can't update the dataset in the database.-->injected failure"},
        // deleteDataset: points, paths, then the row.
        Failure{"DeleteDatasetPoints", trigger("DELETE", "Node"),
                [](DatasetFailureTest& t) { EXPECT_FALSE(t.sets().deleteDataset(t.dataset(3))); },
                "Can't delete the dataset in the database.-->injected failure"},
        Failure{"DeleteDatasetPaths", trigger("DELETE", "Path"),
                [](DatasetFailureTest& t) { EXPECT_FALSE(t.sets().deleteDataset(t.dataset(3))); },
                "Can't delete the dataset in the database.-->injected failure"},
        Failure{"DeleteDatasetRow", trigger("DELETE", "Dataset"),
                [](DatasetFailureTest& t) { EXPECT_FALSE(t.sets().deleteDataset(t.dataset(3))); },
                "Can't delete the dataset in the database.-->injected failure"},
        Failure{"DeleteDatasetWhoseRowIsGone", "DELETE FROM Dataset WHERE datasetKey = 2;",
                [](DatasetFailureTest& t) { EXPECT_FALSE(t.sets().deleteDataset(t.dataset(2))); },
                "Can't delete the dataset in the database.-->Dataset not deleted correctly"},
        // Rows written by another program after the load are not in memory: they stay.
        Failure{"DeleteDatasetNotLoaded",
                "INSERT INTO Dataset (datasetKey, datasetName) VALUES (9, 'Late'); "
                "INSERT INTO Node (p1, p2, p3, datasetKey) VALUES (1, 1, 1, 9);",
                [](DatasetFailureTest& t) {
                  auto stray = DataSet::create();
                  stray->setKey(9);
                  EXPECT_FALSE(t.sets().deleteDataset(stray));
                },
                "Can't delete the dataset in the database.-->Invalid procedure call or argument"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korrin::testing
