// The dataset window's editing operations on the real library in virtual mode, checked in the
// tree, in the settings file (sqlite3 shell), in the configuration's events and in what a real
// program window registers again: creating, inserting and updating points by selection, mode and
// update mode; datasets, linear and arc paths; deleting; and the library refusing a store.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/shell/program_ui_services.h"
#include "app/teach/tests/datasets_window_fixture.h"
#include "library/foundation/log.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"

namespace tavlo::testing {
namespace {

using teach::DatasetTree;

// Drives the dataset window through a fixture and compares what an edit leaves in the tree, the
// stored rows, the message boxes, the log and the view. The usual order is to click a selection,
// clear the recorded boxes and registrations, start a ConfigEvents listener, perform the edit and
// then read the recorders, so that the setup does not count. Creating and deleting points run as
// tables, while the other tests each follow a sequence of their own. The expected keys continue
// the fixture's rows: the next point is 40001, the next path 13 and the next dataset 4.
struct ConfigEvents {
  explicit ConfigEvents(korrin::Configuration& configuration)
      : connection(configuration.configChanged.connect(
            [this](const std::string& source) { sources.push_back(source); })) {}
  size_t count(const std::string& source) const {
    return static_cast<size_t>(std::count(sources.begin(), sources.end(), source));
  }
  // Declared before the connection so that it is built first and destroyed last: the handler
  // appends to it for as long as the connection lives. The handler also holds this object's
  // address, so the object has to stay where it was built.
  std::vector<std::string> sources;
  korrin::Event<const std::string&>::Connection connection;
};

// A point as the view's click makes one with two motors.
std::shared_ptr<korrin::Node> pointAt(int32_t x, int32_t y) {
  // Axes count from 1 and are stored in the columns p1 and p2, in motor units rather than the unit
  // the tree displays.
  auto node = korrin::Node::create();
  node->setAxis(1, x);
  node->setAxis(2, y);
  return node;
}

// Joins the recorded boxes into one string, a line per box, so that a single comparison checks
// their number, order, text, title and icon. No box gives an empty string.
std::string boxesText(HeadlessUiServices& ui) {
  std::string text;
  for (const auto& box : ui.calls("messageBox"))
    text += box.text + "|" + box.title + "|" + std::to_string(box.icon) + "\n";
  return text;
}

// ---- createNode as one table.

struct CreateNodeCase {
  const char* name;
  const char* selection;  // "" for none
  bool insertMode;        // Ctrl+click on the selected point first
  // The keys held at the click: 0 none, 1 Shift, 2 Ctrl, 3 both. This is apart from insertMode,
  // which comes from an earlier Ctrl+click on the tree item.
  int16_t mode;
  const char* query;  // what is stored afterwards
  const char* rows;
  const char* itemKey;  // the new or changed point's item ("" for none)
  const char* itemParent;
  // Counts from 0 among the parent's children, while orderNumber counts from 1: a point stored
  // with order 4 sits at index 3.
  int itemIndex;
  bool itemChecked;
  const char* selectionAfter;
  // The table expects 1 when an existing point is updated, or when a point is inserted into or
  // appended to a path or placed before an own point. Appending to a dataset's own points gives 0.
  size_t datasetEvents;
  const char* registrations;  // the prefixes registered again, joined by blanks
  const char* boxes;          // text|title|icon lines
  // An empty text skips the log check; it does not claim that nothing was logged.
  const char* logLine;
};

class CreateNodeTest : public ::testing::TestWithParam<CreateNodeCase> {};

TEST_P(CreateNodeTest, StoresShowsAndPassesOnThePointWhereTheSelectionSays) {
  const CreateNodeCase& c = GetParam();
  DatasetWindowFixture fx;
  const QString selection = QString::fromLatin1(c.selection);
  if (!selection.isEmpty())
    fx.click(selection, c.insertMode ? Qt::ControlModifier : Qt::NoModifier);
  // A plain click leaves the window updating the selected point, a Ctrl+click makes it insert
  // before that point. The assertion stops a case whose setup did not reach the intended mode,
  // since its later results would mean nothing.
  ASSERT_EQ(fx.window().updatePointMode(), !c.insertMode);
  fx.ui().clearCalls();
  // Reading the registrations also empties the list, so the discarded result here makes the later
  // reading cover createNode alone.
  fx.newRegistrations();
  ConfigEvents events(fx.configuration());

  std::shared_ptr<korrin::Node> node = pointAt(1234, 5678);
  // With no dataset and no path given, the window works out the target from the tree's selection,
  // which is what the table varies.
  fx.window().createNode(node, c.mode, nullptr, nullptr);

  EXPECT_EQ(fx.sql(c.query), c.rows);
  const QString itemKey = QString::fromLatin1(c.itemKey);
  if (!itemKey.isEmpty()) {
    QTreeWidgetItem* item = fx.item(itemKey);
    // Has to stop the test on a missing item, because the next lines go through its parent.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(DatasetTree::keyOf(item->parent()).toStdString(), c.itemParent);
    EXPECT_EQ(item->parent()->indexOfChild(item), c.itemIndex);
    EXPECT_EQ(DatasetTree::isChecked(item), c.itemChecked);
  } else {
    // For the refused cases: a point that was not stored must not have left an item under the key
    // it would have received.
    EXPECT_EQ(fx.tree().itemByKey("40001node"), nullptr);
  }
  // An update moves the selection to the parent (3node to 2nodes), whereas an insert keeps the
  // selected point. Tests that work on the same point twice therefore click it again.
  EXPECT_EQ(DatasetTree::keyOf(fx.tree().selectedItem()).toStdString(), c.selectionAfter);
  EXPECT_EQ(events.count("dataset"), c.datasetEvents);
  EXPECT_EQ(fx.newRegistrationText(), c.registrations);
  EXPECT_EQ(boxesText(fx.ui()), c.boxes);
  if (std::string(c.logLine).size() > 0) {
    EXPECT_EQ(fx.loggedCount(c.logLine), 1u);
  }
}

// A pathKey of 0 marks a dataset's own point. The row for key 40001 exists only after a successful
// insert, so a refused point would give an empty result.
const char* kNewPoint =
    "SELECT nodeName, pathKey, datasetKey, orderNumber, p1, p2 FROM Node WHERE nodeKey = 40001;";
// The fixture starts with 17 points, so a result of 17 after the call proves that no row was
// added.
const char* kNodeCount = "SELECT count(*) FROM Node;";
const char* kArcRefusal = "You can not add more points in the arc path -> Arc";

// In OwnPointInsertedBefore, points 3 and 4 hold orders 1 and 2. Inserting before 4 gives the new
// point order 2 and moves 4 to order 3, and the new item lands at index 1. New own points show
// checked, new path points unchecked, and updated points checked. A point of Global is registered
// twice, with and without the dataset's name, because programs can use either form.
INSTANTIATE_TEST_SUITE_P(
    Selections, CreateNodeTest,
    ::testing::Values(
        CreateNodeCase{"NothingSelected", "", false, 0, kNewPoint, "Point40001|0|1|4|1234|5678\n",
                       "40001node", "1nodes", 3, true, "1nodes", 0,
                       ".Point40001. .Global.Point40001.", "", ""},
        CreateNodeCase{"OwnPointUpdated", "3node", false, 0,
                       "SELECT nodeName, orderNumber, p1, p2 FROM Node WHERE nodeKey = 3;",
                       "P1|1|1234|5678\n", "3node", "2nodes", 0, true, "2nodes", 1, "", "", ""},
        CreateNodeCase{"OwnPointUpdatedShiftAndCtrlActAsNoKey", "3node", false, 3,
                       "SELECT p1, p2 FROM Node WHERE nodeKey = 3;", "1234|5678\n", "3node",
                       "2nodes", 0, true, "2nodes", 1, "", "", ""},
        CreateNodeCase{"OwnPointInsertedBefore", "4node", true, 0,
                       "SELECT nodeKey, orderNumber FROM Node WHERE datasetKey = 2 AND pathKey = "
                       "0 ORDER BY orderNumber;",
                       "3|1\n40001|2\n4|3\n", "40001node", "2nodes", 1, true, "4node", 1,
                       ".Pallet.Point40001.", "", ""},
        CreateNodeCase{"LinearPathAppended", "10path", false, 0, kNewPoint,
                       "Point40001|10|2|6|1234|5678\n", "40001node", "10path", 5, false, "10path",
                       1, "", "", ""},
        CreateNodeCase{"LinearPathAppendedWithCtrlToo", "10path", false, 2, kNewPoint,
                       "Point40001|10|2|6|1234|5678\n", "40001node", "10path", 5, false, "10path",
                       1, "", "", ""},
        CreateNodeCase{"LinearPathPointUpdated", "7node", false, 0,
                       "SELECT p1, p2 FROM Node WHERE nodeKey = 7;", "1234|5678\n", "7node",
                       "10path", 2, true, "10path", 1, "", "", ""},
        CreateNodeCase{"LinearPathPointInsertedBefore", "7node", true, 0,
                       "SELECT nodeKey, orderNumber FROM Node WHERE pathKey = 10 ORDER BY "
                       "orderNumber;",
                       "5|1\n6|2\n40001|3\n7|4\n8|5\n9|6\n", "40001node", "10path", 2, false,
                       "7node", 1, ".Pallet.Point40001.", "", ""},
        CreateNodeCase{"ArcPathRefusesAnUnnamedPoint", "11path", false, 0, kNodeCount, "17\n", "",
                       "", 0, false, "11path", 0, "",
                       "You can not add more points in the arc "
                       "path -> Arc|Can't add points|48\n",
                       kArcRefusal},
        CreateNodeCase{"ArcPointUpdated", "21node", false, 0,
                       "SELECT p1, p2 FROM Node WHERE nodeKey = 21;", "1234|5678\n", "21node",
                       "11path", 1, true, "11path", 1, "", "", ""},
        CreateNodeCase{"ArcPointUpdatedWithShiftAsNoKey", "22node", false, 1,
                       "SELECT p1, p2 FROM Node WHERE nodeKey = 22;", "1234|5678\n", "22node",
                       "11path", 2, true, "11path", 1, "", "", ""},
        CreateNodeCase{"ArcPointInsertRefused", "21node", true, 0, kNodeCount, "17\n", "", "", 0,
                       false, "21node", 0, "",
                       "You can not add more points in the arc path -> "
                       "Arc|Can't add points|48\n",
                       kArcRefusal},
        CreateNodeCase{"IndependentPathAppendsToTheOwnPoints", "12path", false, 0, kNewPoint,
                       "Point40001|0|1|4|1234|5678\n", "40001node", "1nodes", 3, true, "1nodes", 0,
                       ".Point40001. .Global.Point40001.", "", ""},
        CreateNodeCase{"IndependentPathPointUpdated", "30node", false, 0,
                       "SELECT p1, p2 FROM Node WHERE nodeKey = 30;", "1234|5678\n", "30node",
                       "12path", 0, true, "12path", 1, "", "", ""},
        CreateNodeCase{"IndependentPathPointInsertStoresNothing", "30node", true, 0, kNodeCount,
                       "17\n", "", "", 0, false, "30node", 0, "", "", ""},
        CreateNodeCase{"DatasetAppendsToItsPoints", "3dataset", false, 0, kNewPoint,
                       "Point40001|0|3|1|1234|5678\n", "40001node", "3nodes", 0, true, "3nodes", 0,
                       ".Spare.Point40001.", "", ""},
        CreateNodeCase{"PathsGroupAppendsToTheDatasetsPoints", "2paths", false, 0, kNewPoint,
                       "Point40001|0|2|3|1234|5678\n", "40001node", "2nodes", 2, true, "2nodes", 0,
                       ".Pallet.Point40001.", "", ""}),
    [](const ::testing::TestParamInfo<CreateNodeCase>& info) { return info.param.name; });

TEST(DatasetEditingTest, AnUpdateShowsTheNewAxisValuesInTheDisplayUnit) {
  // No program window is opened here, as nothing in this test looks at registrations.
  DatasetWindowFixture fx({.programWindow = false});
  fx.click("3node");
  std::shared_ptr<korrin::Node> node = pointAt(1000, -3000);
  fx.window().createNode(node, 0, nullptr, nullptr);
  // The display unit is 400 motor units: 1000 / 400 = 2.5 and -3000 / 400 = -7.5.
  EXPECT_EQ(fx.item("3axis1")->text(0), "2.5");
  EXPECT_EQ(fx.item("3axis2")->text(0), "-7.5");
  // An update replaces the positions only; the name and the order number remain those of the
  // stored point, not those of the node passed in.
  EXPECT_EQ(fx.freePoint(2, 3)->name(), "P1");
  EXPECT_EQ(fx.freePoint(2, 3)->orderNumber(), 1);
}

TEST(DatasetEditingTest, TwoCreatePointsWithStillMotorsStoreOnePoint) {
  DatasetWindowFixture fx({.programWindow = false});
  fx.click("10path");
  QAction* createPoints = fx.window().toolbarButton("createPoints");
  createPoints->trigger();
  // The path stays selected after the first append, so this second trigger aims at the same path.
  // The motors have not moved, so its position equals the path's last point and it is dropped.
  createPoints->trigger();
  // Where the motors stand.
  const std::string position =
      std::to_string(fx.slides().motors()->itemAs<korrin::IMotor>(1)->position()) + "|" +
      std::to_string(fx.slides().motors()->itemAs<korrin::IMotor>(2)->position()) + "\n";
  // Line starts with five points, so the one that is kept has order 6.
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE pathKey = 10 AND orderNumber = 6;"), position);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node WHERE pathKey = 10;"), "6\n");
  EXPECT_EQ(fx.loggedCount("Removed the duplicate node being added to the path -> Line"), 1u);

