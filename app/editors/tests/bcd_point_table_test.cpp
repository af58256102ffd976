// Editing the BCD editor's point table: the commit of each kind of cell, a refused commit that
// stays on its cell, creating, updating, deleting and running points, and edits that keep to
// their point while the dataset window changes the points under the table.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTimer>

#include "app/editors/tests/bcd_editor_fixture.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

// Path L (key 10) holds a (key 3, row 1) and b (key 4, row 2); with per-point values.
constexpr const char* kPerPoint = "different=1\r\nmode=0\r\nV=10\r\nA=10\r\n";

// One line in sqlite3's list form, such as "a|0|10|10|0" and a line feed; it is empty when the
// point no longer exists. It reads the stored data, so it shows what was saved and not what the
// table displays.
std::string row(BcdEditorFixture& fx, int key) {
  return fx.query("SELECT nodeName, p1, speed, acceleration, mode FROM Node WHERE nodeKey = " +
                  std::to_string(key) + ";");
}

// Moves the simulated motors to the positions and waits (at most 20 s) until they stand.
void moveMotors(BcdEditorFixture& fx, const std::vector<int32_t>& positions) {
  // Motor keys count from 1, so positions[0] goes to motor 1. Every motor is started before the
  // single wait, so they travel together.
  korrin::LinearSlides& slides = fx.program().slides();
  for (size_t m = 0; m < positions.size(); ++m)
    slides.motors()
        ->itemAs<korrin::IMotor>(static_cast<int32_t>(m + 1))
        ->goToPosition(positions[m], 500000, 100);
  slides.AllMotors()->WaitForStop(20, false);
}

// Each case types into one cell of point a and then compares the stored row, the cell, the box and
// the cell editor. Refused text must change nothing in the store and leave the editor open for
// correction.
TEST(BcdPointTable, ACommitStoresWhatTheCellAllowsAndRefusesTheRest) {
  const korrin::Measurement measurement;
  // The expected count for 12.5 mm is worked out with the library's own conversion and rounded to
  // a whole count, as positions are stored as integers.
  const int32_t counts = static_cast<int32_t>(
      std::lround(measurement.getPosition(korrin::Units::mm, korrin::Units::dvu, 12.5, 10, 1)));
  struct Case {
    int column;
    QString typed;
    std::string refusal;  // "" when stored
    std::string stored;   // point a's row afterwards: name|p1|speed|acceleration|mode
    std::string shown;    // the cell afterwards
  };
  // Retyping a point's own name is allowed, but b's name is refused for a. Speed 50.4 is stored as
  // 50 while the cell goes on showing 50.4. 1e12 is a number in form, yet is refused with the same
  // box as abc.
  const Case cases[] = {
      {2, "a", "", "a|0|10|10|0\n", "a"},
      {2, "b", "Please enter valid point name!", "a|0|10|10|0\n", "a"},
      {2, "first", "", "first|0|10|10|0\n", "first"},
      {6, "50.4", "", "a|0|50|10|0\n", "50.4"},
      {7, "100", "", "a|0|10|100|0\n", "100"},
      {6, "101", "Only percentage [0 - 100] values are allowed!", "a|0|10|10|0\n", "10"},
      {7, "0", "Only percentage [0 - 100] values are allowed!", "a|0|10|10|0\n", "10"},
      {6, "fast", "Only percentage [0 - 100] values are allowed!", "a|0|10|10|0\n", "10"},
      {3, "12.5", "", "a|" + std::to_string(counts) + "|10|10|0\n", "12.5"},
      {3, "abc", "Only numeric values are allowed!", "a|0|10|10|0\n", "0"},
      {3, "1e12", "Only numeric values are allowed!", "a|0|10|10|0\n", "0"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.column) + " " + test.typed.toStdString());
    BcdEditorFixture fx({.virtualMotors = 3,
                         .types = {1, 1, 1},
                         .chain = nullptr,
                         .sql = "UPDATE Config SET keyValue = '2' WHERE keyName = 'unit';"});
    // The file asks for per-point values because columns 6 and 7 exist only then.
    ASSERT_NE(
        fx.open(fx.write("l.bcd", "10path.1paths.1dataset.root\r\n" + std::string(kPerPoint))),
        nullptr);
    fx.clearCalls();
    fx.typeIntoCell(1, test.column, test.typed);
    EXPECT_EQ(row(fx, 3), test.stored);
    // Point b is checked in every case, so a commit that lands on the wrong row is noticed.
    EXPECT_EQ(row(fx, 4), "b|2000|10|10|0\n");
    auto* editor = fx.control<QLineEdit>("txtEditCell");
    if (test.refusal.empty()) {
      EXPECT_TRUE(fx.boxes().empty());
      EXPECT_FALSE(editor->isVisible());
      EXPECT_EQ(fx.cell(1, test.column), test.shown);
    } else {
      ASSERT_EQ(fx.boxes().size(), 1u);
      EXPECT_EQ(fx.boxes()[0].text, test.refusal);
      EXPECT_EQ(fx.boxes()[0].title, "Invalid data");
      EXPECT_TRUE(editor->isVisible());
      // The cell under the open editor still holds the old text; the refused text is only in the
      // editor.
      EXPECT_EQ(fx.cell(1, test.column), test.shown);
    }
  }
}

