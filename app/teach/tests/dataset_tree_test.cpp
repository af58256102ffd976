// The dataset window's tree on the real widgets, offscreen, with the real library in virtual
// mode: the items built from the stored datasets (keys, texts in the display unit and locale,
// order, bold), the lookups of the selection, renames and axis values by label editing, the
// information shown for a clicked item, copying and pasting a point, and the check boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include "app/shell/status_panels.h"
#include "app/teach/tests/datasets_window_fixture.h"
#include "app/teach/wrapping_toolbar.h"

namespace tavlo::testing {
namespace {

using teach::DatasetTree;

// The text of the window's status panel.
std::string statusText(DatasetWindowFixture& fx) {
  return shell::statusPanel(fx.window().statusBar(), "status")->text().toStdString();
}

// The sources of the configuration events raised while it lives.
struct ConfigEvents {
  // The handler captures this, so a ConfigEvents must stay where it was built: a copy or a moved
  // object would leave the connection writing to the old one.
  explicit ConfigEvents(korrin::Configuration& configuration)
      : connection(configuration.configChanged.connect(
            [this](const std::string& source) { sources.push_back(source); })) {}
  // Declared before the connection on purpose: members are built in order and destroyed in
  // reverse, so the vector exists before the handler can run and outlives the connection.
  std::vector<std::string> sources;
  korrin::Event<const std::string&>::Connection connection;
};

// Returns the keys of the checked items in the order they are displayed: an item comes before its
// children, and siblings go from top to bottom. An empty result is how the tests below recognise a
// tree without check marks.
std::vector<std::string> checkedKeys(DatasetTree& tree) {
  std::vector<std::string> keys;
  // A std::function rather than auto, because the lambda has to call itself by name; it captures
  // itself by reference and is used only within this call.
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
    if (DatasetTree::isChecked(item)) keys.push_back(DatasetTree::keyOf(item).toStdString());
    for (int i = 0; i < item->childCount(); ++i)
      walk(item->child(i));
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    walk(tree.topLevelItem(i));
  return keys;
}

// ---- The tree as built.

TEST(DatasetTreeTest, TheTreeShowsEveryDatasetWithItsPointsPathsAndAxisValues) {
  // Each line of the expected text is an item's key and text, indented by depth, with a star for
  // bold. The number in a key is the database key of the record, so a group such as 2nodes carries
  // its dataset's key and 3axis2 is the second axis value of node 3. The values are stored as
  // counts and shown here at 400 counts per mm: the 4000 stored for P1 appears as 10.
  DatasetWindowFixture fx;
  EXPECT_EQ(fx.treeText(),
            "root Position Data *\n"
            "  1dataset Global *\n"
            "    1nodes Points *\n"
            "      1node Home\n"
            "        1axis1 2.5\n"
            "        1axis2 5\n"
            "      2node Work\n"
            "        2axis1 7.5\n"
            "        2axis2 2.5\n"
            "      40000node Far\n"
            "        40000axis1 12.5\n"
            "        40000axis2 15\n"
            "    1paths Paths *\n"
            "      12path Loose\n"
            "        30node q\n"
            "          30axis1 1.25\n"
            "          30axis2 1.25\n"
            "  2dataset Pallet *\n"
            "    2nodes Points *\n"
            "      3node P1\n"
            "        3axis1 10\n"
            "        3axis2 20\n"
            "      4node P2\n"
            "        4axis1 20\n"
            "        4axis2 20\n"
            "    2paths Paths *\n"
            "      10path Line\n"
            "        5node a\n"
            "          5axis1 0\n"
            "          5axis2 0\n"
            "        6node b\n"
            "          6axis1 2.5\n"
            "          6axis2 0\n"
            "        7node c\n"
            "          7axis1 5\n"
            "          7axis2 2.5\n"
            "        8node d\n"
            "          8axis1 7.5\n"
            "          8axis2 2.5\n"
            "        9node e\n"
            "          9axis1 10\n"
            "          9axis2 5\n"
            "      11path Arc\n"
            "        20node center\n"
            "          20axis1 0\n"
            "          20axis2 0\n"
            "        21node start\n"
            "          21axis1 10\n"
            "          21axis2 0\n"
            "        22node end\n"
            "          22axis1 0\n"
            "          22axis2 10\n"
            "        23node direction\n"
            "          23axis1 7.07\n"
            "          23axis2 7.07\n"
            "  3dataset Spare *\n"
            "    3nodes Points *\n"
            "    3paths Paths *\n");
  // A fresh tree opens only its first level: the root is expanded, a dataset stays closed, and no
  // box is ticked.
  EXPECT_TRUE(fx.item("root")->isExpanded());
  EXPECT_FALSE(fx.item("2dataset")->isExpanded());
  EXPECT_TRUE(checkedKeys(fx.tree()).empty());
  EXPECT_EQ(fx.window().objectName(), "frmDatasets");
  EXPECT_EQ(fx.window().windowTitle(), "Create Datasets");
}

TEST(DatasetTreeTest, AxisValuesAreShownInTheDisplayUnitWithTheUsersDecimalSeparator) {
  // The expected texts of Home's two axis values, which are stored as 1000 and 2000 counts.
  struct Case {
    int unit;
    QLocale locale;
    const char* homeX;
    const char* homeY;
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  // Unit 1 shows the counts themselves, unit 2 mm and unit 3 inches. So 1000 counts give 1000 /
  // 400 = 2.5 mm, and 2.5 / 25.4 = 0.098425 is rounded to five decimals, 0.09843. Trailing zeros
  // are dropped, as in "5", and the locale changes only the separator.
  const Case cases[] = {
      {1, QLocale::c(), "1000", "2000"},       {2, QLocale::c(), "2.5", "5"},
      {3, QLocale::c(), "0.09843", "0.19685"}, {2, german, "2,5", "5"},
      {3, german, "0,09843", "0,19685"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit) + " " + c.locale.name().toStdString());
    // Must come before the fixture, because the texts are formed while the fixture builds the tree
    // and the test does not refresh it afterwards.
    ScopedQtLocale locale(c.locale);
    DatasetWindowFixture fx({.unit = c.unit, .programWindow = false});
    EXPECT_EQ(fx.item("1axis1")->text(0).toStdString(), c.homeX);
    EXPECT_EQ(fx.item("1axis2")->text(0).toStdString(), c.homeY);
  }
}

TEST(DatasetTreeTest, TheNumberOfAxisItemsFollowsTheMotorsAndArcParametersNeedAThirdMotor) {
  {
    DatasetWindowFixture fx({.motors = 0, .programWindow = false});
    EXPECT_EQ(fx.item("1node")->childCount(), 8) << "eight axes without motors";
    // Without motors no slide is fitted to a motor of the chain, but the records still are.
    EXPECT_EQ(fx.item("1axis3")->text(0), "1");
    // Node 24 belongs to the arc and is an item only when there is a third motor; having eight
    // axis items per point here does not bring it in.
    EXPECT_EQ(fx.tree().itemByKey("24node"), nullptr);
  }
  {
    // Two motors give two axis items per point, and the arc keeps only its four points, without
    // the parameters held in nodes 24 and 25.
    DatasetWindowFixture fx({.motors = 2, .programWindow = false});
    EXPECT_EQ(fx.item("1node")->childCount(), 2);
    EXPECT_EQ(fx.tree().itemByKey("24node"), nullptr);
    EXPECT_EQ(fx.tree().itemByKey("25node"), nullptr);
  }
  {
    DatasetWindowFixture fx({.motors = 3, .programWindow = false});
    EXPECT_EQ(fx.item("1node")->childCount(), 3);
    EXPECT_EQ(fx.item("1axis3")->text(0), "1");
    // A parameter of the arc has one value, kept in p1 of its record, so it gets a single axis
    // item even though a point has three with this number of motors.
    ASSERT_EQ(fx.item("24node")->childCount(), 1);
    EXPECT_EQ(fx.item("24axis1")->text(0), "0");
    ASSERT_EQ(fx.item("25node")->childCount(), 1);
    EXPECT_EQ(fx.item("25axis1")->text(0), "1") << "rotations are counted, not converted";
    // The arc's center, start, end and direction, plus the two parameters 24 and 25.
    EXPECT_EQ(fx.item("11path")->childCount(), 6);
  }
}

TEST(DatasetTreeTest, AnAxisWithoutASlideShowsCountsWithOneWarningPerRebuild) {
  // Axes 5 and 6 of Home get the same 1000 counts, but only motor 5 loses its slide. The two texts
  // therefore show the difference directly: one cannot be converted, the other becomes 2.5.
  DatasetWindowFixture fx({.motors = 0,
                           .extraSql = "UPDATE Motor SET slideKey = NULL WHERE motorKey = 5;"
                                       "UPDATE Node SET p5 = 1000, p6 = 1000 WHERE nodeKey = 1;",
                           .programWindow = false});
  EXPECT_EQ(fx.item("1axis5")->text(0), "1000");
  EXPECT_EQ(fx.item("1axis6")->text(0), "2.5");
  const std::string warning = "Can't show the axis values of motor 5 in the display unit";
  // With eight axes each point in the tree has an item for axis 5, yet the warning is logged once
  // for the whole build and not once per item.
  EXPECT_EQ(fx.loggedCount(warning), 1u);
  fx.window().refreshTree();
  // The count covers the log since the fixture began, so one more rebuild raises it from 1 to 2.
  EXPECT_EQ(fx.loggedCount(warning), 2u);
  // A value typed for that axis is taken as counts.
  fx.click("1axis5");
  // Converted like a value in mm, 1234 would have been stored as 493600.
  fx.editLabel("1234");
  EXPECT_EQ(fx.sql("SELECT p5 FROM Node WHERE nodeKey = 1;"), "1234\n");
}

TEST(DatasetTreeTest, AConfigChangeRebuildsTheTreeButTheWindowsOwnDatasetChangeDoesNot) {
  DatasetWindowFixture fx;
  // The check marks serve as a probe: a rebuild drops them, so whether they survive tells whether
  // the tree was built again.
  fx.item("root")->setCheckState(0, Qt::Checked);  // as a click on its box
  ASSERT_FALSE(checkedKeys(fx.tree()).empty());
  // Ticking the root has itself called the view, so those calls are removed before the event under
  // test.
  fx.view().calls.clear();

  fx.configuration().raiseConfigChangedEvent("dataset");
  EXPECT_FALSE(checkedKeys(fx.tree()).empty()) << "left alone";
  EXPECT_TRUE(fx.view().calls.empty());

  for (const char* source : {"config", "main", "bcd"}) {
    SCOPED_TRACE(source);
    // Ticked again on each pass, because the rebuild of the pass before has removed the marks and
    // the test would otherwise prove nothing.
    fx.item("root")->setCheckState(0, Qt::Checked);
    fx.view().calls.clear();
    fx.configuration().raiseConfigChangedEvent(source);
    EXPECT_TRUE(checkedKeys(fx.tree()).empty()) << "rebuilt: every check mark gone";
    // A rebuild asks for one redraw, and losing the check marks causes no plot calls of its own.
    EXPECT_EQ(fx.view().calls, std::vector<std::string>{"refreshGraphics"});
  }
}

// ---- Lookups.

TEST(DatasetTreeTest, TheLookupsOfTheSelection) {
  DatasetWindowFixture fx({.programWindow = false});
  // The expected answer of each lookup for one selection; an empty string stands for a null
  // result.
  struct Case {
    const char* selection;  // "" for none
    const char* dataset;
    const char* path;       // pathOfTreeItem
    const char* pointPath;  // pathOfPointItem
    const char* point;      // nodeOfTreeItem
    const char* axisPoint;  // nodeOfAxisItem
    int axis;
    bool editable;
    bool deletable;
  };
  // The lookups divide the work by kind of item. With 10path selected only pathOfTreeItem finds
  // Line; with 7node it is pathOfPointItem, while nodeOfTreeItem gives c; with 7axis1 only
  // nodeOfAxisItem gives c, with axis index 1. The dataset is found from any depth and is the
  // global one for the root or no selection. The global dataset, the group items and an arc's
  // points can be neither edited nor deleted; axis values can be edited but not deleted.
  const Case cases[] = {
      {"", "Global", "", "", "", "", 0, true, true},
      {"root", "Global", "", "", "", "", 0, false, false},
      {"1dataset", "Global", "", "", "", "", 0, false, false},
      {"2dataset", "Pallet", "", "", "", "", 0, true, true},
      {"2nodes", "Pallet", "", "", "", "", 0, false, false},
      {"3node", "Pallet", "", "", "P1", "", 0, true, true},
      {"3axis2", "Pallet", "", "", "", "P1", 2, true, false},
      {"2paths", "Pallet", "", "", "", "", 0, false, false},
      {"10path", "Pallet", "Line", "", "", "", 0, true, true},
      {"7node", "Pallet", "", "Line", "c", "", 0, true, true},
      {"7axis1", "Pallet", "", "", "", "c", 1, true, false},
      {"11path", "Pallet", "Arc", "", "", "", 0, true, true},
      {"21node", "Pallet", "", "Arc", "start", "", 0, false, false},
      {"21axis2", "Pallet", "", "", "", "start", 2, true, false},
      {"12path", "Global", "Loose", "", "", "", 0, true, true},
      {"30node", "Global", "", "Loose", "q", "", 0, true, true},
      {"40000node", "Global", "", "", "Far", "", 0, true, true},
      {"3dataset", "Spare", "", "", "", "", 0, true, true},
  };
  // Generic, because it takes the pointers to datasets, paths and points alike; null becomes an
  // empty string so that it can be compared with the table.
  auto nameOf = [](const auto& object) { return object ? object->name() : std::string(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    const QString key = QString::fromLatin1(c.selection);
    if (key.isEmpty())
      fx.tree().selectItem(nullptr);
    else
      fx.select(key);
    DatasetTree& tree = fx.tree();
    EXPECT_EQ(nameOf(tree.datasetOfTreeItem()), c.dataset);
    EXPECT_EQ(nameOf(tree.pathOfTreeItem()), c.path);
    EXPECT_EQ(nameOf(tree.pathOfPointItem()), c.pointPath);
    EXPECT_EQ(nameOf(tree.nodeOfTreeItem()), c.point);
    EXPECT_EQ(nameOf(tree.nodeOfAxisItem()), c.axisPoint);
    EXPECT_EQ(tree.axisIndexOfTreeItem(), c.axis);
    EXPECT_EQ(tree.isEditableTreeItem(key), c.editable);
    EXPECT_EQ(tree.isDeletableTreeItem(key), c.deletable);
    // The row without a selection has no item to ask about, so this check is left out for it.
    if (!key.isEmpty()) {
      // A free point is one that lies in no path, which the table already tells: 3node has a point
      // and no path, so true; 7node has the path Line, so false; an axis item has no point in that
      // column, so false.
      EXPECT_EQ(DatasetTree::isFreeNodeItem(fx.item(key)),
                std::string(c.point).size() > 0 && std::string(c.pointPath).empty());
    }
  }
  // Without a selection an item passed gives nothing (the dataset: the global one).
  fx.tree().selectItem(nullptr);
  // The item passed does not replace the selection: even with a path's own item as argument the
  // result is null while nothing is selected.
  EXPECT_EQ(fx.tree().pathOfTreeItem(fx.item("10path")), nullptr);
  EXPECT_EQ(fx.tree().datasetOfTreeItem(fx.item("2dataset"))->name(), "Global");
}

// ---- Renames and axis values.

struct RenameCase {
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters, digits or underscores.
  const char* name;
  const char* item;
  const char* text;
  const char* box;  // "" when accepted
  const char* title;
  // Run after both accepted and refused edits: a refused one must leave the stored value as it
  // was.
  const char* query;  // the stored name afterwards
  const char* stored;
  // In the rows below, a dataset or path is registered with a leading "-" and a free point with a
  // leading ".", followed by the names from the dataset down. Empty means that nothing is
  // registered again.
  const char* registrations;  // the prefixes registered again, joined by blanks
  // True for accepted edits of points and axis values; renaming a dataset or a path raises no
  // event here.
  bool datasetEvent;
};

class RenameTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameTest, ALabelEditIsCheckedStoredAndPassedOn) {
  const RenameCase& c = GetParam();
  DatasetWindowFixture fx;
  const QString key = QString::fromLatin1(c.item);
  // Kept for the refused cases, where the item must show its old text again.
  const QString before = fx.item(key)->text(0);
  fx.click(key);
  // Listening starts after the click, so that only events raised by the edit are counted.
  ConfigEvents events(fx.configuration());
  fx.ui().clearCalls();
  fx.editLabel(QString::fromLatin1(c.text));

