// The dataset chooser and the new-BCD dialog: the chooser's tree and its answer to the main
// window, and the creation of a program with its name check, the backup of an old program, the
// new path, the breadcrumb file and the editor, and failures that leave nothing half made.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/editors/dataset_chooser_dialog.h"
#include "app/editors/new_bcd_dialog.h"
#include "app/editors/tests/bcd_editor_fixture.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/window_registry.h"
#include "testsupport/screenshot.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::testing {
namespace {

class RecordingMainWindow : public MainWindowStandIn {
 public:
  void setSelectedDataset(const std::string& key) override { answers.push_back(key); }
  void addMRUFile(const std::string& file) override { recent.push_back(file); }
  std::vector<std::string> answers;
  std::vector<std::string> recent;
};

class BcdDialogsTest : public ::testing::Test {
 protected:
  // The SQL goes to the fixture while the members are built, so a derived test can change the data
  // before a dialog exists. The finder is set in the body, when main has already been constructed.
  explicit BcdDialogsTest(const std::string& sql = "") : fx({.sql = sql}) {
    editors::setBcdMainWindowFinder([this] { return &main; });
  }
  // The body runs before the members are destroyed, so an editor opened by a test is unloaded
  // while main and fx still exist.
  ~BcdDialogsTest() override { shell::unloadWindow(shell::kBcdEditorWindow); }