  // The own points compare their last point the same way.
  fx.click("3dataset");
  createPoints->trigger();
  // Appending to the own points moved the selection to 3nodes, so the dataset is selected again to
  // repeat the same action.
  fx.click("3dataset");
  createPoints->trigger();
  // Spare had no own points: the first trigger stores one without anything to compare it with, the
  // second finds an equal last point and adds nothing.
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node WHERE datasetKey = 3;"), "1\n");
  EXPECT_EQ(fx.loggedCount("Removed the duplicate node being added to the points"), 1u);
}

TEST(DatasetEditingTest, CtrlOnTheCenterOfAnArcTakesTheCenterOfTheCircleThroughThreePoints) {
  DatasetWindowFixture fx;
  fx.click("20node");
  ConfigEvents events(fx.configuration());
  // On the straight line through start (4000, 0) and end (0, 4000): no circle.
  std::shared_ptr<korrin::Node> onTheLine = pointAt(2000, 2000);
  // Mode 2 on the centre treats the given position as a third point of the circle, not as the new
  // centre. Three points in a line have no common circle, so the window shows a box and leaves the
  // stored centre at (0, 0).
  fx.window().createNode(onTheLine, 2, nullptr, nullptr);
  EXPECT_EQ(boxesText(fx.ui()),
            "Can't decide the center. Please make sure that start, end and selected points are "
            "not in straight line.|Can't decide the center!|48\n");
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 20;"), "0|0\n");
  // A refused computation sends no configuration event, so listeners do not redraw for an
  // unchanged arc.
  EXPECT_TRUE(events.sources.empty());

  // With (4000, 4000) the end and the start lie on a diameter: the centre is its middle.
  fx.click("20node");
  fx.ui().clearCalls();
  std::shared_ptr<korrin::Node> third = pointAt(4000, 4000);
  // The computed centre (2000, 2000) is equally far from the start (4000, 0), the end (0, 4000)
  // and the third point (4000, 4000): each lies 2000 away on both axes.
  fx.window().createNode(third, 2, nullptr, nullptr);
  EXPECT_EQ(boxesText(fx.ui()), "");
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 20;"), "2000|2000\n");
  EXPECT_TRUE(third->equals(*pointAt(2000, 2000))) << "the caller's point is the computed one";
  EXPECT_EQ(events.count("dataset"), 1u);
  // Updating an existing point changes no name, so the program window has nothing to register
  // again.
  EXPECT_TRUE(fx.newRegistrations().empty());
}

