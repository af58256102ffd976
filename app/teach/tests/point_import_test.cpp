// The main window's "Import..." with the committed drawing, sheet and text fixtures: the new
// path in the chosen dataset (rows read back with the sqlite3 CLI), the real dataset chooser
// answered as a user does, the warning for a file without points, a cancelled dialog or chooser,
// a damaged drawing, a store the database refuses, and the one "dataset" event per import.
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/import_command.h"
#include "app/teach/tests/dataset_run_fixture.h"
#include "library/import/data_importer.h"
#include "library/import/tests/import_fixtures.h"
#include "library/settings/configuration.h"
#include "testsupport/screenshot.h"
#include "testsupport/virtual_timed_wait.h"

namespace tavlo::testing {
namespace {

// Dataset 5 of the plant, into which the tests import.
constexpr const char* kDatasetFive =
    "INSERT INTO Dataset (datasetKey, datasetName) VALUES (5, 'Five');";

// Answers the dataset chooser once it shows: picks the dataset of that name and presses OK, or
// (an empty name) presses Cancel, or (close) closes it with its close box.
class ChooserAnswer {
 public:
  enum class Press { Ok, Cancel, CloseBox };
  explicit ChooserAnswer(QString dataset, Press press = Press::Ok)
      : dataset_(std::move(dataset)), press_(press) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
    poll_.start();
    waited_.start();
  }
  bool answered() const { return answered_; }

 private:
  void answer() {
    QWidget* chooser = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "frmBCDChooseNodes" && window->isVisible()) chooser = window;
    if (!chooser) {
      if (waited_.elapsed() > 30000) {
        poll_.stop();
        ADD_FAILURE() << "the dataset chooser never showed";
      }
      return;
    }
    poll_.stop();
    answered_ = true;
    if (press_ == Press::CloseBox) {
      chooser->close();
      return;
    }
    if (press_ == Press::Ok) {
      auto* tree = chooser->findChild<QTreeWidget*>("treeData");
      const auto found = tree->findItems(dataset_, Qt::MatchRecursive | Qt::MatchExactly);
      if (found.isEmpty()) {
        ADD_FAILURE() << "the chooser offers no dataset " << dataset_.toStdString();
        chooser->findChild<QPushButton*>("cmdCancel")->click();
        return;
      }
      tree->setCurrentItem(found.front());
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                        tree->visualItemRect(found.front()).center());
    }
    chooser->findChild<QPushButton*>(press_ == Press::Ok ? "cmdOK" : "cmdCancel")->click();
  }

  QString dataset_;
  Press press_;
  QTimer poll_;
  QElapsedTimer waited_;
  bool answered_ = false;
};

class PointImportTest : public ::testing::Test {
 protected:
  explicit PointImportTest(std::string extraSql = {})
      : fx({.motors = 2, .extraSql = kDatasetFive + extraSql, .open = false}) {}

  // Imports the file through the main window's File menu, the chooser answered as given.
  void import(const std::string& file, ChooserAnswer* chooser) {
    fx.ui().queueFileName(file);
    const size_t before = datasetEvents;
    fx.main().findChild<QAction*>("mnuImport")->trigger();
    eventsOfLastImport = datasetEvents - before;
    if (chooser) {
      EXPECT_TRUE(chooser->answered());
    }
  }
  // The points the importer reads from the file, as "x|y" rows.
  std::string pointsOf(const std::string& file) {
    const auto points = korrin::DataImporter().extract(file);
    std::string rows;
    for (int32_t i = 1; points && i <= points->count(); ++i) {
      const auto node = points->itemAs<korrin::Node>(i);
      rows += std::to_string(node->axis(1)) + "|" + std::to_string(node->axis(2)) + "\n";
    }
    return rows;
  }
  std::string newestPathPoints() {
    return fx.sql(
        "SELECT p1 || '|' || p2 FROM Node WHERE pathKey = (SELECT max(pathKey) FROM Path) "
        "ORDER BY orderNumber;");
  }
  std::string counts() {
    return fx.sql("SELECT (SELECT COUNT(*) FROM Path), (SELECT COUNT(*) FROM Node);");
  }

  RunWindowFixture fx;
  size_t datasetEvents = 0;
  size_t eventsOfLastImport = 0;
  korrin::Event<const std::string&>::Connection listener =
      shell::shellState().serviceLocator->configuration()->configChanged.connect(
          [this](const std::string& source) {
            if (source == "dataset") ++datasetEvents;
          });
};

