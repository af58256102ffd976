// The dataset window's frame on the real widgets, offscreen: the toolbar with its buttons and
// their removals by motors and mode, the splitter's share and the grid keys at load, the unload,
// and screenshots of its scenes (saved when TAVLO_SCREENSHOT_DIR is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/program/program_classes.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/program_run.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "app/teach/tests/datasets_window_fixture.h"
#include "app/teach/wrapping_toolbar.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

std::vector<std::string> toolbarKeys(DatasetWindowFixture& fx) {
  std::vector<std::string> keys;
  for (QAction* action : fx.window().toolbar().actions())
    keys.push_back(action->objectName().toStdString());
  return keys;
}

TEST(DatasetsWindowTest, TheToolbarHasItsButtonsInOrderWithCaptionsTipsAndPictures) {
  DatasetWindowFixture fx({.motors = 2, .emulated = true, .programWindow = false});
  EXPECT_EQ(toolbarKeys(fx),
            (std::vector<std::string>{"createDataset", "createPath", "teachPath", "createPoints",
                                      "runSelected", "deleteSelected"}));
  struct Button {
    const char* key;
    const char* caption;
    const char* tip;
  };
  const Button buttons[] = {
      {"createDataset", "Create Dataset", "Create new dataset"},
      {"createPath", "Create Path", "Create new path"},
      {"teachPath", "Teach Path", "Teach path by manually moving the motors by hand"},
      {"createPoints", "Create Point", "Create current motor position as a point"},
      {"runSelected", "Run Selected", "Run selected path or point"},
      {"deleteSelected", "Delete Selected", "Delete selected dataset or path or point"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.key);
    QAction* action = fx.window().toolbarButton(b.key);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), b.caption);
    EXPECT_EQ(action->toolTip().toStdString(), b.tip);
    EXPECT_FALSE(action->icon().isNull());
  }
  EXPECT_TRUE(fx.window().toolbarButton("teachPath")->isCheckable());
  QAction* createPath = fx.window().toolbarButton("createPath");
  ASSERT_NE(createPath->menu(), nullptr);
  const QList<QAction*> entries = createPath->menu()->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0]->objectName(), "tbDropdownLinear");
  EXPECT_EQ(entries[0]->text(), "Create Linear Path (default)");
  EXPECT_EQ(entries[1]->objectName(), "tbDropdownArc");
  EXPECT_EQ(entries[1]->text(), "Create Arc Path");
  QToolButton* button = fx.window().toolbar().buttonFor(createPath);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);

  // The linear entry does what the button does.
  fx.click("10path");
  entries[0]->trigger();
  EXPECT_EQ(fx.sql("SELECT pathType, datasetKey FROM Path WHERE pathKey = 13;"), "1|2\n");
}