  const auto boxes = fx.ui().calls("messageBox");
  if (std::string(c.box).empty()) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fx.item(key)->text(0), QString::fromLatin1(c.text)) << "the item keeps the text";
  } else {
    // Stops the test here if there is no box, since the next lines read the first one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_EQ(fx.item(key)->text(0), before) << "the edit is cancelled";
  }
  // The query result ends each row with a line break, hence the one added to the expected value.
  EXPECT_EQ(fx.sql(c.query), std::string(c.stored) + "\n");
  EXPECT_EQ(fx.newRegistrationText(), c.registrations);
  EXPECT_EQ(events.sources,
            c.datasetEvent ? std::vector<std::string>{"dataset"} : std::vector<std::string>{});
}

// These queries read the records behind the items 2dataset, 10path, 3node and 7node that the cases
// edit; the key in the query has to match the one in the item.
const char* kPalletName = "SELECT datasetName FROM Dataset WHERE datasetKey = 2;";
const char* kLineName = "SELECT pathName FROM Path WHERE pathKey = 10;";
const char* kP1Name = "SELECT nodeName FROM Node WHERE nodeKey = 3;";
const char* kCName = "SELECT nodeName FROM Node WHERE nodeKey = 7;";
// Holds counts, not the text shown: P1 starts at 4000, shown as 10, and typing 12.5 stores 12.5 *
// 400 = 5000.
const char* kP1X = "SELECT p1 FROM Node WHERE nodeKey = 3;";
const char* kNotValid = "Please enter a valid value.";