TEST(DatasetEditingTest, CtrlOnTheEndOfAnArcMovesItOntoTheCircle) {
  DatasetWindowFixture fx({.programWindow = false});
  fx.click("22node");
  // Already on the circle of radius 4000 around the centre.
  std::shared_ptr<korrin::Node> ignored = pointAt(1, 1);
  // Mode 2 on the end point projects the stored end onto the circle. Here the end is (0, 4000),
  // whose distance from the centre (0, 0) already equals the radius, so only a box appears.
  fx.window().createNode(ignored, 2, nullptr, nullptr);
  EXPECT_EQ(boxesText(fx.ui()),
            "End point is already on the circle.|End point is already on the circle.|64\n");
  // Off the circle: the end moves along its ray to the radius; the position given is not used.
  fx.click("22node");
  std::shared_ptr<korrin::Node> inside = pointAt(0, 1000);
  // Mode 0 is a plain update that accepts a position off the circle, which prepares the case
  // below. The query after it asserts, because the projection proves nothing unless the end really
  // lies inside.
  fx.window().createNode(inside, 0, nullptr, nullptr);
  ASSERT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 22;"), "0|1000\n");
  fx.click("22node");
  fx.ui().clearCalls();
  std::shared_ptr<korrin::Node> unused = pointAt(777, 777);
  // The ray from (0, 0) through (0, 1000) meets radius 4000 at (0, 4000). A result containing 777
  // would mean that the caller's position had been used.
  fx.window().createNode(unused, 2, nullptr, nullptr);
  EXPECT_EQ(boxesText(fx.ui()), "");
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 22;"), "0|4000\n");
  // The tree has to follow the projection too: 4000 / 400 = 10 in the display unit.
  EXPECT_EQ(fx.item("22axis2")->text(0), "10");
}