// Mode cells open a list instead of a text field, and choosing an entry alone stores nothing: the
// commit comes when another cell is clicked.
TEST(BcdPointTable, AModeCellIsChosenFromItsListAndCommittedByTheNextClick) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.write("l.bcd", "10path.1paths.1dataset.root\r\n" + std::string(kPerPoint))),
            nullptr);
  fx.clickCell(1, 8);
  auto* list = fx.control<QComboBox>("cmbEditCell");
  ASSERT_TRUE(list->isVisible());
  list->setCurrentIndex(1);
  // This one click does two things in order: it commits the mode of point a, then opens the text
  // editor on the name of point b.
  fx.clickCell(2, 2);
  EXPECT_EQ(row(fx, 3), "a|0|10|10|1\n");
  EXPECT_EQ(fx.cell(1, 8), "Relative");
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(fx.control<QLineEdit>("txtEditCell")->isVisible()) << "the clicked cell opens";
}

// While a commit is refused the editor cannot be moved: a click elsewhere tries the same commit
// again and is refused again.
TEST(BcdPointTable, ARefusedCommitStaysOnItsCellThroughClicksElsewhere) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.write("l.bcd", "10path.1paths.1dataset.root\r\n" + std::string(kPerPoint))),
            nullptr);
  fx.typeIntoCell(1, 6, "101");
  fx.clickCell(2, 7);
  fx.clickCell(2, 3);
  auto* editor = fx.control<QLineEdit>("txtEditCell");
  EXPECT_TRUE(editor->isVisible());
  // One box came from Enter and one from each of the two clicks.
  EXPECT_EQ(fx.boxes().size(), 3u);
  editor->setText("60");
  QTest::keyClick(editor, Qt::Key_Return);
  // The corrected 60 goes to point a, where editing began, and not to row 2, which was clicked
  // last.
  EXPECT_EQ(row(fx, 3), "a|0|60|10|0\n");
  EXPECT_EQ(row(fx, 4), "b|2000|10|10|0\n");
  EXPECT_EQ(fx.cell(1, 6), "60");
}

TEST(BcdPointTable, CreateStopsAtThePointLimit) {
  BcdEditorFixture fx;
  // Nine points on top of a and b make 11, one below the limit of 12, so the first create fits and
  // the second does not.
  for (int i = 0; i < 9; ++i)
    ASSERT_NE(fx.dataset(1)->insertNode(korrin::Node::create(), 10, nullptr), nullptr);
  ASSERT_NE(fx.open(fx.write("l.bcd", "10path.1paths.1dataset.root\r\n" + std::string(kPerPoint))),
            nullptr);
  EXPECT_EQ(fx.table().rowCount(), 11);
  moveMotors(fx, {1500, 2500, 3500});
  std::vector<std::string> raised;
  // The sources are recorded to show that creating a point raises exactly one event, named "bcd",
  // which the editor's own table does not react to.
  auto listener = fx.configuration().configChanged.connect(
      [&](const std::string& source) { raised.push_back(source); });
  fx.pointButton("create")->trigger();
  EXPECT_EQ(fx.table().rowCount(), 12);
  // The newest point has the highest key. It holds the three motor positions and takes order
  // number 12, at the end of the path.
  EXPECT_EQ(fx.query("SELECT p1, p2, p3, orderNumber FROM Node WHERE pathKey = 10 ORDER BY "
                     "nodeKey DESC LIMIT 1;"),
            "1500|2500|3500|12\n");
  EXPECT_EQ(raised, std::vector<std::string>{"bcd"});
  fx.clearCalls();
  fx.pointButton("create")->trigger();
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "Maximum allowed points for BCD programming (12) is exceeded.");
  EXPECT_EQ(fx.boxes()[0].title, "BCD programming limit exceeded");
  EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE pathKey = 10;"), "12\n");
}

