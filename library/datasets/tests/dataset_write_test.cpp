// Creating, renaming and deleting datasets; inserting, updating, renumbering and deleting points
// and paths, checked in memory and in the file with the sqlite3 shell; name and value checks.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <string>
#include <vector>

#include "library/datasets/tests/dataset_fixture.h"
#include "platform/automation_error.h"

namespace korrin::testing {
namespace {

// Runs each edit through the dataset objects and then checks two views of the result: the
// collections held in memory and the rows the sqlite3 shell reads from the file. Each test starts
// from the same planted data, loaded afresh, so the literal keys, counts and lengths below hold
// only for that plant. Edits to a group, meaning one dataset key with one path key (0 for free
// points), are mostly compared as "key:order" lines, one per point in position order. Tests that
// reload take a snapshot of the held objects, restart, load and compare, which shows that the file
// alone can rebuild the same state.
class DatasetWriteTest : public DatasetTest {
 protected:
  // The rows must be in the file before load() runs, because the objects are built from them; the
  // base set-up comes first since both steps rely on it.
  void SetUp() override {
    DatasetTest::SetUp();
    writePlant();
    load();
  }
  // Stored and held order numbers of a group agree, and they count 1, 2, ... in position order.
  void expectInStep(int datasetKey, int pathKey) const {
    // Equal text only shows that file and memory agree, and both could be wrong in the same way;
    // the loop below therefore also ties each number to its position.
    EXPECT_EQ(stored(datasetKey, pathKey), held(datasetKey, pathKey));
    const tavlo::Collection& points = group(datasetKey, pathKey);
    for (int32_t i = 1; i <= points.count(); ++i)
      EXPECT_EQ(points.itemAs<Node>(i)->orderNumber(), i) << "position " << i;
  }
  // Adds the closing semicolon, so callers pass a single statement without one. The output comes
  // back as the shell prints it, with fields split by "|" and a newline after each row, hence the
  // "\n" in the expected texts.
  std::string row(const std::string& sql) const { return shell(sql + ";"); }
};

// ---------------------------------------------------------------------------------------------
// Datasets.

TEST_F(DatasetWriteTest, InsertedDatasetTakesTheNextKeyAndItsDefaultName) {
  auto station = DataSet::create();
  // This name is set only to show that it does not survive: insertDataset replaces it with
  // "Dataset" plus the new key.
  station->setName("Station");
  ASSERT_EQ(sets().insertDataset(station), station);
  // The plant holds datasets 1 to 3, so the next key is 4, and the collection files the dataset
  // under that key as text.
  EXPECT_EQ(station->key(), 4);
  EXPECT_EQ(station->name(), "Dataset4");
  EXPECT_EQ(sets().dataSets()->keyAt(4), "4");
  EXPECT_EQ(dataset(4), station);
  EXPECT_EQ(row("SELECT datasetKey, datasetName FROM Dataset WHERE datasetKey > 3"),
            "4|Dataset4\n");

  // The new dataset takes points and paths at once.
  ASSERT_NE(station->insertNode(newPoint(1), 0, nullptr), nullptr);
  ASSERT_NE(station->insertPath(NodePath::create()), nullptr);
  EXPECT_EQ(row("SELECT count(*) FROM Node WHERE datasetKey = 4"), "1\n");
  EXPECT_EQ(row("SELECT count(*) FROM Path WHERE datasetKey = 4"), "1\n");
}

// The name check is separate from the rename: a caller asks isValidDatasetName first, then sets
// the name and calls updateDataset to store it. Once stored, the name counts as taken, even for
// the dataset that carries it.
TEST_F(DatasetWriteTest, RenameStoresTheNameAndRefusesDuplicates) {
  auto robot = dataset(3);
  EXPECT_FALSE(sets().isValidDatasetName("Cell"));
  EXPECT_TRUE(sets().isValidDatasetName("Station"));
  robot->setName("Station");
  sets().updateDataset(robot);
  EXPECT_EQ(row("SELECT datasetName FROM Dataset WHERE datasetKey = 3"), "Station\n");
  EXPECT_FALSE(sets().isValidDatasetName("Station"));
  EXPECT_EQ(sets().getDatasetByName("Station"), robot);
}

TEST_F(DatasetWriteTest, DeleteDatasetRemovesItsPointsPathsAndRow) {
  auto robot = dataset(3);
  ASSERT_TRUE(sets().deleteDataset(robot));
  EXPECT_EQ(row("SELECT count(*) FROM Node WHERE datasetKey = 3"), "0\n");
  EXPECT_EQ(row("SELECT count(*) FROM Path WHERE datasetKey = 3"), "0\n");
  EXPECT_EQ(row("SELECT count(*) FROM Dataset WHERE datasetKey = 3"), "0\n");
  EXPECT_FALSE(sets().dataSets()->contains("3"));
  // Other datasets keep theirs; the removed object stays usable.
  EXPECT_EQ(row("SELECT count(*) FROM Node"), "8\n");
  // Deletion takes the rows and the entry in the dataset collection, but does not empty the
  // object, so a caller still holding it can read its three free points and its path.
  EXPECT_EQ(robot->nodes()->count(), 3);
  EXPECT_EQ(robot->paths()->count(), 1);
}

TEST_F(DatasetWriteTest, RemoveInMemoryLeavesTheRows) {
  auto cell = dataset(2);
  sets().removeDatasetInMemory(cell);
  EXPECT_FALSE(sets().dataSets()->contains("2"));
  EXPECT_EQ(row("SELECT count(*) FROM Dataset WHERE datasetKey = 2"), "1\n");
  // A second removal throws, since the key is no longer in the collection; callers must not remove
  // the same dataset twice.
  EXPECT_THROW(sets().removeDatasetInMemory(cell), tavlo::AutomationError);
}

// ---------------------------------------------------------------------------------------------
// Inserting points at the start, in the middle and at the end of a path and of the free points.

struct Insertion {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  int dataset;
  int path;               // 0: free points
  int before;             // position of the before-point; 0: at the end
  // The new key is known only after the insertion, so N stands in its place. Exactly one N is
  // needed: only the first is replaced, and with none the replace call throws.
  const char* heldAfter;  // "key:order" with N for the new point's key
};

class DatasetInsertTest : public DatasetWriteTest,
                          public ::testing::WithParamInterface<Insertion> {};

TEST_P(DatasetInsertTest, KeepsStoredAndHeldOrderInStep) {
  const Insertion& c = GetParam();
  auto target = dataset(c.dataset);
  // Position 0 becomes a null before-point, which insertNode takes as "append at the end".
  auto before = c.before ? point(c.dataset, c.path, c.before) : nullptr;
  // Snapshot of each point outside the target group, taken before the insertion. Free points of
  // all datasets share path key 0, so a renumbering that filtered on the path key alone would move
  // another dataset's points and show up here.
  const std::string otherGroups =
      row("SELECT * FROM Node WHERE NOT (datasetKey = " + std::to_string(c.dataset) +
          " AND pathKey = " + std::to_string(c.path) + ") ORDER BY nodeKey");
  auto node = newPoint(7, 8, 9);
  node->setSpeed(33);
  ASSERT_EQ(target->insertNode(node, c.path, before), node);

  // For PathMiddle the group starts as 21:1, 22:2, 20:3, 23:4. The new point takes order 2 from
  // point 22, and 22, 20 and 23 each move up by one to 3, 4 and 5.
  std::string expected = c.heldAfter;
  expected.replace(expected.find('N'), 1, std::to_string(node->key()));
  EXPECT_EQ(held(c.dataset, c.path), expected);
  expectInStep(c.dataset, c.path);
  EXPECT_EQ(row("SELECT p1, p2, p3, speed, pathKey, datasetKey FROM Node WHERE nodeKey = " +
                std::to_string(node->key())),
            "7|8|9|33|" + std::to_string(c.path) + "|" + std::to_string(c.dataset) + "\n");
  EXPECT_EQ(row("SELECT * FROM Node WHERE NOT (datasetKey = " + std::to_string(c.dataset) +
                " AND pathKey = " + std::to_string(c.path) + ") ORDER BY nodeKey"),
            otherGroups);
}

INSTANTIATE_TEST_SUITE_P(
    Places, DatasetInsertTest,
    ::testing::Values(Insertion{"PathStart", 1, 12, 1, "N:1\n21:2\n22:3\n20:4\n23:5\n"},
                      Insertion{"PathMiddle", 1, 12, 2, "21:1\nN:2\n22:3\n20:4\n23:5\n"},
                      Insertion{"PathLast", 1, 12, 4, "21:1\n22:2\n20:3\nN:4\n23:5\n"},
                      Insertion{"PathEnd", 1, 12, 0, "21:1\n22:2\n20:3\n23:4\nN:5\n"},
                      Insertion{"FreeStart", 3, 0, 1, "N:1\n51:2\n50:3\n52:4\n"},
                      Insertion{"FreeMiddle", 3, 0, 2, "51:1\nN:2\n50:3\n52:4\n"},
                      Insertion{"FreeEnd", 3, 0, 0, "51:1\n50:2\n52:3\nN:4\n"},
                      Insertion{"NoPointsYet", 2, 0, 0, "N:1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Points differ from paths and datasets here: a name given before the insertion is kept, and only
// an unnamed point gets "Point" plus its key.
TEST_F(DatasetWriteTest, InsertedPointIsNamedAfterItsKeyUnlessNamed) {
  auto robot = dataset(3);
  auto unnamed = robot->insertNode(newPoint(1), 13, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name(), "Point" + std::to_string(unnamed->key()));
  EXPECT_EQ(row("SELECT nodeName FROM Node WHERE nodeKey = " + std::to_string(unnamed->key())),
            unnamed->name() + "\n");
  auto named = robot->insertNode(newPoint(2, 0, 0, "start2"), 13, nullptr);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name(), "start2");
  EXPECT_EQ(row("SELECT nodeName FROM Node WHERE nodeKey = " + std::to_string(named->key())),
            "start2\n");
  EXPECT_GT(named->key(), unnamed->key());
  // The path's lengths follow its points.
  EXPECT_DOUBLE_EQ(path(3, 13)->effectiveLength(), 100.0 + 99.0 + 1.0);
}

// ---------------------------------------------------------------------------------------------
// Deleting points.

struct Deletion {
  const char* name;
  int dataset;
  int path;
  // Counts from 1 in held order, not by key: position 1 of path 12 is point 21, and position 3 is
  // point 20.
  int position;
  const char* heldAfter;
};

class DatasetDeleteTest : public DatasetWriteTest,
                          public ::testing::WithParamInterface<Deletion> {};

TEST_P(DatasetDeleteTest, KeepsStoredAndHeldOrderInStep) {
  const Deletion& c = GetParam();
  // Keeps the point alive past its deletion, so its key can still be read for the row check.
  auto gone = point(c.dataset, c.path, c.position);
  dataset(c.dataset)->deleteNode(gone, c.path);
  // For PathMiddle, point 22 leaves order 2 empty, so 20 drops from 3 to 2 and 23 from 4 to 3; the
  // points ahead of the gap keep their numbers.
  EXPECT_EQ(held(c.dataset, c.path), c.heldAfter);
  expectInStep(c.dataset, c.path);
  EXPECT_EQ(row("SELECT count(*) FROM Node WHERE nodeKey = " + std::to_string(gone->key())), "0\n");
  // The plant has 14 points, so 13 left means that exactly one row went.
  EXPECT_EQ(row("SELECT count(*) FROM Node"), "13\n");
}

INSTANTIATE_TEST_SUITE_P(Places, DatasetDeleteTest,
                         ::testing::Values(Deletion{"PathStart", 1, 12, 1, "22:1\n20:2\n23:3\n"},
                                           Deletion{"PathMiddle", 1, 12, 2, "21:1\n20:2\n23:3\n"},
                                           Deletion{"PathEnd", 1, 12, 4, "21:1\n22:2\n20:3\n"},
                                           Deletion{"FreeStart", 3, 0, 1, "50:1\n52:2\n"},
                                           Deletion{"FreeMiddle", 3, 0, 2, "51:1\n52:2\n"},
                                           Deletion{"FreeEnd", 3, 0, 3, "51:1\n50:2\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatasetWriteTest, DeletedPointLeavesThePathLengthsRecomputed) {
  dataset(1)->deleteNode(point(1, 12, 4), 12);  // 400 at the end
  // The remaining points lie at 100, 200 and 300, giving 100 + 100.
  EXPECT_DOUBLE_EQ(path(1, 12)->effectiveLength(), 200.0);
}

// Points whose order number was never set (-1) take no part in the moves: inserting before such
// a point or deleting it moves nothing, and the numbered points of the group keep theirs.
TEST_F(DatasetWriteTest, UnnumberedPointsTakeNoPartInTheMoves) {
  auto global = dataset(1);
  // The unnumbered point 61 is held ahead of the numbered 60, so position 1 is the one without an
  // order number.
  ASSERT_EQ(held(1, 0), "61:-1\n60:1\n");
  auto unnumbered = point(1, 0, 1);

  auto before = global->insertNode(newPoint(5), 0, unnumbered);
  ASSERT_NE(before, nullptr);
  // The new point takes over the before-point's number, here -1, instead of one derived from its
  // position.
  EXPECT_EQ(before->orderNumber(), -1);
  EXPECT_EQ(held(1, 0), std::to_string(before->key()) + ":-1\n61:-1\n60:1\n");
  // Both forms of "no number" appear side by side: 61 still has its NULL, so its row was not
  // rewritten, while the new point is stored as -1. Either one is held as -1.
  EXPECT_EQ(row("SELECT nodeKey || ':' || ifnull(orderNumber, 'NULL') FROM Node "
                "WHERE datasetKey = 1 AND pathKey = 0 ORDER BY nodeKey"),
            "60:1\n61:NULL\n" + std::to_string(before->key()) + ":-1\n");

  // Before a numbered point, the unnumbered ones stay as they are.
  auto first = global->insertNode(newPoint(6), 0, point(1, 0, 3));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->orderNumber(), 1);
  EXPECT_EQ(held(1, 0), std::to_string(before->key()) + ":-1\n61:-1\n" +
                            std::to_string(first->key()) + ":1\n60:2\n");
  EXPECT_EQ(row("SELECT nodeKey || ':' || ifnull(orderNumber, 'NULL') FROM Node "
                "WHERE datasetKey = 1 AND pathKey = 0 ORDER BY nodeKey"),
            "60:2\n61:NULL\n" + std::to_string(before->key()) + ":-1\n" +
                std::to_string(first->key()) + ":1\n");

  global->deleteNode(unnumbered, 0);
  EXPECT_EQ(held(1, 0),
            std::to_string(before->key()) + ":-1\n" + std::to_string(first->key()) + ":1\n60:2\n");
  // No ifnull is needed now: 61 was the only row with a NULL, and it has been deleted.
  EXPECT_EQ(
      row("SELECT nodeKey || ':' || orderNumber FROM Node "
          "WHERE datasetKey = 1 AND pathKey = 0 ORDER BY nodeKey"),
      "60:2\n" + std::to_string(before->key()) + ":-1\n" + std::to_string(first->key()) + ":1\n");
  EXPECT_EQ(loggedCount("Can't"), 0) << lib.logText();

  // A reload reads the same groups.
  const std::string objects = heldObjects();
  lib.restart();
  load();
  EXPECT_EQ(heldObjects(), objects);
}

// ---------------------------------------------------------------------------------------------
// Updating points and paths.

TEST_F(DatasetWriteTest, UpdateNodeWritesEveryFieldButTheGroup) {
  auto w1 = point(1, 12, 1);
  for (int16_t a = 1; a <= 8; ++a)
    w1->setAxis(a, a * 11);
  // The number is written just as set, although the path has only four points. updateNode does not
  // put the group back in step, so that check is left out here.
  w1->setOrderNumber(9);
  w1->setSpeed(21);
  w1->setAcceleration(22);
  w1->setMode(1);
  w1->setName("renamed");
  EXPECT_TRUE(dataset(1)->updateNode(w1, path(1, 12)));
  EXPECT_EQ(row("SELECT p1, p2, p3, p4, p5, p6, p7, p8, orderNumber, speed, acceleration, mode, "
                "nodeName, pathKey, datasetKey FROM Node WHERE nodeKey = 21"),
            "11|22|33|44|55|66|77|88|9|21|22|1|renamed|12|1\n");
  // The path recomputed its lengths from the moved first point.
  EXPECT_NEAR(path(1, 12)->effectiveLength(), std::hypot(200.0 - 11, 22, 33) + 100 + 100, 1e-9);
}

TEST_F(DatasetWriteTest, UpdateNodeOfADeletedRowFails) {
  // Deleting through the shell leaves the object in memory with no row behind it. The update then
  // reports failure by returning false and logging, not by throwing.
  shell("DELETE FROM Node WHERE nodeKey = 60;");
  EXPECT_FALSE(dataset(1)->updateNode(point(1, 0, 2), nullptr));
  EXPECT_TRUE(logged("Can't update the point in the database.-->Point not updated correctly"));
}

TEST_F(DatasetWriteTest, InsertedPathIsAlwaysNamedAfterItsKey) {
  auto robot = dataset(3);
  auto arc = NodePath::create();
  arc->setName("Mine");
  arc->setPathType(ARC_PATH);
  ASSERT_EQ(robot->insertPath(arc), arc);
  // 13 is the highest planted path key. Path keys run across datasets, so the new path gets 14
  // although this dataset has only one other path.
  EXPECT_EQ(arc->key(), 14);
  EXPECT_EQ(arc->name(), "Path14");
  EXPECT_EQ(robot->paths()->keyAt(2), "14");
  EXPECT_EQ(row("SELECT pathKey, pathName, pathType, datasetKey FROM Path WHERE pathKey = 14"),
            "14|Path14|2|3\n");
  // No row may be left behind under this name once the path has its final one.
  EXPECT_EQ(row("SELECT count(*) FROM Path WHERE pathName = 'tmpPath'"), "0\n");
  // Points go into the new path.
  auto p = robot->insertNode(newPoint(1), 14, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(arc->count(), 1);
}

TEST_F(DatasetWriteTest, APathStoredWithItsPointsIsStoredAsInsertPathAndInsertNodeStoreIt) {
  auto robot = dataset(3);
  auto path = NodePath::create();
  path->setName("Mine");
  auto named = newPoint(40, 50, 60, "start");
  named->setSpeed(25);
  // Unnamed points surround a named one, so the rows show both naming rules in one call, and also
  // the defaults: speed 10, acceleration 10 and mode 0 where nothing was set.
  const std::vector<std::shared_ptr<Node>> points = {newPoint(10, 20, 30), named, newPoint(70)};
  ASSERT_EQ(robot->insertPathWithNodes(path, points), path);

  EXPECT_EQ(path->key(), 14);
  EXPECT_EQ(path->name(), "Path14");
  EXPECT_EQ(robot->paths()->keyAt(2), "14");
  EXPECT_EQ(row("SELECT pathKey, pathName, pathType, datasetKey FROM Path WHERE pathKey = 14"),
            "14|Path14|1|3\n");
  // The highest planted point key is 61, so the three points take 62 to 64 in the order of the
  // vector, with order numbers 1 to 3.
  EXPECT_EQ(row("SELECT nodeKey, nodeName, p1, p2, p3, p8, orderNumber, pathKey, datasetKey, "
                "speed, acceleration, mode FROM Node WHERE pathKey = 14 ORDER BY orderNumber"),
            "62|Point62|10|20|30|0|1|14|3|10|10|0\n"
            "63|start|40|50|60|0|2|14|3|25|10|0\n"
            "64|Point64|70|0|0|0|3|14|3|10|10|0\n");
  // The objects themselves joined the path, under their keys, in order.
  ASSERT_EQ(path->count(), 3);
  // Collection positions count from 1 and the vector from 0, hence the i - 1. Comparing pointers
  // shows that the path holds the caller's own objects, not copies.
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(path->nodeAt(i), points[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(path->nodes()->keyAt(i), std::to_string(61 + i));
  }
  EXPECT_EQ(points[0]->name(), "Point62");
  expectInStep(3, 14);
  // The lengths grew with each point as a recomputation gives them.
  const double length = path->effectiveLength();
  path->calculateLength(true);
  EXPECT_DOUBLE_EQ(path->effectiveLength(), length);
  EXPECT_GT(length, 0.0);

  const std::string objects = heldObjects();
  lib.restart();
  load();
  EXPECT_EQ(heldObjects(), objects);
}

TEST_F(DatasetWriteTest, UpdatePathWritesNameAndItsOwnType) {
  auto weld = path(1, 12);
  weld->setName("Seam");
  weld->setPathType(ARC_PATH);
  // The path is an arc and the argument says linear; the stored 2 is the arc type, so the path's
  // own type wins.
  dataset(1)->updatePath(weld, LINEAR_PATH);  // the argument is not used
  EXPECT_EQ(row("SELECT pathName, pathType FROM Path WHERE pathKey = 12"), "Seam|2\n");
}

// Without a path nothing is written: no other path, of this or any dataset, changes its type.
TEST_F(DatasetWriteTest, UpdatePathWithoutAPathChangesNothing) {
  // All stored rows are compared, not just those of dataset 1, so that an update reaching too many
  // rows would be noticed.
  const std::string before = storedRows();
  dataset(1)->updatePath(nullptr, ARC_PATH);
  EXPECT_EQ(storedRows(), before);
  // Bend is the single arc path in the plant; a higher count would mean that other paths took the
  // type passed in.
  EXPECT_EQ(row("SELECT count(*) FROM Path WHERE pathType = 2"), "1\n");
  EXPECT_TRUE(logged("No path was given to update; no path was changed."));
}

TEST_F(DatasetWriteTest, DeletePathRemovesItsRowAndPoints) {
  auto robot = dataset(3);
  auto bend = path(3, 13);
  robot->deletePath(bend);
  EXPECT_EQ(row("SELECT count(*) FROM Path WHERE pathKey = 13"), "0\n");
  EXPECT_EQ(row("SELECT count(*) FROM Node WHERE pathKey = 13"), "0\n");
  EXPECT_EQ(row("SELECT count(*) FROM Node"), "11\n");  // its three points of the 14 are gone
  EXPECT_EQ(robot->paths()->count(), 0);
  // The free points of the same dataset keep both their rows and their numbers, as only points
  // with the deleted path's key go.
  EXPECT_EQ(held(3, 0), "51:1\n50:2\n52:3\n");
  EXPECT_EQ(bend->count(), 3);  // the removed object keeps its points
}

// ---------------------------------------------------------------------------------------------
// Names and values.

TEST_F(DatasetWriteTest, PointAndPathNames) {
  auto robot = dataset(3);
  // Point names need to be unique only within their group, while free points and paths of a
  // dataset share one set of names. A name must also start with a letter and contain no space.
  const struct {
    const char* name;
    int pathKey;
    bool nodeValid;  // isValidNodeName(name, pathKey)
    bool pathValid;  // isValidPathName(name)
  } cases[] = {
      {"f1", 0, false, false},     // a free point
      {"Bend", 0, false, false},   // a path
      {"start", 0, true, true},    // a point of a path: free points and paths may take it
      {"start", 13, false, true},  // ... but not the points of that path
      {"f1", 13, true, false},     // a free point's name is free on a path
      {"F1", 0, true, true},       // case counts
      {"new", 13, true, true},    {"1st", 0, false, false},
      {"a b", 0, false, false},   {"", 0, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(robot->isValidNodeName(c.name, c.pathKey), c.nodeValid) << c.name << " " << c.pathKey;
    EXPECT_EQ(robot->isValidPathName(c.name), c.pathValid) << c.name;
  }
  // An unknown path key is an error and not a "false", so callers must pass 0 or the key of a path
  // in this dataset.
  EXPECT_THROW(robot->isValidNodeName("x", 99), tavlo::AutomationError);
}

TEST_F(DatasetWriteTest, AxisValuesAreNumbersOfTheUserLocale) {
  auto robot = dataset(3);
  // A default-constructed QLocale takes on the current default, so it must be created before the
  // first setDefault. That default holds for the whole process, and without the restore at the end
  // later tests would parse numbers differently. The checks are EXPECT, which carry on after a
  // failure and so still reach the restore.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_TRUE(robot->isValidAxisValue("12,5"));
  EXPECT_TRUE(robot->isValidAxisValue("-40"));
  EXPECT_TRUE(robot->isValidAxisValue("  7,25 "));
  EXPECT_FALSE(robot->isValidAxisValue(""));
  EXPECT_FALSE(robot->isValidAxisValue("abc"));
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(robot->isValidAxisValue("12.5"));
  EXPECT_TRUE(robot->isValidAxisValue(" -3 "));
  EXPECT_FALSE(robot->isValidAxisValue("12,5x"));
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace korrin::testing