TEST(DatasetEditingTest, PitchAndRotationsOfAnArcAreNotUpdatedFromAPosition) {
  // Three motors are needed because the tree hides an arc's pitch and rotations with two, and then
  // there would be no item to click.
  DatasetWindowFixture fx({.motors = 3, .programWindow = false});
  for (const char* key : {"24node", "25node"}) {
    SCOPED_TRACE(key);
    fx.click(QString::fromLatin1(key));
    fx.ui().clearCalls();
    // A fresh listener for each key, so that an event is blamed on the right point.
    ConfigEvents events(fx.configuration());
    std::shared_ptr<korrin::Node> node = pointAt(1234, 5678);
    fx.window().createNode(node, 0, nullptr, nullptr);
    const std::string name = std::string(key) == "24node" ? "pitch" : "rotations";
    EXPECT_EQ(boxesText(fx.ui()), "Node " + name +
                                      " can't be updated using graphics windows.|Invalid update "
                                      "operation|48\n");
    EXPECT_TRUE(events.sources.empty());
  }
  // The rows come in key order: the pitch is still 0 and the rotations still 1, so neither took
  // 1234 from the given position.
  EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey IN (24, 25) ORDER BY nodeKey;"), "0\n1\n");
}

// ---- Datasets and paths.

TEST(DatasetEditingTest, ANewDatasetIsStoredShownSelectedAndPassedOn) {
  DatasetWindowFixture fx;
  ConfigEvents events(fx.configuration());
  fx.window().toolbarButton("createDataset")->trigger();
  EXPECT_EQ(fx.sql("SELECT datasetKey, datasetName FROM Dataset WHERE datasetKey > 3;"),
            "4|Dataset4\n");
  EXPECT_EQ(DatasetTree::keyOf(fx.tree().selectedItem()), "4dataset");
  EXPECT_EQ(fx.item("4dataset")->text(0), "Dataset4");
  EXPECT_TRUE(fx.item("4dataset")->font(0).bold());
  EXPECT_EQ(fx.item("4dataset")->parent(), fx.item("root"));
  EXPECT_EQ(fx.item("4nodes")->text(0), "Points");
  EXPECT_EQ(fx.item("4paths")->text(0), "Paths");
  // The points group comes first and the paths group second, hence index 1.
  EXPECT_EQ(fx.item("4paths")->parent()->indexOfChild(fx.item("4paths")), 1);
  // A new dataset reaches the program window as one registration of its name, and no configuration
  // event is sent along with it.
  EXPECT_EQ(fx.newRegistrations(), std::vector<std::string>{"-Dataset4."});
  EXPECT_TRUE(events.sources.empty());
}