  // Searches every level of the tree for the exact text and returns the first match, or null when
  // there is none.
  QTreeWidgetItem* node(editors::DatasetChooserDialog& chooser, const QString& text) {
    const auto found = ShellFixture::control<QTreeWidget>(&chooser, "treeData")
                           ->findItems(text, Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Clicks the middle of the item's row as a user would. The rectangle is in viewport coordinates,
  // hence the click on the viewport, and the chooser must be shown and the item visible for it to
  // hit. A missing item ends only this helper, not the calling test.
  void choose(editors::DatasetChooserDialog& chooser, const QString& text) {
    auto* tree = ShellFixture::control<QTreeWidget>(&chooser, "treeData");
    QTreeWidgetItem* item = node(chooser, text);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
  static QPushButton* ok(QWidget& dialog) {
    return ShellFixture::control<QPushButton>(&dialog, "cmdOK");
  }

  // Types the name into a new dialog and presses Create; whether the dialog closed.
  bool create(const QString& name) {
    editors::NewBcdDialog dialog;
    // Shown without its own event loop, so the typing and the click below can follow. The click
    // does its work before it returns, so an answer to a question box must be queued before create
    // is called.
    dialog.show();
    auto* field = ShellFixture::control<QLineEdit>(&dialog, "txtProgramName");
    QTest::keyClicks(field, name);
    QTest::mouseClick(ShellFixture::control<QPushButton>(&dialog, "cmdCreate"), Qt::LeftButton);
    return dialog.result() == QDialog::Accepted;
  }
  std::string bcdPaths() {
    return fx.query(
        "SELECT pathKey, pathName, pathType FROM Path WHERE pathName LIKE 'BCD%' "
        "ORDER BY pathKey;");
  }
  // Takes the key from the last row of bcdPaths, which must hold at least one row. With
  // "4|BCD_a|1\n7|BCD_b|1\n" the second bar from the end closes the key, and the search for the
  // row's start skips the final line break and finds the one before "7", giving "7". With a single
  // row no earlier break exists and the key starts at 0.
  static std::string keyOfLastPath(const std::string& rows) {
    const size_t end = rows.rfind('|', rows.rfind('|') - 1);
    const size_t start = rows.rfind('\n', rows.size() - 2);
    return rows.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
  }

  BcdEditorFixture fx;
  RecordingMainWindow main;
};

class EmptyChooserTest : public BcdDialogsTest {
 protected:
  EmptyChooserTest() : BcdDialogsTest("DELETE FROM Node; DELETE FROM Path; DELETE FROM Dataset;") {}
};

TEST_F(EmptyChooserTest, WithoutDatasetsOnlyTheRootIsShownAndOkStaysOff) {
  editors::DatasetChooserDialog chooser;
  chooser.show();
  auto* tree = ShellFixture::control<QTreeWidget>(&chooser, "treeData");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Position Data");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
  // The root is not a dataset, so selecting it must leave OK disabled.
  choose(chooser, "Position Data");
  EXPECT_FALSE(ok(chooser)->isEnabled());
}

TEST_F(BcdDialogsTest, TheChooserAnswersTheChosenDatasetOrNothing) {
  EXPECT_TRUE(shell::isWindowRegistered("frmBCDChooseNodes"));
  {
    editors::DatasetChooserDialog chooser;
    chooser.init("", true);
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), "Select Dataset to import data into");
    EXPECT_EQ(ok(chooser)->toolTip(), "Use the selected collection for BCD points");
    QTreeWidgetItem* root = node(chooser, "Position Data");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(1)->text(0), "Pallet");
    EXPECT_FALSE(ok(chooser)->isEnabled());
    choose(chooser, "Pallet");
    EXPECT_TRUE(ok(chooser)->isEnabled());
    // Going back to the root must disable OK again: the button follows the current selection, not
    // the fact that a dataset was once chosen.
    choose(chooser, "Position Data");
    EXPECT_FALSE(ok(chooser)->isEnabled());
    choose(chooser, "Pallet");
    keepScreenshot(chooser, "bcd-dataset-chooser");
    QTest::mouseClick(ok(chooser), Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
  }
  {
    editors::DatasetChooserDialog chooser;
    chooser.show();
    // A dataset is selected first, so the empty answer expected below shows that Cancel drops the
    // selection.
    choose(chooser, "Pallet");
    QTest::mouseClick(ShellFixture::control<QPushButton>(&chooser, "cmdCancel"), Qt::LeftButton);
  }
  {
    // The close box counts as Cancel: no earlier answer stays for the next Import.
    editors::DatasetChooserDialog chooser;
    chooser.show();
    choose(chooser, "Pallet");
    chooser.close();
  }
  // One answer for each of the three choosers, in order: the key of "Pallet" after OK, then an
  // empty text for Cancel and for the close box.
  EXPECT_EQ(main.answers, (std::vector<std::string>{"2dataset", "", ""}));
}

TEST_F(BcdDialogsTest, InvalidProgramNamesAreRefused) {
  // A blank, a hyphen, a dot, a leading digit and an empty name each break the name rule in a
  // different way.
  for (const QString name : {"a b", "a-b", "a.b", "1a", ""}) {
    SCOPED_TRACE(name.toStdString());
    fx.clearCalls();
    EXPECT_FALSE(create(name));
    ASSERT_EQ(fx.boxes().size(), 1u);
    EXPECT_EQ(fx.boxes()[0].text,
              "Program name is not valid. Please enter the valid program name.");
    EXPECT_EQ(fx.boxes()[0].title, "Invalid program name");
    EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  }
  EXPECT_EQ(bcdPaths(), "");
  EXPECT_TRUE(main.recent.empty());
}

TEST_F(BcdDialogsTest, ANewProgramGetsItsPathItsBreadcrumbFileAndOpensInTheEditor) {
  {
    // This dialog only serves the screenshot. Create is not pressed, so it adds no path and the
    // name is still free below.
    editors::NewBcdDialog dialog;
    dialog.show();
    QTest::keyClicks(ShellFixture::control<QLineEdit>(&dialog, "txtProgramName"), "pallet");
    keepScreenshot(dialog, "bcd-new-program");
  }
  ASSERT_TRUE(create("pallet"));
  const std::string paths = bcdPaths();
  ASSERT_NE(paths.find("|BCD_pallet|1\n"), std::string::npos) << paths;
  // The program file starts with this key: a key of 7 would give "7path.1paths.1dataset.root".
  const std::string key = keyOfLastPath(paths);
  const std::string file = fx.file("programs/pallet.bcd");
  EXPECT_EQ(main.recent, std::vector<std::string>{file});
  auto* editor =
      dynamic_cast<editors::BcdProgramForm*>(shell::loadedWindow(shell::kBcdEditorWindow));
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->fileName(), file);
  EXPECT_EQ(editor->values().speed, 10);
  // The editor has written the complete file with the defaults.
  EXPECT_EQ(BcdEditorFixture::read(file),
            key + "path.1paths.1dataset.root\r\ndifferent=0\r\nmode=0\r\nV=10\r\nA=10\r\n");