// Text that is empty or only blanks gets the general box, before any rule for names. An item's own
// present name is refused like a duplicate. Paths and free points of a dataset share one set of
// names, so Line can't become P1, but a point inside a path may be called P1. An accepted free
// point name is both registered and announced by an event, a dataset or path name only registered,
// and a path point's name or an axis value only announced.
INSTANTIATE_TEST_SUITE_P(
    Renames, RenameTest,
    ::testing::Values(
        RenameCase{"DatasetValid", "2dataset", "Tray", "", "", kPalletName, "Tray", "-Tray.",
                   false},
        RenameCase{"DatasetForbidden", "2dataset", "Tr ay", "Please enter valid dataset name.",
                   "Invalid name", kPalletName, "Pallet", "", false},
        RenameCase{"DatasetDuplicate", "2dataset", "Spare", "Please enter valid dataset name.",
                   "Invalid name", kPalletName, "Pallet", "", false},
        RenameCase{"DatasetCurrent", "2dataset", "Pallet", "Please enter valid dataset name.",
                   "Invalid name", kPalletName, "Pallet", "", false},
        RenameCase{"DatasetEmpty", "2dataset", "  ", kNotValid, "Invalid value", kPalletName,
                   "Pallet", "", false},
        RenameCase{"PathValid", "10path", "Rail", "", "", kLineName, "Rail", "-Pallet.Rail.",
                   false},
        RenameCase{"PathForbidden", "10path", "Ra-il", "Please enter valid path name.",
                   "Invalid name", kLineName, "Line", "", false},
        RenameCase{"PathDuplicateOfAFreePoint", "10path", "P1", "Please enter valid path name.",
                   "Invalid name", kLineName, "Line", "", false},
        RenameCase{"PathCurrent", "10path", "Line", "Please enter valid path name.", "Invalid name",
                   kLineName, "Line", "", false},
        RenameCase{"PathEmpty", "10path", "", kNotValid, "Invalid value", kLineName, "Line", "",
                   false},
        RenameCase{"PointValid", "3node", "Q1", "", "", kP1Name, "Q1", ".Pallet.Q1.", true},
        RenameCase{"PointForbidden", "3node", "Q.1", "Please enter valid point name.",
                   "Invalid name", kP1Name, "P1", "", false},
        RenameCase{"PointDuplicate", "3node", "P2", "Please enter valid point name.",
                   "Invalid name", kP1Name, "P1", "", false},
        RenameCase{"PointCurrent", "3node", "P1", "Please enter valid point name.", "Invalid name",
                   kP1Name, "P1", "", false},
        RenameCase{"PointEmpty", "3node", " ", kNotValid, "Invalid value", kP1Name, "P1", "",
                   false},
        RenameCase{"PathPointValid", "7node", "cc", "", "", kCName, "cc", "", true},
        RenameCase{"PathPointNameOfAFreePoint", "7node", "P1", "", "", kCName, "P1", "", true},
        RenameCase{"AxisValid", "3axis1", "12.5", "", "", kP1X, "5000", "", true},
        RenameCase{"AxisForbidden", "3axis1", "abc", "Please enter valid axis value.",
                   "Invalid value", kP1X, "4000", "", false},
        RenameCase{"AxisEmpty", "3axis1", "", kNotValid, "Invalid value", kP1X, "4000", "", false}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return info.param.name; });