TEST(DatasetEditingTest, ALinearPathStartsWhereTheSelectedPathEnds) {
  struct Case {
    const char* selection;
    const char* datasetKey;
    const char* firstPoint;  // "" for an empty path
  };
  const Case cases[] = {
      {"11path", "2", "0|4000\n"},     // the arc's end moved onto its circle
      {"10path", "2", "4000|2000\n"},  // the last point
      {"3node", "2", ""},
      {"", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    DatasetWindowFixture fx;
    // Without a selection the path goes to dataset 1, Global; a selected path or point passes its
    // own dataset on.
    if (std::string(c.selection).size() > 0) fx.click(QString::fromLatin1(c.selection));
    fx.newRegistrations();
    const auto path = fx.window().createLinearPath(nullptr);
    ASSERT_NE(path, nullptr);
    // The fixture's highest path key is 12, so the next is 13, which also gives the default name
    // Path13.
    EXPECT_EQ(path->key(), 13);
    EXPECT_EQ(fx.sql("SELECT pathName, pathType, datasetKey FROM Path WHERE pathKey = 13;"),
              std::string("Path13|1|") + c.datasetKey + "\n");
    // Only a selected path provides a first point. A selected single point such as 3node settles
    // the dataset but leaves the new path empty.
    EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE pathKey = 13;"), c.firstPoint);
    QTreeWidgetItem* item = fx.item("13path");
    EXPECT_EQ(DatasetTree::keyOf(item->parent()).toStdString(),
              std::string(c.datasetKey) + "paths");
    EXPECT_TRUE(DatasetTree::isChecked(item));
    EXPECT_EQ(fx.tree().selectedItem(), item);
    // The tree must agree with the database about the copied first point.
    EXPECT_EQ(item->childCount(), std::string(c.firstPoint).empty() ? 0 : 1);
    const std::string dataset = std::string(c.datasetKey) == "2" ? "Pallet" : "Global";
    std::vector<std::string> expected;
    // A path in Global is registered under its bare name as well as under the dataset's name, in
    // this order; one in Pallet only under the dataset's name.
    if (dataset == "Global") expected.push_back("-Path13.");
    expected.push_back("-" + dataset + ".Path13.");
    EXPECT_EQ(fx.newRegistrations(), expected);
  }
  // The import's form: the selected path's end is skipped.
  DatasetWindowFixture fx({.programWindow = false});
  fx.click("10path");
  // The given dataset wins over the selection: Line belongs to dataset 2, yet the path is created
  // in dataset 3. The second argument suppresses the copy of Line's last point.
  fx.window().createLinearPath(fx.dataset(3), true);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node WHERE pathKey = 13;"), "0\n");
  EXPECT_EQ(fx.item("13path")->parent(), fx.item("3paths"));
}

TEST(DatasetEditingTest, AnArcPathHasItsSixNamedPointsAndShowsFourWithTwoMotors) {
  for (int motors : {2, 3}) {
    SCOPED_TRACE(motors);
    DatasetWindowFixture fx({.motors = motors});
    fx.click("10path");
    // Drops what came before, so that the empty check at the end speaks for the arc alone.
    fx.newRegistrations();
    ConfigEvents events(fx.configuration());
    fx.window().toolbarButton("tbDropdownArc")->trigger();
    EXPECT_EQ(fx.sql("SELECT pathName, pathType, datasetKey FROM Path WHERE pathKey = 13;"),
              "Path13|2|2\n");
    // All six points are stored whatever the number of motors. The start takes the last point of
    // the selected Line, (4000, 2000), the rotations begin at 1 and the rest at 0.
    EXPECT_EQ(fx.sql("SELECT nodeName, orderNumber, p1, p2 FROM Node WHERE pathKey = 13 ORDER BY "
                     "orderNumber;"),
              "center|1|0|0\nstart|2|4000|2000\nend|3|0|0\ndirection|4|0|0\npitch|5|0|0\n"
              "rotations|6|1|0\n");
    QTreeWidgetItem* item = fx.item("13path");
    std::vector<std::string> names;
    for (int i = 0; i < item->childCount(); ++i)
      names.push_back(item->child(i)->text(0).toStdString());
    // With two motors pitch and rotations are left out of the tree but not out of the database, so
    // an item's child count is not the arc's point count.
    const std::vector<std::string> shown =
        motors > 2
            ? std::vector<std::string>{"center", "start", "end", "direction", "pitch", "rotations"}
            : std::vector<std::string>{"center", "start", "end", "direction"};
    EXPECT_EQ(names, shown);
    EXPECT_TRUE(DatasetTree::isChecked(item));
    EXPECT_EQ(fx.tree().selectedItem(), item);
    EXPECT_TRUE(fx.newRegistrations().empty()) << "the program windows are not told";
    EXPECT_TRUE(events.sources.empty());
  }
}

// ---- Deleting.

struct DeleteCase {
  const char* name;
  const char* item;
  MessageAnswer answer;
  const char* title;
  const char* text;
  const char* query;
  const char* rows;
  bool itemGone;
  // 1 for a confirmed point; 0 for a dataset or a path, even when confirmed, and for any answer of
  // No.
  size_t datasetEvents;
};

class DeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTest, DeletesAfterTheUserConfirms) {
  const DeleteCase& c = GetParam();
  DatasetWindowFixture fx;
  fx.click(QString::fromLatin1(c.item));
  fx.ui().clearCalls();
  fx.newRegistrations();
  ConfigEvents events(fx.configuration());
  // Queued before the key is pressed, because the question is asked and answered while the key is
  // being handled.
  fx.ui().queueMessageAnswer(c.answer);
  QTest::keyClick(&fx.tree(), Qt::Key_Delete);  // released over the selected item
  const auto boxes = fx.ui().calls("messageBox");
  // Asserted before boxes[0] is read, which would be out of range if no question had been asked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, c.title);
  EXPECT_EQ(boxes[0].text, c.text);
  EXPECT_EQ(boxes[0].buttons, static_cast<int>(MessageButtons::YesNo));
  EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_EQ(fx.sql(c.query), c.rows);
  // Compares absence with the expectation, so a No also proves that the item is still in the tree.
  EXPECT_EQ(fx.tree().itemByKey(QString::fromLatin1(c.item)) == nullptr, c.itemGone);
  EXPECT_EQ(events.count("dataset"), c.datasetEvents);
  EXPECT_TRUE(fx.newRegistrations().empty()) << "deleting does not tell the program windows";
}