TEST_F(PointImportTest, EachFileTypeBecomesANewPathOfItsPointsInOrder) {
  for (const char* name : {"points.txt", "points.xls", "chain.dxf"}) {
    SCOPED_TRACE(name);
    const std::string file = importFixture(name);
    const std::string expected = pointsOf(file);
    ASSERT_FALSE(expected.empty());
    ChooserAnswer chooser("Five");
    import(file, &chooser);
    EXPECT_EQ(fx.sql("SELECT pathName = 'Path' || pathKey, pathType, datasetKey FROM Path "
                     "WHERE pathKey = (SELECT max(pathKey) FROM Path);"),
              "1|1|5\n");
    EXPECT_EQ(newestPathPoints(), expected);
    EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node WHERE pathKey = (SELECT max(pathKey) FROM Path);"),
              std::to_string(std::count(expected.begin(), expected.end(), '\n')) + "\n");
    EXPECT_EQ(eventsOfLastImport, 1u);
    // The dataset window shows the new path, ticked and selected, with its points.
    auto* window = dynamic_cast<teach::DatasetsWindow*>(shell::loadedWindow(shell::kDatasetWindow));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QTreeWidgetItem* selected = window->tree().selectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(teach::DatasetTree::kindOf(selected), teach::TreeItemKind::Path);
    EXPECT_TRUE(teach::DatasetTree::isChecked(selected));
    EXPECT_EQ(selected->parent()->parent(), window->tree().itemByKey("5dataset"));
    EXPECT_EQ(selected->childCount(), std::count(expected.begin(), expected.end(), '\n'));
  }
  EXPECT_TRUE(fx.errors("Can't import the data").empty());
}

TEST_F(PointImportTest, TheDatasetWindowAfterImportingADrawingAndRunningIt) {
  ChooserAnswer chooser("Five");
  // A drawing within the slides' strokes.
  import(importFixture("circle_between.dxf"), &chooser);
  auto* window = dynamic_cast<teach::DatasetsWindow*>(shell::loadedWindow(shell::kDatasetWindow));
  ASSERT_NE(window, nullptr);
  window->resize(1000, 640);
  {
    VirtualTimedWait time;
    window->runSelected();
  }
  QLabel* status = shell::statusPanel(window->statusBar(), "status");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().startsWith("Elapsed time to run the path Path"))
      << status->text().toStdString();
  keepScreenshot(*window, "datasets-imported-drawing-run");
}

TEST_F(PointImportTest, AFileWithoutPointsIsReportedAndOpensNoWindow) {
  const std::string unknown = fx.shell().file("data/notes.csv");
  std::ofstream(unknown) << "1,2\n";
  for (const std::string& file : {importFixture("headings_only.txt"), unknown}) {
    SCOPED_TRACE(file);
    fx.ui().clearCalls();
    const std::string before = counts();
    import(file, nullptr);
    const auto boxes = fx.ui().calls("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't import data from the file " + file);
    EXPECT_EQ(boxes[0].title, "Import warning");
    EXPECT_EQ(boxes[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
    EXPECT_EQ(shell::loadedWindow(shell::kDatasetWindow), nullptr);
    EXPECT_EQ(counts(), before);
  }
}

TEST_F(PointImportTest, ACancelledDialogOrChooserAddsNothing) {
  const std::string before = counts();
  // The file dialog cancelled: nothing at all.
  fx.ui().queueFileName(std::nullopt);
  fx.main().findChild<QAction*>("mnuImport")->trigger();
  EXPECT_EQ(shell::loadedWindow(shell::kDatasetWindow), nullptr);
  const auto dialogs = fx.ui().calls("openFileName");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Import");
  EXPECT_EQ(dialogs[0].args.at(0), fx.shell().file("data"));
  EXPECT_EQ(dialogs[0].args.at(1),
            "Data Exchange File (*.dxf)|*.dxf|Microsoft Excel (*.xls)|*.xls|Plain Text "
            "(*.txt)|*.txt");
  // The chooser cancelled or closed: the window is open, nothing is added.
  for (const auto press : {ChooserAnswer::Press::Cancel, ChooserAnswer::Press::CloseBox}) {
    ChooserAnswer chooser("", press);
    import(importFixture("points.txt"), &chooser);
    EXPECT_NE(shell::loadedWindow(shell::kDatasetWindow), nullptr);
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(eventsOfLastImport, 0u);
  }
  EXPECT_TRUE(fx.log().containing("Can't import the data").empty());
}

TEST_F(PointImportTest, ThePathHoldsOnlyTheFilesPointsWhateverWasSelected) {
  fx.open();
  fx.select("10path");  // Line of Pallet, which ends at 4000|2000
  const std::string file = importFixture("points.txt");
  ChooserAnswer chooser("Five");
  import(file, &chooser);
  EXPECT_EQ(newestPathPoints(), pointsOf(file));
  EXPECT_EQ(fx.sql("SELECT datasetKey FROM Path WHERE pathKey = (SELECT max(pathKey) FROM Path);"),
            "5\n");
}

TEST_F(PointImportTest, ADamagedDrawingGivesThePointsReadBeforeTheDamage) {
  const std::string broken = fx.shell().file("data/broken.dxf");
  std::ofstream(broken) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n"
                           "31\n0\n0\nLINE\n10\n3\n20\noops\n0\nENDSEC\n0\nEOF\n";
  ChooserAnswer chooser("Five");
  import(broken, &chooser);
  EXPECT_EQ(fx.errors("Can't import data from the Data Exchange File -> Line 24").size(), 1u);
  EXPECT_EQ(newestPathPoints(), pointsOf(broken));
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node WHERE pathKey = (SELECT max(pathKey) FROM Path);"),
            "2\n");

  // Damaged before its first point: the warning.
  const std::string early = fx.shell().file("data/early.dxf");
  std::ofstream(early) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\noops\n0\nENDSEC\n0\nEOF\n";
  fx.ui().clearCalls();
  import(early, nullptr);
  const auto boxes = fx.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't import data from the file " + early);
}

class RefusedPathImportTest : public PointImportTest {
 protected:
  RefusedPathImportTest()
      : PointImportTest(
            "CREATE TRIGGER refusePath BEFORE INSERT ON Path "
            "BEGIN SELECT RAISE(ABORT, 'no new paths'); END;") {}
};

TEST_F(RefusedPathImportTest, APathTheDatabaseRefusesEndsTheImportWithNothingAdded) {
  const std::string before = counts();
  ChooserAnswer chooser("Five");
  import(importFixture("points.txt"), &chooser);
  EXPECT_EQ(fx.errors("Can't import the data -->").size(), 1u);
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(eventsOfLastImport, 0u);
  EXPECT_TRUE(fx.ui().calls("messageBox").empty());
}

class RefusedPointImportTest : public PointImportTest {
 protected:
  RefusedPointImportTest()
      : PointImportTest(
            "CREATE TRIGGER refusePoint BEFORE INSERT ON Node WHEN NEW.orderNumber = 2 "
            "BEGIN SELECT RAISE(ABORT, 'no second point'); END;") {}
};

TEST_F(RefusedPointImportTest, APointTheDatabaseRefusesLeavesTheDatasetAsItWas) {
  const std::string before = counts();
  ChooserAnswer chooser("Five");
  import(importFixture("points.txt"), &chooser);
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(fx.dataset(5)->paths()->count(), 0);
  EXPECT_EQ(fx.errors("Can't insert the point in the database.-->no second point").size(), 1u);
  EXPECT_EQ(fx.errors("Can't import the data -->Can't insert the path in the database.").size(),
            1u);
  auto* window = dynamic_cast<teach::DatasetsWindow*>(shell::loadedWindow(shell::kDatasetWindow));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->tree().itemByKey("5paths")->childCount(), 0);
  EXPECT_EQ(eventsOfLastImport, 0u);
}