  // The same name again, answered Yes: a second path, the old program kept in the ".bak".
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.clearCalls();
  // Read before the second creation, which replaces the file; afterwards these bytes exist only in
  // the backup.
  const std::string old = BcdEditorFixture::read(file);
  ASSERT_TRUE(create("pallet"));
  ASSERT_FALSE(fx.boxes().empty());
  EXPECT_EQ(fx.boxes()[0].text,
            "There is an existing program with the same name. Are you sure you want to overwrite "
            "it?\rIf you answer yes, old program will be moved to pallet.bcd.bak");
  EXPECT_EQ(fx.boxes()[0].title, "Create New Program");
  EXPECT_EQ(BcdEditorFixture::read(file + ".bak"), old);
  const std::string twice = bcdPaths();
  // Each row ends with a line break, so two breaks mean that the first path was kept beside the
  // new one.
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 2);
  const std::string second = keyOfLastPath(twice);
  EXPECT_NE(second, key);
  EXPECT_TRUE(BcdEditorFixture::read(file).starts_with(second + "path.1paths.1dataset.root\r\n"));
}

TEST_F(BcdDialogsTest, BackupsKeepTheOldBytesAndNoKeepsEverything) {
  // The same program with LF and with CRLF line ends: a backup that converted line ends would fail
  // in one of the two rounds.
  for (const std::string bytes :
       {"10path.1paths.1dataset.root\nV=20\n", "10path.1paths.1dataset.root\r\nV=20\r\n"}) {
    const std::string file = fx.write("keep.bcd", bytes);
    fx.ui().queueMessageAnswer(MessageAnswer::No);
    EXPECT_FALSE(create("keep"));
    EXPECT_EQ(BcdEditorFixture::read(file), bytes);
    EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
    EXPECT_EQ(bcdPaths(), "");

    // The file left untouched by No is now overwritten with Yes, so both answers are tried on the
    // same bytes.
    fx.ui().queueMessageAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(create("keep"));
    EXPECT_EQ(BcdEditorFixture::read(file + ".bak"), bytes);
    // The next round starts without the path and the backup.
    fx.query("DELETE FROM Path WHERE pathName = 'BCD_keep';");
    // The dataset object holds the path as well as the database, so deleting the row alone would
    // leave the name in memory.
    fx.dataset(1)->removePathInMemory(fx.dataset(1)->getPathByName("BCD_keep"));
    std::filesystem::remove(file + ".bak");
  }
}

TEST_F(BcdDialogsTest, ABackupThatCannotBeWrittenStopsTheCreation) {
  const std::string bytes = "10path.1paths.1dataset.root\r\nV=20\r\n";
  const std::string file = fx.write("blocked.bcd", bytes);
  // A folder under the backup's name makes writing the backup fail.
  std::filesystem::create_directory(file + ".bak");
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.clearCalls();
  EXPECT_FALSE(create("blocked"));
  EXPECT_EQ(BcdEditorFixture::read(file), bytes);
  EXPECT_EQ(bcdPaths(), "");
  // The first box is the overwrite question, the second reports the failed backup.
  ASSERT_EQ(fx.boxes().size(), 2u);
  EXPECT_TRUE(fx.boxes()[1].text.starts_with("Can't keep the old program in " + file + ".bak"));
  EXPECT_TRUE(main.recent.empty());
}

TEST_F(BcdDialogsTest, AProgramThatCannotBeWrittenLeavesNoPath) {
  const std::string file = fx.file("programs/folder.bcd");
  // A folder under the program's own name makes writing the program fail.
  std::filesystem::create_directory(file);
  fx.clearCalls();
  EXPECT_FALSE(create("folder"));
  ASSERT_FALSE(fx.boxes().empty());
  EXPECT_EQ(fx.boxes().back().text,
            "Can't write the program " + file + ". The program was not created.");
  EXPECT_EQ(bcdPaths(), "");
  // The path must be gone from the loaded dataset too, not only from the database.
  EXPECT_EQ(fx.dataset(1)->getPathByName("BCD_folder"), nullptr);
  EXPECT_TRUE(main.recent.empty());
  EXPECT_EQ(shell::loadedWindow(shell::kBcdEditorWindow), nullptr);
}

}  // namespace
}  // namespace tavlo::testing