// Deleting Pallet takes its 13 points along: 2 own, 5 of Line and 6 of the arc. Deleting one point
// closes the gap in the order: without point 7, points 8 and 9 move from orders 4 and 5 to 3 and
// 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DeleteTest,
    ::testing::Values(
        DeleteCase{"DatasetYes", "2dataset", MessageAnswer::Yes, "Delete Dataset Pallet",
                   "Are you sure you want to delete the dataset Pallet?\r\nAll programs that "
                   "depend on this dataset will not operate correctly.",
                   "SELECT (SELECT count(*) FROM Dataset WHERE datasetKey = 2) || '|' || (SELECT "
                   "count(*) FROM Path WHERE datasetKey = 2) || '|' || (SELECT count(*) FROM "
                   "Node WHERE datasetKey = 2);",
                   "0|0|0\n", true, 0},
        DeleteCase{"DatasetNo", "2dataset", MessageAnswer::No, "Delete Dataset Pallet",
                   "Are you sure you want to delete the dataset Pallet?\r\nAll programs that "
                   "depend on this dataset will not operate correctly.",
                   "SELECT count(*) FROM Node WHERE datasetKey = 2;", "13\n", false, 0},
        DeleteCase{"PathYes", "10path", MessageAnswer::Yes, "Delete Path Line",
                   "Are you sure you want to delete the path Line?\r\nAll programs that depend "
                   "on this path will not operate correctly.",
                   "SELECT (SELECT count(*) FROM Path WHERE pathKey = 10) || '|' || (SELECT "
                   "count(*) FROM Node WHERE pathKey = 10);",
                   "0|0\n", true, 0},
        DeleteCase{"PathNo", "10path", MessageAnswer::No, "Delete Path Line",
                   "Are you sure you want to delete the path Line?\r\nAll programs that depend "
                   "on this path will not operate correctly.",
                   "SELECT count(*) FROM Node WHERE pathKey = 10;", "5\n", false, 0},
        DeleteCase{"OwnPointYes", "3node", MessageAnswer::Yes, "Delete Point P1",
                   "Are you sure you want to delete the point P1?\r\nAll programs that depend "
                   "on this point will not operate correctly.",
                   "SELECT nodeKey, orderNumber FROM Node WHERE datasetKey = 2 AND pathKey = 0;",
                   "4|1\n", true, 1},
        DeleteCase{"PathPointYes", "7node", MessageAnswer::Yes, "Delete Point c",
                   "Are you sure you want to delete the point c?\r\nAll programs that depend on "
                   "this point will not operate correctly.",
                   "SELECT nodeKey, orderNumber FROM Node WHERE pathKey = 10 ORDER BY "
                   "orderNumber;",
                   "5|1\n6|2\n8|3\n9|4\n", true, 1},
        DeleteCase{"PointNo", "7node", MessageAnswer::No, "Delete Point c",
                   "Are you sure you want to delete the point c?\r\nAll programs that depend on "
                   "this point will not operate correctly.",
                   "SELECT count(*) FROM Node WHERE pathKey = 10;", "5\n", false, 0}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST(DatasetEditingTest, DeletingAPathPointErasesItsPathAndRedraws) {
  DatasetWindowFixture fx({.programWindow = false});
  // The path is checked before the point is clicked, and the recorded view calls are cleared
  // afterwards, so the list below holds the deletion's calls only.
  fx.item("10path")->setCheckState(0, Qt::Checked);
  fx.click("7node");
  fx.view().calls.clear();
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.window().toolbarButton("deleteSelected")->trigger();
  // The full list is compared, so the order counts: the point and its path are erased before the
  // single refresh.
  EXPECT_EQ(fx.view().calls,
            (std::vector<std::string>{"plotNode c 0", "plotPath Line 0", "refreshGraphics"}));
  // The neighbour took the selection.
  EXPECT_EQ(DatasetTree::keyOf(fx.tree().selectedItem()), "8node");
}

TEST(DatasetEditingTest, DeletingAPathUnchecksAndErasesIt) {
  DatasetWindowFixture fx({.programWindow = false});
  fx.item("10path")->setCheckState(0, Qt::Checked);
  fx.click("10path");
  fx.view().calls.clear();
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.window().deleteSelected();
  // The erase and refresh pair is expected twice, so this comparison fixes the number of redraws
  // as well as their order.
  EXPECT_EQ(fx.view().calls, (std::vector<std::string>{"plotPath Line 0", "refreshGraphics",
                                                       "plotPath Line 0", "refreshGraphics"}));
  // Pallet had two paths, Line and the arc; the library's own list must have lost one, not just
  // the tree.
  EXPECT_EQ(fx.dataset(2)->paths()->count(), 1);
}

TEST(DatasetEditingTest, ItemsThatMayNotBeDeletedAndNothingSelectedAreRefused) {
  DatasetWindowFixture fx({.programWindow = false});
  const std::string rows = fx.sql("SELECT count(*) FROM Node;");
  // One item of each refused kind: the root, the Global dataset, the two group items, an axis
  // value, and a point of an arc, whose set of named points has to stay whole.
  for (const char* key : {"root", "1dataset", "2nodes", "2paths", "3axis1", "21node"}) {
    SCOPED_TRACE(key);
    fx.click(QString::fromLatin1(key));
    fx.ui().clearCalls();
    fx.window().deleteSelected();
    EXPECT_EQ(boxesText(fx.ui()), "You cannot delete the selected node.||0\n");
  }
  // Clearing the selection leads to a different message from selecting an item that may not be
  // deleted.
  fx.tree().selectItem(nullptr);
  fx.ui().clearCalls();
  fx.window().deleteSelected();
  EXPECT_EQ(boxesText(fx.ui()), "Nothing is selected for deletion.||0\n");
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node;"), rows);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Dataset;"), "3\n");
}