TEST_F(PointImportTest, APointEqualToTheOneBeforeItIsLeftOut) {
  const std::string file = fx.shell().file("data/repeats.txt");
  std::ofstream(file) << "X,Y\n1,1\n1,1\n2,2\n2,2\n2,2\n1,1\n";
  ChooserAnswer chooser("Five");
  import(file, &chooser);
  EXPECT_EQ(newestPathPoints(), "400|400\n800|800\n400|400\n");
  const std::string name = fx.sql("SELECT pathName FROM Path ORDER BY pathKey DESC LIMIT 1;");
  EXPECT_EQ(fx.log()
                .containing("Removed the duplicate node being added to the path -> " +
                            name.substr(0, name.size() - 1))
                .size(),
            3u);
}

TEST_F(PointImportTest, ALongImportShowsItsProgressWhileEventsFlow) {
  const int32_t total = 2 * teach::DatasetsWindow::kPointsShownAtOnce + 100;
  const std::string file = fx.shell().file("data/long.txt");
  {
    std::ofstream out(file);
    out << "X,Y\n";
    for (int32_t i = 1; i <= total; ++i)
      out << i << "," << i % 7 << "\n";
  }
  // A timer that runs whenever events do: what the progress box and the new path's item show.
  std::vector<std::string> seen;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QProgressDialog* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "importProgress") box = qobject_cast<QProgressDialog*>(widget);
    if (!box) return;
    auto* window = dynamic_cast<teach::DatasetsWindow*>(shell::loadedWindow(shell::kDatasetWindow));
    QTreeWidgetItem* path = window ? window->tree().selectedItem() : nullptr;
    const std::string now = std::to_string(box->value()) + "/" + std::to_string(box->maximum()) +
                            " " + std::to_string(path ? path->childCount() : -1);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  });
  watch.start();
  ChooserAnswer chooser("Five");
  import(file, &chooser);
  watch.stop();
  EXPECT_EQ(seen, (std::vector<std::string>{"500/1100 500", "1000/1100 1000", "1100/1100 1100"}));
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node WHERE pathKey = (SELECT max(pathKey) FROM Path);"),
            "1100\n");
  EXPECT_EQ(eventsOfLastImport, 1u);
}

TEST(PointImportCommand, WithoutTheCommandTheMenuEntrySaysSo) {
  RunWindowFixture fx({.motors = 0, .open = false});
  const shell::ImportCommand registered = shell::setImportCommand(nullptr);
  fx.main().findChild<QAction*>("mnuImport")->trigger();
  shell::setImportCommand(registered);
  EXPECT_EQ(fx.errors("Can't execute the command. -> The import is not available in this version.")
                .size(),
            1u);
}

}  // namespace
}  // namespace tavlo::testing
