// The main window's program commands, help and homing, offscreen on the shell fixture's direct
// start with "State" in the fixture's settings folder: the recent programs and their menu, the
// Open dialog answered by the headless UI services, opening by ending (a real multi-motor
// program window; the wizard, the single-motor editor and the BCD editor as recording
// stand-ins), the help pages of each profile, and homing on simulated motors.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/program/program_classes.h"
#include "app/shell/application.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/program_windows.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "library/motorlink/calibration.h"
#include "library/settings/configuration.h"
#include "platform/collection.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;
using Texts = std::vector<std::string>;

// Finds an action by its object name at any depth below the main window. A missing name throws,
// which fails the test with that name in the message instead of crashing on a null pointer.
QAction& entry(MainWindow& main, const char* name) {
  QAction* found = main.findChild<QAction*>(name);
  if (!found) throw std::logic_error(std::string("no entry ") + name);
  return *found;
}

// The visible recent entries of the File menu: (caption, data) in menu order.
std::vector<std::pair<std::string, std::string>> recentEntries(MainWindow& main) {
  // An entry can exist while it is hidden, so visibility is checked as well as the name. Caption
  // and data are both kept, because an ampersand is doubled in the caption but not in the path.
  std::vector<std::pair<std::string, std::string>> entries;
  for (QAction* action : main.controls().mnuFile->actions())
    if (action->objectName().startsWith("mnuMRUFile_") && action->isVisible())
      entries.emplace_back(utf8(action->text()), utf8(action->data().toString()));
  return entries;
}

// Reads eleven slots although the list keeps ten paths, so a path stored one slot too far would
// show.
Texts storedRecent() {
  Texts stored;
  for (int i = 1; i <= 11; ++i)
    stored.push_back(getState("file" + std::to_string(i)));
  return stored;
}

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// The folder must exist already, since an ofstream creates none, and a failed write goes
// unreported here.
void writeFile(const std::string& path, const std::string& text = "Sub Main\nEnd Sub\n") {
  std::ofstream(path) << text;
}

// The New Program wizard: records the Application it was given and whether it was modal.
class WizardStandIn : public QDialog, public ProgramsetsWindow {
 public:
  // Results go through references into the test's own variables, so they can be read without the
  // dialog; those variables must outlive it.
  WizardStandIn(QWidget* owner, std::vector<std::shared_ptr<Application>>& inits, bool& modal)
      : QDialog(owner), inits_(inits), modal_(modal) {}
  void init(std::shared_ptr<Application> application) override {
    inits_.push_back(std::move(application));
  }

 protected:
  // The flag becomes true if the dialog is modal and its parent is frmMain. The zero timer rejects
  // the dialog once its event loop runs; without it a modal dialog would wait for a user and the
  // triggering call would not return.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    modal_ = isModal() && parentWidget() && parentWidget()->objectName() == "frmMain";
    QTimer::singleShot(0, this, &QDialog::reject);
  }

 private:
  std::vector<std::shared_ptr<Application>>& inits_;
  bool& modal_;
};

// The BCD editor: records the files it was given and loads those ending in ".bcd".
class BcdEditorStandIn : public QWidget, public BcdEditorWindow {
 public:
  explicit BcdEditorStandIn(Texts& inits) : QWidget(nullptr, Qt::Window), inits_(inits) {}
  // Reports success through ok for whatever name comes in, so the tests look just at which names
  // reach the editor.
  void init(const std::string& fileName, bool& ok) override {
    inits_.push_back(fileName);
    ok = true;
  }

 private:
  Texts& inits_;
};

// The single-motor editor: records the files it opened.
class SingleMotorStandIn : public QWidget, public SingleMotorProgramWindow {
 public:
  explicit SingleMotorStandIn(Texts& inits) : QWidget(nullptr, Qt::Window), inits_(inits) {}
  QWidget& widget() override { return *this; }
  // Remembers the name for currentFilePath() and reports success for any file; the application it
  // is given is not used.
  bool init(const std::string& fileName, std::shared_ptr<Application>) override {
    inits_.push_back(fileName);
    file_ = fileName;
    return true;
  }
  std::string currentFilePath() const override { return file_; }
  void bringToTop() override {}

 private:
  Texts& inits_;
  std::string file_;
};

