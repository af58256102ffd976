// The dataset view's pointer editing, the main window's graphics menu and the grid options
// dialog, on the real window and library; the settings file is read back with sqlite3.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>

#include "app/program/program_classes.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/teach/grid_options_dialog.h"
#include "app/teach/tests/dataset_view_support.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

// Counts of a value in mm on the fixture's slides (400 per mm).
int32_t counts(double mm) {
  return static_cast<int32_t>(std::lround(mm * 400));
}

std::string row(std::initializer_list<int64_t> values) {
  std::string text;
  for (const int64_t value : values)
    text += (text.empty() ? "" : "|") + std::to_string(value);
  return text + "\n";
}

TEST(DatasetViewMouseTest, ALeftClickAddsAPointAtTheSnappedPlaceWithTheOtherMotorsPositions) {
  DatasetWindowFixture fx({.motors = 3, .programWindow = false});
  setSymmetricRange(fx, 3);
  fx.view().SnaptoGrid(true);
  fx.tree().clearSelection();
  fx.tree().setCurrentItem(nullptr);
  const QPoint pixel = pixelOf(fx, 3.3, -4.6);
  sendPointer(fx, QEvent::MouseButtonPress, pixel, Qt::LeftButton, Qt::LeftButton);
  sendPointer(fx, QEvent::MouseButtonRelease, pixel, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(fx.sql("SELECT p1, p2, p3 FROM Node WHERE datasetKey = 1 AND pathKey = 0 "
                   "ORDER BY nodeKey DESC LIMIT 1;"),
            row({counts(3), counts(-5), motorPositionOf(fx, 3)}));

  // In "Update Point" mode a click moves the selected point (Work).
  fx.click("2node");
  ASSERT_TRUE(fx.window().updatePointMode());
  const QPoint there = pixelOf(fx, -7.2, 8.1);
  sendPointer(fx, QEvent::MouseButtonPress, there, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 2;"), row({counts(-7), counts(8)}));
}

TEST(DatasetViewMouseTest, DraggingOverASelectedLinearPathAddsPoints) {
  DatasetWindowFixture fx({.motors = 3, .programWindow = false});
  setSymmetricRange(fx, 3);
  auto pointsOf = [&](int path) {
    return fx.sql("SELECT count(*) FROM Node WHERE pathKey = " + std::to_string(path) + ";");
  };
  // Press at (from, from), then moves by 1 mm along the diagonal with the left button held.
  auto drag = [&](double from) {
    sendPointer(fx, QEvent::MouseButtonPress, pixelOf(fx, from, from), Qt::LeftButton,
                Qt::LeftButton);
    for (const double x : {from + 1, from + 2, from + 3})
      sendPointer(fx, QEvent::MouseMove, pixelOf(fx, x, x), Qt::NoButton, Qt::LeftButton);
  };
  // Another selection (a point): the press moves it to (1, 1), the moves add nothing.
  fx.click("3node");
  const std::string before = fx.sql("SELECT count(*) FROM Node;");
  drag(1);
  EXPECT_FALSE(fx.view().isDrawingPath());
  sendPointer(fx, QEvent::MouseButtonRelease, pixelOf(fx, 4, 4), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node;"), before);

  fx.click("10path");
  ASSERT_EQ(pointsOf(10), "5\n");
  // (P1 now has its square at (1, 1), where a press does nothing.)
  drag(-4);
  EXPECT_TRUE(fx.view().isDrawingPath());
  // The press adds one point, the first move starts the drawing, the next two add one each.
  EXPECT_EQ(pointsOf(10), "8\n");
  EXPECT_EQ(fx.sql("SELECT p1, p2, p3, p4, p5, p6, p7, p8 FROM Node WHERE pathKey = 10 "
                   "ORDER BY orderNumber DESC LIMIT 1;"),
            row({counts(-1), counts(-1), motorPositionOf(fx, 3), 0, 0, 0, 0, 0}));
  sendPointer(fx, QEvent::MouseButtonRelease, pixelOf(fx, 4, 4), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(fx.view().isDrawingPath());
  EXPECT_FALSE(fx.view().pen().has_value()) << "the release redraws";
}

TEST(DatasetViewMouseTest, OverASquareTheCrosshairSitsOnThePoint) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2);
  tick(fx, "1node");
  fx.view().refreshGraphics();
  const QRect square = fx.view().surface().squareRect(1);
  ASSERT_GT(square.width(), 2);
  sendPointer(fx, QEvent::MouseMove, square.topLeft(), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(fx.view().crosshair(), QPointF(2.5, 5));
  EXPECT_EQ(fx.view().surface().tipText(), "X=2.50,Y=5.00");
  // A press on a square creates nothing.
  const std::string before = fx.sql("SELECT count(*) FROM Node;");
  sendPointer(fx, QEvent::MouseButtonPress, square.topLeft(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(fx.sql("SELECT count(*) FROM Node;"), before);
  // The pointer over the pane around the surface hides the crosshair.
  QMouseEvent aside(QEvent::MouseMove, QPointF(1, 1), fx.view().mapToGlobal(QPointF(1, 1)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&fx.view(), &aside);
  EXPECT_FALSE(fx.view().crosshair().has_value());
  // So does the pointer over the splitter's bar.
  sendPointer(fx, QEvent::MouseMove, square.topLeft(), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(fx.view().crosshair().has_value());
  QWidget* bar = fx.window().splitter().handle(1);
  QMouseEvent over(QEvent::MouseMove, QPointF(1, 1), bar->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &over);
  EXPECT_FALSE(fx.view().crosshair().has_value());
}

// The real main window (direct start) with its graphics menu and the dataset window from the
// registry.
class GraphicsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program::registerProgramClasses();
    main_ = &fixture_.startDirectly({.motors = 2, .types = {1, 1}});
    QWidget& loaded = shell::loadWindow(shell::kDatasetWindow);
    window_ = dynamic_cast<teach::DatasetsWindow*>(&loaded);
    ASSERT_NE(window_, nullptr);
    shell::windowAs<shell::DatasetWindow>(loaded).init(main_->application());
    shell::showWindow(shell::kDatasetWindow);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (window_) window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  teach::DatasetView& view() { return window_->view(); }
  shell::MainWindowControls& controls() { return main_->controls(); }
  QAction* entry(const char* name) {
    return controls().mnuInvisibleGraphics->findChild<QAction*>(name);
  }
  void sendPress(Qt::MouseButton button, Qt::MouseButtons buttons) {
    teach::DrawingSurface& surface = view().surface();
    const QPointF at(surface.width() / 3.0, surface.height() / 3.0);
    QMouseEvent event(QEvent::MouseButtonPress, at, surface.mapToGlobal(at), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&surface, &event);
  }
  void moveOver() {
    teach::DrawingSurface& surface = view().surface();
    const QPointF at(surface.width() / 2.0, surface.height() / 2.0);
    QMouseEvent event(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&surface, &event);
  }

  ShellFixture fixture_;
  shell::MainWindow* main_ = nullptr;
  QPointer<teach::DatasetsWindow> window_;
};

TEST_F(GraphicsMenuTest, ARightClickPopsUpTheSharedMenuUnlessTheLeftButtonIsDown) {
  QMenu* menu = controls().mnuInvisibleGraphics;
  sendPress(Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();

  const std::string before = fixture_.sql("SELECT count(*) FROM Node;");
  sendPress(Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_NE(fixture_.sql("SELECT count(*) FROM Node;"), before) << "a point instead";
}

TEST_F(GraphicsMenuTest, TheEntriesSnapSwitchClearAndOpenTheGridOptions) {
  // Snap to grid: stored, no redraw (the crosshair stays).
  moveOver();
  ASSERT_TRUE(view().crosshair().has_value());
  entry("mnuSnapToGrid")->setChecked(false);
  entry("mnuSnapToGrid")->trigger();
  EXPECT_TRUE(view().isSnapToGrid());
  EXPECT_EQ(fixture_.configValue("snapToGrid"), "true");
  EXPECT_TRUE(view().crosshair().has_value());

  // Switch X-Y Axes: stored and redrawn swapped.
  entry("mnuSwitchAxes")->setChecked(false);
  entry("mnuSwitchAxes")->trigger();
  EXPECT_EQ(fixture_.configValue("switchAxes"), "true");
  EXPECT_EQ(view().horizontalAxis(), 2);
  EXPECT_FALSE(view().crosshair().has_value()) << "redrawn";

  // Clear All: redrawn from the ticked items (the marker goes).
  window_->movePosition(1, 1);
  ASSERT_TRUE(view().surface().isMarkerVisible());
  entry("mnuGraphicsClearAll")->trigger();
  EXPECT_FALSE(view().surface().isMarkerVisible());

  // Grid...: the dialog, modal, owned by the dataset window.
  QString opened;
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = modal->objectName();
      modal->close();
    }
  });
  entry("mnuGraphicsGrid")->trigger();
  EXPECT_EQ(opened, "frmGridOptions");
  EXPECT_EQ(fixture_.configValue("gridlines"), "false") << "stored as it closed";

  // After the window has gone the entries act on nothing.
  window_->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  entry("mnuGraphicsClearAll")->trigger();
}

// ---- The grid options dialog.

struct GridDialog {
  explicit GridDialog(DatasetWindowFixture& fx) : dialog(fx.view(), &fx.window()) { dialog.show(); }
  template <class Widget>
  Widget& part(const char* name) {
    auto* found = dialog.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  teach::GridOptionsDialog dialog;
};

TEST(GridOptionsDialogTest, LoadingShowsTheStoredMultiplesAndTheirSpacings) {
  DatasetWindowFixture fx({.motors = 1,
                           .extraSql = "INSERT INTO Config (keyName, keyValue) VALUES "
                                       "('gridh', ''), ('gridv', '3');",
                           .programWindow = false});
  GridDialog grid(fx);
  EXPECT_EQ(grid.dialog.windowTitle(), "Grid Options");
  EXPECT_EQ(grid.part<QSpinBox>("udHorizontal").value(), 1);
  EXPECT_EQ(grid.part<QLineEdit>("txtHorizonatalGridSpacing").text(), "1");
  EXPECT_EQ(grid.part<QLineEdit>("txtVerticalGridSpacing").text(), "3");
  EXPECT_FALSE(grid.part<QLineEdit>("txtHorizonatalGridSpacing").isEnabled());
  EXPECT_FALSE(grid.part<QSpinBox>("udVertical").isEnabled()) << "one motor";
  EXPECT_FALSE(grid.part<QLabel>("lblVertical").isEnabled());
  EXPECT_FALSE(grid.part<QCheckBox>("chkShowGridlines").isChecked());
  keepScreenshot(grid.dialog, "grid-options");
}

TEST(GridOptionsDialogTest, StoredMultiplesThatAreNoWholeNumberOrOutOfRangeAreMended) {
  struct Row {
    const char* stored;
    int loaded;
    bool warned;
  };
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  for (const Row& r : {Row{"abc", 1, true}, Row{"2.5", 1, true}, Row{"0", 1, true},
                       Row{"123456", 99999, true}, Row{"42", 42, false}}) {
    fx.configuration().storeConfigValue("gridh", r.stored);
    const size_t before = fx.loggedCount("The grid setting gridh");
    GridDialog grid(fx);
    EXPECT_EQ(grid.part<QSpinBox>("udHorizontal").value(), r.loaded) << r.stored;
    EXPECT_EQ(fx.loggedCount("The grid setting gridh"), before + (r.warned ? 1 : 0)) << r.stored;
  }
}

TEST(GridOptionsDialogTest, TheSpacingTextStopsAtTheViewWidthWhileTheValueGoesOn) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2, 50);
  GridDialog grid(fx);
  auto& multiple = grid.part<QSpinBox>("udHorizontal");
  multiple.setValue(100);
  EXPECT_EQ(grid.part<QLineEdit>("txtHorizonatalGridSpacing").text(), "100");
  multiple.setValue(150);
  EXPECT_EQ(grid.part<QLineEdit>("txtHorizonatalGridSpacing").text(), "100");
  grid.dialog.close();
  EXPECT_EQ(fx.shell().configValue("gridh"), "150");
}

TEST(GridOptionsDialogTest, TogglingWhileOpenLeavesTheViewAndClosingStoresAndRedraws) {
  DatasetWindowFixture fx({.motors = 2,
                           .extraSql = "INSERT INTO Config (keyName, keyValue) VALUES "
                                       "('gridlines', 'false'), ('gridh', '2'), ('gridv', '4');",
                           .programWindow = false});
  setSymmetricRange(fx, 2);
  const QImage before = viewImage(fx).copy();
  {
    GridDialog grid(fx);
    auto& box = grid.part<QCheckBox>("chkShowGridlines");
    ASSERT_FALSE(box.isChecked());
    for (int click = 0; click < 3; ++click) {
      QTest::mouseClick(&box, Qt::LeftButton);
      EXPECT_EQ(viewImage(fx), before) << click;
    }
    ASSERT_TRUE(box.isChecked());
    grid.part<QSpinBox>("udVertical").setValue(5);
    grid.dialog.close();
  }
  EXPECT_EQ(fx.sql("SELECT keyName, keyValue FROM Config WHERE keyName IN "
                   "('gridlines', 'gridh', 'gridv') ORDER BY keyName;"),
            "gridh|2\ngridlines|true\ngridv|5\n");
  EXPECT_EQ(fx.view().gridStepH(), 2);
  EXPECT_EQ(fx.view().gridStepV(), 5);
  EXPECT_EQ(viewImage(fx).pixel(pixelOf(fx, 4, 1.1)) & 0xFFFFFF, kGrey & 0xFFFFFF);

  // A change of state at load is handled like a click: with "true" stored the box is checked
  // and the next click draws at once (then the view shows the stored settings again).
  GridDialog again(fx);
  EXPECT_TRUE(again.part<QCheckBox>("chkShowGridlines").isChecked());
}

}  // namespace
}  // namespace tavlo::testing