// A left click turns the create button into an update of that point, and it stays so after the
// update. A right click on the table goes back to creating.
TEST(BcdPointTable, UpdateStoresTheMotorsPositionsIntoTheClickedPoint) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
  // Column 1 holds the BCD number, so the click only selects the point and opens no cell editor.
  fx.clickCell(3, 1);
  EXPECT_EQ(fx.pointButton("create")->text(), "Update Point");
  EXPECT_TRUE(fx.pointButton("run")->isEnabled());
  EXPECT_TRUE(fx.pointButton("delete")->isEnabled());
  moveMotors(fx, {500, 600, 700});
  fx.pointButton("create")->trigger();
  // The path's own first values are multiples of 1000, so 500 can only come from the update, and
  // the single line shows that just key 103 was written.
  EXPECT_EQ(fx.query("SELECT nodeKey, p1, p2, p3 FROM Node WHERE p1 = 500;"), "103|500|600|700\n");
  EXPECT_EQ(fx.pointButton("create")->text(), "Update Point");
  fx.clickCell(5, 2, Qt::RightButton);
  EXPECT_EQ(fx.pointButton("create")->text(), "Create Point");
  EXPECT_EQ(fx.form()->pointAction(), "create");
  EXPECT_FALSE(fx.pointButton("run")->isEnabled());
}

TEST(BcdPointTable, DeleteAsksAndRefillsOnYesAndNo) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
  fx.clickCell(2, 1);
  // The answer is queued before the trigger because the box is answered while the command runs.
  fx.ui().queueMessageAnswer(MessageAnswer::No);
  fx.clearCalls();
  fx.pointButton("delete")->trigger();
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "Are you sure you want to delete the point N20_2?");
  EXPECT_EQ(fx.boxes()[0].title, "Delete Point N20_2");
  EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE pathKey = 20;"), "13\n");
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  // The point is still selected after the first answer No, so the second delete needs no new
  // click.
  fx.pointButton("delete")->trigger();
  EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE nodeKey = 102;"), "0\n");
  EXPECT_EQ(fx.table().rowCount(), 12);
  EXPECT_EQ(fx.cell(2, 2), "N20_3");
  // The deleted point is gone from the table's memory too: the next update does nothing.
  EXPECT_EQ(fx.form()->pointAction(), "create");
}

// The run command handles events while the motors travel, so a timer queued beforehand can look at
// the controls in the middle of the run.
TEST(BcdPointTable, RunSelectedMovesTheMotorsWithTheControlsOff) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
  fx.clickCell(2, 1);
  // It starts as true so that the test also fails if the timer never gets to look.
  bool tableOnDuringRun = true;
  bool timerRan = false;
  QTimer::singleShot(0, [&] {
    timerRan = true;
    // The value is true as soon as one of the five controls is still enabled, so false means that
    // all of them were off.
    tableOnDuringRun = fx.table().isEnabled() || fx.control<QToolBar>("tbBCD2")->isEnabled() ||
                       fx.control<QLineEdit>("txtSpeed")->isEnabled() ||
                       fx.control<QToolBar>("tbBCD")->isEnabled() ||
                       fx.control<QTabWidget>("bcdTab")->isEnabled();
  });
  fx.pointButton("run")->trigger();
  EXPECT_TRUE(timerRan);
  EXPECT_FALSE(tableOnDuringRun);
  EXPECT_TRUE(fx.table().isEnabled());
  EXPECT_TRUE(fx.control<QToolBar>("tbBCD2")->isEnabled());
  korrin::LinearSlides& slides = fx.program().slides();
  // Point 2 has the values 2000, 4000 and 600 for the three motors, so motor 1 must stand at 2000
  // and motor 3 at 600.
  EXPECT_EQ(slides.motors()->itemAs<korrin::IMotor>(1)->position(), 2000);
  EXPECT_EQ(slides.motors()->itemAs<korrin::IMotor>(3)->position(), 600);
  // The time in the middle depends on the travel, so only the text around it is compared.
  const std::string status = fx.control<QLabel>("status")->text().toStdString();
  EXPECT_TRUE(status.starts_with("Total travel time for selected point(s) = ")) << status;
  EXPECT_TRUE(status.ends_with(" seconds.")) << status;
}

// ---- Edits keep to their point while the points under the table change.