class MainWindowProgramsTest : public ::testing::Test {
 protected:
  MainWindowProgramsTest() {
    // The real multi-motor program window; the single-motor editor as a stand-in.
    program::registerProgramClasses();
    // The BCD editor as a stand-in, registered after the program's own makers it replaces.
    bcdEditor.emplace("frmBCDProgramming",
                      [this](QWidget*) { return new BcdEditorStandIn(bcdOpened); });
    // The maker captures this, so it must not stay registered once the object is gone. Each window
    // is also remembered in a QPointer, which turns null if the window is deleted elsewhere.
    setSingleMotorWindowMaker([this] {
      auto* window = new SingleMotorStandIn(smpOpened);
      smpWindows.emplace_back(window);
      return window;
    });
  }
  // Removes the maker first, so no window can be made from an object being destroyed, and then
  // deletes the windows. For one already deleted the QPointer gives null, and deleting null does
  // nothing.
  ~MainWindowProgramsTest() override {
    setSingleMotorWindowMaker(nullptr);
    for (const QPointer<QWidget>& window : smpWindows)
      delete window.data();
  }

  MainWindow& start() { return fixture.startDirectly({.motors = 1}); }
  std::string program(const std::string& name) const { return fixture.file("programs/" + name); }
  // Chooses the file in the Open dialog.
  void openThroughDialog(MainWindow& main, std::optional<std::string> file) {
    // The answer is queued before the entry is triggered, because the dialog asks for it during
    // trigger(). An empty optional stands for Cancel.
    fixture.ui().queueFileName(std::move(file));
    entry(main, "mnuOpenProgram").trigger();
  }

  // Declared first and so destroyed last, after the records and the registration below.
  ShellFixture fixture;
  Texts smpOpened;
  std::vector<QPointer<QWidget>> smpWindows;
  Texts bcdOpened;
  // Optional, so it can be filled in the constructor's body after registerProgramClasses(). A
  // plain member would be registered before the body runs, and the program's own maker would then
  // take its place.
  std::optional<ScopedWindowRegistration> bcdEditor;
};

// Follows the list in three places that must agree: recentPrograms(), the stored slots file1 to
// file11, and the visible menu entries.
TEST_F(MainWindowProgramsTest, TheRecentListMovesAddsAndDropsAsTheStateShows) {
  MainWindow& main = start();
  EXPECT_TRUE(recentEntries(main).empty());
  EXPECT_FALSE(entry(main, "mnuViewSeparatorMRU").isVisible());

  // The same path twice is one entry.
  main.addMRUFile("/p/a.mmp");
  main.addMRUFile("/p/a.mmp");
  EXPECT_EQ(main.recentPrograms(), Texts{"/p/a.mmp"});
  EXPECT_EQ(storedRecent(), (Texts{"/p/a.mmp", "", "", "", "", "", "", "", "", "", ""}));
  EXPECT_TRUE(entry(main, "mnuViewSeparatorMRU").isVisible());

  // Eleven paths: the oldest goes, ten stay stored, most recent first.
  for (int i = 1; i <= 11; ++i)
    main.addMRUFile("/p/" + std::to_string(i) + ".mmp");
  // a.mmp is on the list when the eleven arrive: it drops out with the tenth new path and 1.mmp
  // with the eleventh, so 11 down to 2 remain.
  Texts expected;
  for (int i = 11; i >= 2; --i)
    expected.push_back("/p/" + std::to_string(i) + ".mmp");
  EXPECT_EQ(main.recentPrograms(), expected);
  // The eleventh slot stays empty, as the list ends at ten.
  expected.push_back("");
  EXPECT_EQ(storedRecent(), expected);
  EXPECT_EQ(recentEntries(main).size(), 10u);

  // A path already on the list moves to the head; names differing in letter case are two files.
  main.addMRUFile("/p/5.mmp");
  // The add before this one moves 5.mmp from the middle to the head. This one does not match it,
  // because letter case counts, and goes in front. 11.mmp, the head until then, is now third.
  main.addMRUFile("/p/5.MMP");
  EXPECT_EQ(main.recentPrograms()[0], "/p/5.MMP");
  EXPECT_EQ(main.recentPrograms()[1], "/p/5.mmp");
  EXPECT_EQ(main.recentPrograms()[2], "/p/11.mmp");
  EXPECT_EQ(getState("file2"), "/p/5.mmp");
}