// A refusal gives no title of its own: the box the program shows carries the program's title.
TEST(DatasetEditingTest, ARefusalWithoutATitleShowsTheProgramsTitle) {
  DatasetWindowFixture fx({.programWindow = false});
  // Kept so that the recording services can be put back once the real message box has been shown.
  const std::shared_ptr<tavlo::UiServices> headless = tavlo::uiServices();
  tavlo::setUiServices(shell::makeProgramUiServices());
  QString title;
  QString text;
  // The real box blocks deleteSelected until it is closed, so the test cannot press OK itself. The
  // timer fires inside the box's own event loop and does it there.
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        poll.stop();
        // Read before the click, since the box may be gone once it has been answered.
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
        return;
      }
  });
  // Has to run before deleteSelected is called; started later, it would never get to close the
  // box.
  poll.start();
  fx.tree().selectItem(nullptr);
  fx.window().deleteSelected();
  // Put back before the checks and before the fixture ends, so that later tests record their boxes
  // again instead of opening real ones.
  tavlo::setUiServices(headless);
  EXPECT_EQ(text.toStdString(), "Nothing is selected for deletion.");
  EXPECT_EQ(title.toStdString(), "Tavlo Operating Software");
}

// ---- Failures.

TEST(DatasetEditingTest, APointTheLibraryRefusesChangesNothingElse) {
  // The trigger aborts each insert into Node but leaves Path and Dataset alone, which the later
  // steps of this test rely on.
  DatasetWindowFixture fx({.extraSql = "CREATE TRIGGER lockPoints BEFORE INSERT ON Node BEGIN "
                                       "SELECT RAISE(ABORT, 'points are locked'); END;"});
  fx.click("2nodes");
  // Taken after the click, so that what the selection itself changes does not count as a
  // difference.
  const std::string tree = fx.treeText();
  fx.ui().clearCalls();
  fx.newRegistrations();
  fx.view().calls.clear();
  ConfigEvents events(fx.configuration());
  std::shared_ptr<korrin::Node> node = pointAt(1234, 5678);
  fx.window().createNode(node, 0, nullptr, nullptr);
  EXPECT_EQ(fx.loggedCount("Can't insert the point in the database.-->"), 1u);
  EXPECT_EQ(fx.treeText(), tree);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node;"), "17\n");
  EXPECT_EQ(fx.dataset(2)->nodes()->count(), 2);
  // A refused point keeps key 0, so the caller can tell that it was not stored.
  EXPECT_EQ(node->key(), 0);
  EXPECT_TRUE(events.sources.empty());
  EXPECT_TRUE(fx.newRegistrations().empty());
  EXPECT_TRUE(fx.view().calls.empty());
  // A refused single point shows in the log alone; the arc below, by contrast, raises and brings
  // up a box.
  EXPECT_TRUE(fx.ui().calls("messageBox").empty());

  // A path is made, but its arc points are refused: the operation raises, the path stays.
  fx.click("2paths");
  // The path's row is stored first, then its points in order. The center is the first of the six,
  // so it is the one named in the message, and the path remains without children.
  fx.window().toolbarButton("tbDropdownArc")->trigger();
  const auto boxes = fx.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Can't create the arc path -> Can't insert the point center in the database.");
  EXPECT_EQ(boxes[0].title, "Create Datasets");
  EXPECT_EQ(fx.item("13path")->childCount(), 0);

  // Still usable: a rename goes through.
  fx.click("2dataset");
  fx.editLabel("Tray");
  // The trigger covers inserts of points only, so this update of a dataset's name goes through.
  EXPECT_EQ(fx.sql("SELECT datasetName FROM Dataset WHERE datasetKey = 2;"), "Tray\n");
}