TEST(BcdPointTable, UpdateWritesTheClickedPointAfterARefillMovedIt) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
  fx.clickCell(3, 1);  // N20_3, key 103
  const auto dataset = fx.dataset(1);
  // Deleting N20_2 moves N20_3 from row 3 to row 2 and puts N20_4, key 104, in row 3. An update
  // that remembered the row and not the point would write to key 104.
  dataset->deleteNode(
      fx.datasets().getNodesFromBreadCrumb("20path.1paths.1dataset.root")->itemAs<korrin::Node>(2),
      20);
  fx.configuration().raiseConfigChangedEvent("dataset");
  moveMotors(fx, {500, 600, 700});
  fx.pointButton("create")->trigger();
  EXPECT_EQ(fx.query("SELECT nodeKey FROM Node WHERE p1 = 500;"), "103\n");
  EXPECT_EQ(fx.query("SELECT p1 FROM Node WHERE nodeKey = 104;"), "4000\n");
}

// Both ways of holding on to a point are covered: a click in column 1 only selects it, a click in
// column 2 opens the editor on its name. The deletion must end either one.
TEST(BcdPointTable, AClickedOrEditedPointThatIsDeletedEndsInCreateModeWithNothingWritten) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "cell editor" : "update mode");
    BcdEditorFixture fx;
    ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
    fx.clickCell(3, editing ? 2 : 1);
    // The text is set without Enter, so it is not committed when the point disappears.
    if (editing) fx.control<QLineEdit>("txtEditCell")->setText("renamed");
    const std::string before = fx.query("SELECT * FROM Node ORDER BY nodeKey;");
    const auto gone = fx.datasets()
                          .getNodesFromBreadCrumb("20path.1paths.1dataset.root")
                          ->itemAs<korrin::Node>(3);
    fx.dataset(1)->deleteNode(gone, 20);
    fx.configuration().raiseConfigChangedEvent("dataset");
    // Read before the button is pressed: the two listings differ by the deletion, and the point
    // created below is in neither.
    const std::string after = fx.query("SELECT * FROM Node ORDER BY nodeKey;");
    EXPECT_EQ(fx.form()->pointAction(), "create");
    EXPECT_FALSE(fx.control<QLineEdit>("txtEditCell")->isVisible());
    fx.pointButton("create")->trigger();  // create mode: a new point, not the deleted one
    EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE nodeName = 'renamed';"), "0\n");
    EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE nodeKey = 103;"), "0\n");
    EXPECT_NE(before, after);
  }
}

TEST(BcdPointTable, AnOpenCellEditorFollowsItsPointToItsNewRow) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 20)), nullptr);
  fx.clickCell(3, 2);  // N20_3
  auto* editor = fx.control<QLineEdit>("txtEditCell");
  editor->setText("third");
  keepScreenshot(*fx.form(), "bcd-editor-cell-editor");
  // Deleting the first point moves N20_3 from row 3 to row 2 while its editor is open with text
  // not yet committed.
  fx.dataset(1)->deleteNode(
      fx.datasets().getNodesFromBreadCrumb("20path.1paths.1dataset.root")->itemAs<korrin::Node>(1),
      20);
  fx.configuration().raiseConfigChangedEvent("dataset");
  // The refill must neither close the editor nor lose its text, since the Enter below still has to
  // store "third" under key 103.
  ASSERT_TRUE(editor->isVisible());
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(fx.query("SELECT nodeKey FROM Node WHERE nodeName = 'third';"), "103\n");
  EXPECT_EQ(fx.cell(2, 2), "third");
}

}  // namespace
}  // namespace tavlo::testing

namespace tavlo::testing {
namespace {

TEST(BcdPointTable, AStoreTheLibraryRefusesEndsTheOperationWithItsBox) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("p.bcd", 10)), nullptr);
  // The trigger makes SQLite abort every insert into Node, so the store fails inside the library
  // while reading still works. It is added after opening, so loading the program is not affected.
  fx.query(
      "CREATE TRIGGER refuse BEFORE INSERT ON Node BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END;");
  fx.clearCalls();
  fx.pointButton("create")->trigger();
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "Create Point failed -> The new point could not be stored.");
  EXPECT_EQ(fx.boxes()[0].title, "Create Point");
  EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_TRUE(fx.logged("Create Point failed -> The new point could not be stored."));
  // The table and the stored data both stay at two points: a point that could not be stored must
  // not appear as a row.
  EXPECT_EQ(fx.table().rowCount(), 2);
  EXPECT_EQ(fx.query("SELECT count(*) FROM Node WHERE pathKey = 10;"), "2\n");
}

}  // namespace
}  // namespace tavlo::testing