TEST(DatasetTreeTest, ItemsThatMayNotBeEditedRefuseTheEditorAndArcPointValuesMayBe) {
  DatasetWindowFixture fx({.programWindow = false});
  // The root, the global dataset, the two group items and an arc's start point: each has a fixed
  // label.
  for (const char* key : {"root", "1dataset", "2nodes", "2paths", "21node"}) {
    SCOPED_TRACE(key);
    fx.click(QString::fromLatin1(key));
    // Cleared for each item, so that exactly one box is counted per attempt to open the editor.
    fx.ui().clearCalls();
    EXPECT_EQ(fx.openLabelEditor(), nullptr);
    const auto boxes = fx.ui().calls("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You cannot edit the selected node.");
  }
  // The start point's name is fixed, but its coordinates are not: 7.5 * 400 = 3000.
  fx.click("21axis1");
  fx.editLabel("7.5");
  EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey = 21;"), "3000\n");
}

TEST(DatasetTreeTest, AnAxisValueIsConvertedToWholeCountsHalvesToEvenInTheUsersLocale) {
  struct Case {
    QLocale locale;
    const char* typed;
    const char* counts;
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  // At 400 counts per mm the typed values fall on halves: 0.00125 is 0.5 and goes to 0, 0.00375 is
  // 1.5 and goes to 2, 0.00625 is 2.5 and goes to 2 as well. Rounding halves away from zero would
  // give 1, 2 and 3. Blanks around the number are ignored, and the exponent form 1e1 is read as
  // 10.
  const Case cases[] = {{QLocale::c(), "0.00125", "0"}, {QLocale::c(), "0.00375", "2"},
                        {QLocale::c(), "0.00625", "2"}, {QLocale::c(), "-0.00375", "-2"},
                        {german, "0,00375", "2"},       {german, " 1,5 ", "600"},
                        {QLocale::c(), "1e1", "4000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.locale.name().toStdString());
    ScopedQtLocale locale(c.locale);
    // A new fixture for each case, so P1 starts at 4000 again and a refused edit can't pass
    // because of the value stored by the case before.
    DatasetWindowFixture fx({.programWindow = false});
    fx.click("3axis1");
    fx.editLabel(QString::fromLatin1(c.typed));
    EXPECT_TRUE(fx.ui().calls("messageBox").empty());
    EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey = 3;"), std::string(c.counts) + "\n");
    // The point object in memory must agree with the database row, not just one of the two.
    EXPECT_EQ(fx.freePoint(2, 3)->axis(1), std::stoi(c.counts));
  }
}

TEST(DatasetTreeTest, RotationsAreStoredAsTypedAndPitchIsConverted) {
  DatasetWindowFixture fx({.motors = 3, .programWindow = false});
  fx.click("25axis1");
  // A conversion would have stored 7 * 400 = 2800.
  fx.editLabel("7");
  EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey = 25;"), "7\n");
  fx.click("25axis1");
  fx.editLabel("2.5");
  EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey = 25;"), "2\n") << "halves to even";
  // The same text as for the rotations above, but this parameter is a length: 2.5 * 400 = 1000
  // instead of 2.
  fx.click("24axis1");
  fx.editLabel("2.5");
  EXPECT_EQ(fx.sql("SELECT p1 FROM Node WHERE nodeKey = 24;"), "1000\n");
}

// ---- A clicked item.

TEST(DatasetTreeTest, AClickShowsTheItemsInformationAndCtrlOnAPointTogglesTheUpdateMode) {
  DatasetWindowFixture fx({.programWindow = false});
  QAction* button = fx.window().toolbarButton("createPoints");
  struct Case {
    const char* key;
    Qt::KeyboardModifiers keys;
    const char* status;
    const char* caption;
    const char* tip;
  };
  // The rows run in order on one window and depend on each other. The update mode is on at first,
  // Ctrl on 8node turns it off, so 4node offers "Insert Point", and Ctrl on 40000node turns it on
  // again. Clicks on 3axis1 and 12path leave the text of the row before. Line's length is the sum
  // of its segments, 2.5 + 3.53553 + 2.5 + 3.53553 = 12.07107; the arc's radius is the distance
  // from its center (0, 0) to its start (10, 0).
  const Case cases[] = {
      {"3node", Qt::NoModifier, "P1 : orderNumber = 1", "Update Point",
       "Update the selected point"},
      {"10path", Qt::NoModifier, "Line : total points = 5, length = 12.07107", "Create Point",
       "Create current position as a point"},
      {"3axis1", Qt::NoModifier, "Line : total points = 5, length = 12.07107", "Create Point",
       "Create current position as a point"},
      {"8node", Qt::ControlModifier, "d : orderNumber = 4", "Insert Point",
       "Insert current position before selected point"},
      {"11path", Qt::NoModifier, "Arc : radius = 10", "Create Point",
       "Create current position as a point"},
      {"4node", Qt::NoModifier, "P2 : orderNumber = 2", "Insert Point",
       "Insert current position before selected point"},
      {"2paths", Qt::NoModifier, "Total paths = 2", "Create Point",
       "Create current position as a point"},
      {"2nodes", Qt::NoModifier, "Total points = 2", "Create Point",
       "Create current position as a point"},
      {"2dataset", Qt::NoModifier, "Total paths = 2, total points = 2", "Create Point",
       "Create current position as a point"},
      {"12path", Qt::NoModifier, "Total paths = 2, total points = 2", "Create Point",
       "Create current position as a point"},
      {"root", Qt::NoModifier, "Total datasets = 3", "Create Point",
       "Create current position as a point"},
      {"40000node", Qt::ControlModifier, "Far : orderNumber = 3", "Update Point",
       "Update the selected point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fx.click(QString::fromLatin1(c.key), c.keys);
    EXPECT_EQ(fx.tree().selectedItem(), fx.item(QString::fromLatin1(c.key)));
    EXPECT_EQ(statusText(fx), c.status);
    EXPECT_EQ(button->text().toStdString(), c.caption);
    EXPECT_EQ(button->toolTip().toStdString(), c.tip);
  }
  // Toggled twice in the list, so the mode is back where it began.
  EXPECT_TRUE(fx.window().updatePointMode());
}

TEST(DatasetTreeTest, CtrlAndAClickOnTheSelectedPointKeepItSelected) {
  DatasetWindowFixture fx({.programWindow = false});
  fx.click("3node");
  // In a Qt item view Ctrl and a click on the selected item would normally deselect it. Here the
  // click has to toggle the mode and keep the selection, because updating needs a selected point.
  fx.click("3node", Qt::ControlModifier);
  EXPECT_EQ(fx.tree().selectedItem(), fx.item("3node"));
  EXPECT_FALSE(fx.window().updatePointMode());
  fx.click("3node", Qt::ControlModifier);
  EXPECT_EQ(fx.tree().selectedItem(), fx.item("3node"));
  EXPECT_TRUE(fx.window().updatePointMode());
}

TEST(DatasetTreeTest, CtrlCCopiesOnlyAPointAndCtrlVPastesACopyWhereTheSelectionSays) {
  DatasetWindowFixture fx;
  // Nothing copied yet: nothing happens.
  fx.click("2nodes");
  // The number of rows before the paste; an unchanged count shows that no point was created.
  const std::string rows = fx.sql("SELECT count(*) FROM Node;");
  QTest::keyClick(&fx.tree(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node;"), rows);

  // None of these is a point, so Ctrl+C leaves the copied node null. An axis value doesn't stand
  // for the point it belongs to.
  for (const char* key : {"2dataset", "10path", "3axis1"}) {
    fx.click(QString::fromLatin1(key));
    QTest::keyClick(&fx.tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(fx.window().copiedNode(), nullptr) << key;
  }
  fx.click("3node");
  QTest::keyClick(&fx.tree(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(fx.window().copiedNode(), fx.freePoint(2, 3)) << "a reference, not a copy";
  // P1's second value was 8000, so the 7777 in the pasted row proves that the values are read at
  // the paste and not at the copy.
  fx.freePoint(2, 3)->setAxis(2, 7777);  // changed after the copy: the paste has it

  fx.click("3dataset");
  // Reading the registrations also uses them up; this call discards the earlier ones so that the
  // next shows only those of the paste.
  fx.newRegistrations();
  QTest::keyClick(&fx.tree(), Qt::Key_V, Qt::ControlModifier);
  // The new key follows the highest one, 40000, and also forms the name. With a dataset selected
  // the copy becomes a free point there: path key 0, and order number 1 because Spare had no
  // points.
  EXPECT_EQ(fx.sql("SELECT nodeName, pathKey, datasetKey, orderNumber, p1, p2 FROM Node "
                   "WHERE nodeKey = 40001;"),
            "Point40001|0|3|1|4000|7777\n");
  EXPECT_EQ(fx.item("40001node")->parent(), fx.item("3nodes"));
  EXPECT_EQ(fx.newRegistrations(), std::vector<std::string>{".Spare.Point40001."});

  // Into a linear path: appended there.
  fx.click("10path");
  // The copied node stays available after a paste, so no second Ctrl+C is needed. Line had five
  // points, and the new one gets order number 6.
  QTest::keyClick(&fx.tree(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fx.sql("SELECT pathKey, orderNumber FROM Node WHERE nodeKey = 40002;"), "10|6\n");
  EXPECT_EQ(fx.item("40002node")->parent(), fx.item("10path"));
}

// ---- Check boxes.

TEST(DatasetTreeTest, ChecksSpreadDownwardsOnlyAndTellTheView) {
  DatasetWindowFixture fx({.programWindow = false});
  struct Case {
    const char* key;
    bool check;
    std::vector<std::string> calls;
  };
  // Each row starts from the check marks the rows before have left, so their order matters. The
  // view gets one plot call for the item clicked, not one for each child that follows it, and then
  // one redraw. Single points and paths are passed by name, datasets and groups by key. An axis
  // value has nothing to plot and only causes the redraw.
  const std::vector<Case> cases = {
      {"root", true, {"plotAll 1", "refreshGraphics"}},
      {"7node", false, {"plotNode c 0", "refreshGraphics"}},
      {"2dataset", false, {"plotDataset 2dataset 0", "refreshGraphics"}},
      {"2nodes", true, {"plotNodes 2nodes 1", "refreshGraphics"}},
      {"2paths", true, {"plotPaths 2paths 1", "refreshGraphics"}},
      {"11path", false, {"plotPath Arc 0", "refreshGraphics"}},
      {"3axis1", true, {"refreshGraphics"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fx.view().calls.clear();
    // What a click on the item's box does.
    fx.item(QString::fromLatin1(c.key))->setCheckState(0, c.check ? Qt::Checked : Qt::Unchecked);
    EXPECT_EQ(fx.view().calls, c.calls);
    if (std::string(c.key) == "root") {
      // Every item but the axis values.
      for (const std::string& key : checkedKeys(fx.tree()))
        EXPECT_EQ(key.find("axis"), std::string::npos) << key;
      // The root, 3 datasets, 6 groups, 5 free points, 3 paths and 10 points in paths make 28.
      EXPECT_EQ(checkedKeys(fx.tree()).size(), 28u);
    }
    if (std::string(c.key) == "7node") {
      EXPECT_TRUE(DatasetTree::isChecked(fx.item("10path"))) << "a parent never follows";
    }
    if (std::string(c.key) == "2dataset") {
      // Clearing the dataset reaches a point three levels below it, while the root above keeps its
      // mark.
      EXPECT_FALSE(DatasetTree::isChecked(fx.item("9node")));
      EXPECT_TRUE(DatasetTree::isChecked(fx.item("root")));
    }
    if (std::string(c.key) == "2paths") {
      // The mark spreads through the path to its points, although the dataset above was cleared
      // earlier and stays so.
      EXPECT_TRUE(DatasetTree::isChecked(fx.item("23node")));
      EXPECT_FALSE(DatasetTree::isChecked(fx.item("2dataset"))) << "a parent never follows";
    }
    if (std::string(c.key) == "11path") {
      // Only the arc's own points follow; the neighbouring path keeps the mark it got from the
      // Paths item.
      EXPECT_FALSE(DatasetTree::isChecked(fx.item("20node")));
      EXPECT_TRUE(DatasetTree::isChecked(fx.item("10path")));
    }
  }
  // A text change is no check change.
  fx.view().calls.clear();
  // Qt reports a new text and a new check state through the same itemChanged signal, so a rename
  // must not be taken for a tick and plotted.
  fx.item("3node")->setText(0, "renamed");
  EXPECT_TRUE(fx.view().calls.empty());
}

TEST(DatasetTreeTest, MovingThePointerOverTheTreeOrTheToolbarHidesTheCrosshair) {
  DatasetWindowFixture fx({.programWindow = false});
  // Compared with a starting value, since the crosshair may already have been hidden while the
  // window was set up.
  const int before = fx.view().crosshairHidden;
  // The viewport is the target because it, and not the tree widget around it, receives the mouse
  // events of an item view.
  QTest::mouseMove(fx.tree().viewport(), QPoint(20, 20));
  QCoreApplication::processEvents();
  // A second starting value, so that the toolbar has to hide the crosshair itself and can't pass
  // on the count raised by the tree.
  const int afterTree = fx.view().crosshairHidden;
  EXPECT_GT(afterTree, before);
  QTest::mouseMove(&fx.window().toolbar(), QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_GT(fx.view().crosshairHidden, afterTree);
}

}  // namespace
}  // namespace tavlo::testing