// Slots 2 and 4 are unset and slot 5 is empty. Loading passes over them instead of stopping at the
// first gap, and the next add stores the three paths in file1 to file3 with no gap between them.
TEST_F(MainWindowProgramsTest, AListWithAGapLoadsItsEntriesAndTheNextAddWritesThemAnew) {
  saveState("file1", "/p/one.mmp");
  saveState("file3", "/p/three.mmp");
  saveState("file5", "");
  MainWindow& main = start();
  EXPECT_EQ(main.recentPrograms(), (Texts{"/p/one.mmp", "/p/three.mmp"}));
  EXPECT_EQ(recentEntries(main).size(), 2u);

  main.addMRUFile("/p/new.smp");
  EXPECT_EQ(storedRecent(),
            (Texts{"/p/new.smp", "/p/one.mmp", "/p/three.mmp", "", "", "", "", "", "", "", ""}));
  const auto entries = recentEntries(main);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "/p/new.smp");
  EXPECT_EQ(entries[2].first, "/p/three.mmp");
  // The entries follow the design's first entry and come before the separator and Exit.
  const QList<QAction*> file = main.controls().mnuFile->actions();
  // Places are measured from mnuMRUFile_0: the third entry lies two places after it and the
  // separator right behind, so entries added at run time have not landed at the end of the menu.
  const qsizetype first = file.indexOf(&entry(main, "mnuMRUFile_0"));
  EXPECT_EQ(file.indexOf(&entry(main, "mnuMRUFile_2")), first + 2);
  EXPECT_EQ(file.indexOf(&entry(main, "mnuViewSeparatorMRU")), first + 3);
  QMenu& menu = *main.controls().mnuFile;
  menu.popup(main.mapToGlobal(QPoint(0, 0)));
  testing::keepScreenshot(menu, "main-file-menu-recent-programs");
  menu.hide();
}

// Qt reads a single & in a caption as the mark of a shortcut key, so the caption must hold
// R&&D.bcd to show R&D.bcd. Opening goes by the path in the entry's data; the caption would name a
// file with two ampersands.
TEST_F(MainWindowProgramsTest, AnAmpersandIsShownAsItselfAndTheEntryOpensThePath) {
  const std::string file = program("R&D.bcd");
  writeFile(file);
  MainWindow& main = start();
  main.addMRUFile(file);
  const auto entries = recentEntries(main);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, fixture.file("programs/R&&D.bcd"));
  EXPECT_EQ(entries[0].second, file);
  entry(main, "mnuMRUFile_0").trigger();
  EXPECT_EQ(bcdOpened, Texts{file});
  // Fatal, since the next check dereferences the pointer.
  ASSERT_NE(loadedWindow(kBcdEditorWindow), nullptr);
  EXPECT_TRUE(loadedWindow(kBcdEditorWindow)->isVisible());
}

TEST_F(MainWindowProgramsTest, OpeningGoesByTheExactEnding) {
  MainWindow& main = start();
  for (const char* name : {"a.mmp", "b.smp", "c.bcd", "d.MMP", "e.txt"})
    writeFile(program(name));
  openThroughDialog(main, program("a.mmp"));
  openThroughDialog(main, program("b.smp"));
  openThroughDialog(main, program("c.bcd"));
  openThroughDialog(main, program("d.MMP"));
  openThroughDialog(main, program("e.txt"));

  // The one window belongs to a.mmp; a second would mean that d.MMP had been opened too.
  ASSERT_EQ(main.application()->threadedWindows().size(), 1u) << "a real program window";
  EXPECT_EQ(smpOpened, Texts{program("b.smp")});
  EXPECT_EQ(bcdOpened, Texts{program("c.bcd")});
  // Every chosen file joins the list, also those that open nothing.
  EXPECT_EQ(main.recentPrograms(), (Texts{program("e.txt"), program("d.MMP"), program("c.bcd"),
                                          program("b.smp"), program("a.mmp")}));
  // The dialog as the user sees it.
  const auto dialogs = fixture.ui().calls("openFileName");
  ASSERT_EQ(dialogs.size(), 5u);
  EXPECT_EQ(dialogs[0].title, "Open");
}

// Cancel must end the command silently: no entry on the list, no window and no message box.
TEST_F(MainWindowProgramsTest, ACancelledDialogOpensAndAddsNothing) {
  MainWindow& main = start();
  openThroughDialog(main, std::nullopt);
  EXPECT_TRUE(main.recentPrograms().empty());
  EXPECT_TRUE(main.application()->threadedWindows().empty());
  EXPECT_TRUE(fixture.ui().calls("messageBox").empty());
}