TEST(DatasetsWindowTest, ButtonsComeOffTheToolbarByModeAndMotors) {
  struct Case {
    const char* name;
    DatasetWindowOptions options;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"virtual mode",
       {.motors = 2, .programWindow = false},
       {"createDataset", "createPath", "createPoints", "runSelected", "deleteSelected"}},
      {"virtual Tamble slides",
       {.motors = 2, .slideType = 0, .programWindow = false},
       {"createDataset", "createPoints", "runSelected", "deleteSelected"}},
      {"emulated integrated motors",
       {.motors = 2, .emulated = true, .programWindow = false},
       {"createDataset", "createPath", "teachPath", "createPoints", "runSelected",
        "deleteSelected"}},
      {"emulated Tamble slides",
       {.motors = 2, .emulated = true, .slideType = 2, .programWindow = false},
       {"createDataset", "createPoints", "runSelected", "deleteSelected"}},
      {"no motors",
       {.motors = 0, .programWindow = false},
       {"createDataset", "createPoints", "runSelected", "deleteSelected"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatasetWindowFixture fx(c.options);
    EXPECT_EQ(toolbarKeys(fx), c.keys);
  }
}

TEST(DatasetsWindowTest, TheSplitterTakesItsStoredShareAndKeepsAMovedOne) {
  struct Case {
    const char* stored;  // nullptr: none stored
    int percent;
  };
  const Case cases[] = {{nullptr, 30}, {"0", 30}, {"-5", 30}, {"45", 45}, {"2", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    DatasetWindowFixture fx({.programWindow = false, .open = false});
    if (c.stored) shell::saveState("DatasetSplitter", c.stored);
    fx.open();
    EXPECT_EQ(fx.window().splitterPercent(), c.percent);
    const QList<int> sizes = fx.window().splitter().sizes();
    const double share = 100.0 * sizes[0] / (sizes[0] + sizes[1]);
    EXPECT_NEAR(share, c.percent, 1.0);
  }

  DatasetWindowFixture fx({.programWindow = false});
  fx.window().resize(1000, 600);
  QCoreApplication::processEvents();
  QSplitter& splitter = fx.window().splitter();
  QSplitterHandle* handle = splitter.handle(1);
  const QPoint grip = handle->rect().center();
  const int target = splitter.width() * 45 / 100;
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(target - splitter.sizes()[0], 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(target - splitter.sizes()[0], 0));
  const int moved = fx.window().splitterPercent();
  EXPECT_NEAR(moved, 45, 2);
  fx.close();
  EXPECT_EQ(shell::getState("DatasetSplitter"), std::to_string(moved));
  fx.open();
  EXPECT_EQ(fx.window().splitterPercent(), moved);
}

TEST(DatasetsWindowTest, AGridStepOfZeroBecomesOneAtLoadAndOtherTextsStay) {
  struct Case {
    const char* stored;
    const char* after;
  };
  const Case cases[] = {{"0", "1"},   {"-3", "-3"}, {"", ""},
                        {"0.4", "1"}, {"5", "5"},   {"abc", "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string value = std::string("'") + c.stored + "'";
    DatasetWindowFixture fx(
        {.extraSql = "INSERT INTO Config (keyName, keyValue) VALUES ('gridh', " + value +
                     "), ('gridv', " + value + ");",
         .programWindow = false});
    EXPECT_EQ(fx.shell().configValue("gridh"), c.after);
    EXPECT_EQ(fx.shell().configValue("gridv"), c.after);
  }
}

TEST(DatasetsWindowTest, TheStoredAxisSwitchAndSnappingReachTheView) {
  DatasetWindowFixture fx(
      {.extraSql = "INSERT INTO Config (keyName, keyValue) VALUES ('switchAxes', 'true'), "
                   "('snapToGrid', 'TRUE');",
       .programWindow = false});
  EXPECT_TRUE(fx.view().isAxesSwitched());
  EXPECT_EQ(fx.view().horizontalAxis(), 2);
  EXPECT_FALSE(fx.view().isSnapToGrid()) << "only the text \"true\" is on";
  EXPECT_EQ(fx.shell().configValue("snapToGrid"), "false");
}

TEST(DatasetsWindowTest, TheMainWindowsOneInstanceSetsTheGraphicsMarksAndClearsVisualTrace) {
  ShellFixture fixture;
  program::registerProgramClasses();
  shell::MainWindow& main = fixture.startDirectly(
      {.motors = 2,
       .types = {1, 1},
       .sql = "INSERT INTO Config (keyName, keyValue) VALUES ('switchAxes', 'false'), "
              "('snapToGrid', 'true');"});
  shell::MainWindowControls& controls = main.controls();
  ASSERT_TRUE(controls.mnuSwitchAxes->isChecked()) << "checked at design";
  controls.mnuSnapToGrid->setChecked(false);

  QWidget& window = shell::loadWindow(shell::kDatasetWindow);
  ASSERT_NE(dynamic_cast<teach::DatasetsWindow*>(&window), nullptr);
  shell::windowAs<shell::DatasetWindow>(window).init(main.application());
  EXPECT_EQ(&shell::showWindow(shell::kDatasetWindow), &window) << "one instance";
  EXPECT_EQ(window.objectName(), "frmDatasets");
  EXPECT_FALSE(controls.mnuSwitchAxes->isChecked());
  EXPECT_TRUE(controls.mnuSnapToGrid->isChecked());

  controls.chkVisualTrace->setChecked(true);
  window.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(controls.chkVisualTrace->isChecked());
  EXPECT_EQ(shell::loadedWindow(shell::kDatasetWindow), nullptr);
}

// Sends the view a new size once its window has been hidden, as a window system may still
// deliver one to a window on its way out.
class LateResize : public QObject {
 public:
  explicit LateResize(teach::DatasetsWindow& window) : window_(window) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::HideToParent && sent == 0) {
      window_.removeEventFilter(this);
      QResizeEvent resized(window_.view().size() + QSize(40, 30), window_.view().size());
      QApplication::sendEvent(&window_.view(), &resized);
      ++sent;
    }
    return false;
  }
  int sent = 0;

 private:
  teach::DatasetsWindow& window_;
};

// The program ends with the window open, as an operator ends it (the start, the login with three
// virtual motors, the main window's Datasets button, a path drawn, the main window closed and the
// log-out confirmed). The main window's unload ends the motor connection and then hides the
// window: once the window has started to go, nothing redraws it, whatever reaches it.
TEST(DatasetsWindowTest, TheProgramsEndWithTheWindowOpenRedrawsNothing) {
  ShellFixture f;
  program::registerProgramClasses();
  f.sql(kDatasetPlant);
  f.onWindow("frmLogin", [](QWidget* login) {
    ShellFixture::control<QComboBox>(login, "cmbSimulation")->setCurrentIndex(3);
    QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtUserName"), ShellFixture::kExpert);
    QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtPassword"),
                     ShellFixture::kExpertPassword);
    QTest::mouseClick(ShellFixture::control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
  });
  QPointer<QWidget> datasets;
  std::unique_ptr<LateResize> lateResize;
  f.onWindow("frmMain", [&](QWidget* main) {
    main->findChild<QAction*>("tbDatasets")->trigger();
    datasets = shell::loadedWindow(shell::kDatasetWindow);
    ASSERT_NE(datasets, nullptr);
    auto& window = dynamic_cast<teach::DatasetsWindow&>(*datasets);
    window.tree().setChecked(window.tree().itemByKey("10path"), true);
    window.view().refreshGraphics();
    lateResize = std::make_unique<LateResize>(window);
    QCoreApplication::processEvents();
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), shell::kExitSuccess);
  EXPECT_TRUE(datasets.isNull());
  EXPECT_EQ(lateResize->sent, 1);
  const std::string log = f.logText();
  EXPECT_EQ(log.find("Can't redraw the dataset graphics area"), std::string::npos) << log;
}

TEST(DatasetsWindowTest, TheUnloadStoresThePlaceAndStopsListening) {
  DatasetWindowFixture fx({.programWindow = false});
  fx.window().move(30, 40);
  fx.window().resize(800, 500);
  QPointer<teach::DatasetsWindow> window = fx.windowPointer();
  const size_t listeners = fx.configuration().configChanged.listenerCount();
  fx.close();
  EXPECT_TRUE(window.isNull()) << "closing deletes the window";
  EXPECT_TRUE(shell::isStateSaved("DatasetWindowWidth"));
  EXPECT_TRUE(shell::isStateSaved("DatasetSplitter"));
  EXPECT_EQ(fx.configuration().configChanged.listenerCount(), listeners - 1);
  // The next opening loads again: at the stored size, update mode, nothing copied.
  fx.open();
  EXPECT_EQ(fx.window().size(), QSize(800, 500));
  EXPECT_TRUE(fx.window().updatePointMode());
  EXPECT_EQ(fx.window().copiedNode(), nullptr);
}

TEST(DatasetsWindowTest, Screenshots) {
  DatasetWindowFixture fx({.motors = 3, .programWindow = false});
  fx.window().resize(1000, 640);
  fx.window().setSplitterPercent(40);
  for (const char* key : {"1dataset", "2dataset", "1nodes", "2nodes", "2paths", "10path", "11path",
                          "3node", "21node"})
    fx.item(QString::fromLatin1(key))->setExpanded(true);
  fx.item("2paths")->setCheckState(0, Qt::Checked);
  fx.click("10path");
  QCoreApplication::processEvents();
  keepScreenshot(fx.window(), "datasets-tree-mm");

  fx.click("7node", Qt::ControlModifier);
  ASSERT_EQ(fx.window().toolbarButton("createPoints")->text(), "Insert Point");
  QCoreApplication::processEvents();
  keepScreenshot(fx.window(), "datasets-insert-point-mode");

  fx.click("4node");
  QLineEdit* editor = fx.openLabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText("Corner");
  QCoreApplication::processEvents();
  keepScreenshot(fx.window(), "datasets-label-edit");
  QTest::keyClick(editor, Qt::Key_Escape);
}

}  // namespace
}  // namespace tavlo::testing