TEST(DatasetEditingTest, RenamesTheLibraryRefusesKeepTheOldNames) {
  struct Case {
    const char* item;
    const char* trigger;
    const char* line;
    const char* query;
    const char* stored;
  };
  const Case cases[] = {
      {"2dataset",
       "CREATE TRIGGER lockNames BEFORE UPDATE OF datasetName ON Dataset BEGIN SELECT "
       "RAISE(ABORT, 'names are locked'); END;",
       "Can't update the dataset in the database.-->",
       "SELECT datasetName FROM Dataset WHERE datasetKey = 2;", "Pallet\n"},
      {"10path",
       "CREATE TRIGGER lockNames BEFORE UPDATE OF pathName ON Path BEGIN SELECT "
       "RAISE(ABORT, 'names are locked'); END;",
       "Can't update the path(s) in the database.-->",
       "SELECT pathName FROM Path WHERE pathKey = 10;", "Line\n"},
      {"3node",
       "CREATE TRIGGER lockNames BEFORE UPDATE ON Node BEGIN SELECT RAISE(ABORT, 'names are "
       "locked'); END;",
       "Can't update the point in the database.-->", "SELECT nodeName FROM Node WHERE nodeKey = 3;",
       "P1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The trigger differs per case, so each one needs a window and a database of its own.
    DatasetWindowFixture fx({.extraSql = c.trigger});
    const QString key = QString::fromLatin1(c.item);
    // The label is edited in the tree before the store is tried, so the old text is kept here to
    // prove that it is put back.
    const QString before = fx.item(key)->text(0);
    fx.click(key);
    fx.newRegistrations();
    ConfigEvents events(fx.configuration());
    fx.editLabel("Renamed");
    // The line is the library's fixed failure text up to the arrow. Renaming a dataset or a path
    // answers nothing, so the log is where such a refusal can be noticed.
    EXPECT_EQ(fx.loggedCount(c.line), 1u);
    EXPECT_EQ(fx.item(key)->text(0), before);
    EXPECT_EQ(fx.sql(c.query), c.stored);
    // The names in memory are checked next to the stored ones: a refused rename must not leave the
    // library and its database disagreeing.
    EXPECT_EQ(fx.dataset(2)->name(), "Pallet");
    EXPECT_EQ(fx.path(2, 10)->name(), "Line");
    EXPECT_EQ(fx.freePoint(2, 3)->name(), "P1");
    EXPECT_TRUE(fx.newRegistrations().empty());
    EXPECT_TRUE(events.sources.empty());
  }
}

TEST(DatasetEditingTest, AnErrorInsideAHandlerIsShownAndLoggedAndTheWindowGoesOn) {
  DatasetWindowFixture fx({.programWindow = false});
  // Pallet leaves the library's memory behind the window's back.
  fx.dataSets().removeDatasetInMemory(fx.dataset(2));
  fx.ui().clearCalls();
  fx.click("3node");
  const auto boxes = fx.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  // The handler puts its own description before the error's text, and the same line is expected in
  // the log.
  EXPECT_EQ(boxes[0].text, "Can't show the item -> Invalid procedure call or argument");
  EXPECT_EQ(boxes[0].title, "Create Datasets");
  EXPECT_EQ(fx.loggedCount("Can't show the item -> Invalid procedure call or argument"), 1u);
  // The window goes on.
  fx.click("1dataset");
  // Still one box, the earlier one: selecting a dataset that exists raises no further error.
  EXPECT_EQ(fx.ui().calls("messageBox").size(), 1u);
}

TEST(DatasetEditingTest, AStoredPointTheTreeCannotShowRebuildsTheTree) {
  DatasetWindowFixture fx({.programWindow = false});
  // A path stored behind the window's back, as an import may pass one.
  auto path = fx.dataset(3)->insertPath(korrin::NodePath::create());
  ASSERT_NE(path, nullptr);
  // Confirms the starting point: the path is stored, but the tree has no item to hang a new point
  // under.
  ASSERT_EQ(fx.tree().itemByKey("13path"), nullptr);
  std::shared_ptr<korrin::Node> node = pointAt(10, 20);
  // The dataset and path are passed in, so the selection plays no part. The call stores the point,
  // fails to find the path's item and raises; the row stays stored nevertheless.
  EXPECT_THROW(fx.window().createNode(node, 0, fx.dataset(3), path), tavlo::AutomationError);
  EXPECT_EQ(fx.sql("SELECT pathKey, p1, p2 FROM Node WHERE nodeKey = 40001;"), "13|10|20\n");
  // The rebuilt tree shows both the path and its point, so a caller that catches the error finds
  // the tree in step with the database.
  EXPECT_EQ(fx.item("40001node")->parent(), fx.item("13path"));
}

}  // namespace
}  // namespace tavlo::testing