// After the two adds the order is other, gone, so entry 1 is the file that was never written.
// Choosing it moves it to the head although it cannot be opened, and the same message goes to a
// box and to the log.
TEST_F(MainWindowProgramsTest, ADeletedRecentFileIsReportedAndStaysAtTheHead) {
  MainWindow& main = start();
  const std::string gone = program("gone.mmp");
  main.addMRUFile(gone);
  main.addMRUFile("/p/other.mmp");
  entry(main, "mnuMRUFile_1").trigger();
  EXPECT_EQ(main.recentPrograms()[0], gone);
  const auto boxes = fixture.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Program not found!");
  EXPECT_EQ(boxes[0].text, "Program " + gone + " doesn't exist.");
  EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_NE(fixture.logText().find("Program " + gone + " doesn't exist."), std::string::npos);
  EXPECT_TRUE(main.application()->threadedWindows().empty());
}

// The button works on the head of the recent list. With an empty list it shows one box and opens
// nothing; after one add it opens that path.
TEST_F(MainWindowProgramsTest, TheProgramsButtonOpensTheMostRecentOrSaysThereIsNone) {
  MainWindow& main = start();
  entry(main, "tbPrograms").trigger();
  auto boxes = fixture.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "No program to open");
  EXPECT_EQ(boxes[0].text,
            "No program was created/opened earlier. Please create/open a program first.");
  EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));

  writeFile(program("last.smp"));
  main.addMRUFile(program("last.smp"));
  entry(main, "tbPrograms").trigger();
  EXPECT_EQ(smpOpened, Texts{program("last.smp")});
}

// Batch names are relative to the programs folder, and the list stores them with the folder in
// front. They are added in the order given, so the last one, two.mmp, ends at the head.
TEST_F(MainWindowProgramsTest, ABatchStartAddsItsPrograms) {
  writeFile(program("one.mmp"));
  writeFile(program("two.mmp"));
  MainWindow& main = start();
  auto names = Collection::create();
  names->add(Variant(std::string("one.mmp")));
  names->add(Variant(std::string("two.mmp")));
  // init() hands over the names and runBatchPrograms() works through them, so the two calls must
  // come in this order.
  main.init(main.application(), names);
  main.runBatchPrograms();
  const std::string folder = shellState().path(shellState().programsFolder);
  EXPECT_EQ(main.recentPrograms(), (Texts{folder + "/two.mmp", folder + "/one.mmp"}));
  EXPECT_EQ(getState("file1"), folder + "/two.mmp");
}

TEST_F(MainWindowProgramsTest, NewProgramShowsTheWizardModallyWithTheApplication) {
  std::vector<std::shared_ptr<Application>> inits;
  bool modal = false;
  ScopedWindowRegistration wizard(
      "frmProgramsets", [&](QWidget* owner) { return new WizardStandIn(owner, inits, modal); });
  MainWindow& main = start();
  entry(main, "tbProgramsNewProgram").trigger();
  entry(main, "mnuNewProgram").trigger();
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0], main.application());
  EXPECT_TRUE(modal);
}

// Help: each entry opens its topic's page in the profile's folder; another profile has none.
TEST(MainWindowHelp, EachEntryOpensItsTopicInTheProfilesPages) {
  // Profile 0 reads the pages in docs/tavlo and profile 1 those in docs/Ovix. For 7 the folder is
  // null, so the expected list stays empty and a single opened page would fail the case.
  const struct {
    const char* profile;
    const char* folder;  // null: no help pages
  } profiles[] = {{"0", "tavlo"}, {"1", "Ovix"}, {"7", nullptr}};
  const std::pair<const char*, int> entries[] = {
      {"mnuLaunchHelp", 1},     {"mnuSMPRef", 2},
      {"mnuTBLaunchHelp", 3},   {"mnuTAVLORef", 4},
      {"mnuHMIRef", 5},         {"mnuVISIONRef", 6},
      {"mnuEXCELRef", 7},       {"mnuTBBCDProgrammingHelp", 8},
      {"mnuSERIALRef", 9},      {"mnuMMPRef", 10},
      {"mnuSamplePrograms", 11}};
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.profile);
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly({.motors = 1, .profile = p.profile});
    Texts expected;
    for (const auto& [name, topic] : entries) {
      entry(main, name).trigger();
      if (p.folder)
        expected.push_back(fixture.file(std::string("docs/") + p.folder + "/topic" +
                                        std::to_string(topic) + ".html"));
    }
    // The calls are gathered after all entries were triggered and compared as one list, so a
    // missing, extra or swapped page fails.
    Texts opened;
    for (const auto& call : fixture.ui().calls("openDocument"))
      opened.push_back(call.text);
    EXPECT_EQ(opened, expected);
  }
}

// The pages ship beside the programs, one per topic and profile.
TEST(MainWindowHelp, EveryTopicHasAShippedPage) {
  // Looks beside the running test program, where the docs folder must have been put: two folders
  // with eleven topics make 22 pages. The loop goes on after a missing page, so one run names them
  // all.
  for (const char* folder : {"tavlo", "Ovix"})
    for (int topic = 1; topic <= 11; ++topic) {
      const std::string page = QCoreApplication::applicationDirPath().toStdString() + "/docs/" +
                               folder + "/topic" + std::to_string(topic) + ".html";
      EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    }
}

// Homing on three simulated motors, motor 2 homed already.
TEST(MainWindowHoming, AllMotorsHomeInChainOrderAndEveryPanelShowsIt) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  auto calibration =
      std::dynamic_pointer_cast<korrin::Calibration>(shellState().serviceLocator->calibration());
  ASSERT_TRUE(calibration);
  // Homed before the watch is connected, so this homing adds no row to seen.
  ASSERT_TRUE(calibration->homeMotor(2, -1, false, -1.0, -1.0));
  // After each homing, which motors are homed.
  std::vector<Texts> seen;
  auto watch = calibration->statusChanged.connect([&] {
    // Takes all three states at each change of status, because the order of homing can be told
    // from the states in between and not from the final one.
    Texts homed;
    for (int16_t i = 1; i <= 3; ++i)
      homed.push_back(calibration->isHomed(i) ? "homed" : "-");
    seen.push_back(homed);
  });
  entry(main, "mnuHomeAllNegative").trigger();
  // The rows follow motors 1, 2 and 3. The second equals the first because motor 2 was homed
  // already, and it is there at all because that motor is homed again and not skipped.
  EXPECT_EQ(seen,
            (std::vector<Texts>{
                {"homed", "homed", "-"}, {"homed", "homed", "-"}, {"homed", "homed", "homed"}}));
  for (int i = 1; i <= 3; ++i) {
    QLabel* panel = statusPanel(*main.controls().statusBar, "motor" + QString::number(i));
    // Stops the test if the status bar has no panel of that name, since the following checks
    // dereference it.
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->toolTip().endsWith(" is homed.")) << panel->toolTip().toStdString();
    EXPECT_TRUE(panelPictureKey(*panel).startsWith("green")) << i;
  }
}

TEST(MainWindowHoming, AMotorsEntryHomesThatMotorInItsDirection) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  auto& calibration =
      *std::dynamic_pointer_cast<korrin::Calibration>(shellState().serviceLocator->calibration());
  // A simulated motor keeps the direction of its homing as its homed mark.
  const auto mark = [](int motor) {
    return shellState().serviceLocator->configuration()->getConfigValue(
        "simulation_isHomed_" + std::to_string(motor), "");
  };
  // The number in an entry's name counts from 0, so _1 homes motor 2 and _2 homes motor 3. The
  // mark is 1 for positive and -1 for negative, which shows the direction as well as the homing.
  entry(main, "mnuHomeMotorPositive_1").trigger();
  EXPECT_EQ(mark(2), "1");
  // The neighbours on both sides must stay unhomed, which would catch an index that is off by one.
  EXPECT_FALSE(calibration.isHomed(1));
  EXPECT_FALSE(calibration.isHomed(3));
  entry(main, "mnuHomeMotorNegative_2").trigger();
  EXPECT_EQ(mark(3), "-1");
  EXPECT_FALSE(calibration.isHomed(1));
  QLabel* panel = statusPanel(*main.controls().statusBar, "motor3");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->toolTip().endsWith(" is homed.")) << panel->toolTip().toStdString();
}

}  // namespace
}  // namespace tavlo::shell
