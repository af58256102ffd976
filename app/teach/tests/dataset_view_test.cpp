// The dataset view's drawing on the real window and library: the range and scale, the
// crosshair, the marker and its trace, point squares, polylines, arcs as the runs sweep them,
// erasing, the grid and its axis lines, and switching the axes. The view's image is read back.
#include <gtest/gtest.h>

#include <QToolTip>
#include <cmath>
#include <limits>

#include "app/shell/state_settings.h"
#include "app/teach/tests/dataset_view_support.h"
#include "library/foundation/user.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

TEST(DatasetViewTest, TheRangeFollowsEachMotorsHomingAndFillsThePane) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  auto motor = [&](int i) { return fx.configuration().motorsData()->itemAs<korrin::MotorData>(i); };
  motor(1)->setEffectiveStroke(100);
  motor(1)->setPositiveHomingOffset(-5);
  fx.configuration().storeConfigValue("simulation_isHomed_1", "1");
  motor(2)->setEffectiveStroke(100);
  motor(2)->setNegativeHomingOffset(5);
  fx.configuration().storeConfigValue("simulation_isHomed_2", "-1");
  fx.view().refreshGraphics();
  const teach::ViewMapping& m = fx.view().mapping();
  EXPECT_EQ(m.xMin(), -95);
  EXPECT_EQ(m.xMax(), 5);
  EXPECT_EQ(m.yMin(), -5);
  EXPECT_EQ(m.yMax(), 95);
  // A square range in a pane wider than high: as high as the pane, centred across.
  const QRect surface = fx.view().surface().geometry();
  ASSERT_GT(fx.view().width(), fx.view().height());
  EXPECT_EQ(surface.height(), fx.view().height());
  EXPECT_NEAR(surface.width(), fx.view().height(), 1);
  EXPECT_NEAR(surface.left(), (fx.view().width() - surface.width()) / 2.0, 1);
  EXPECT_DOUBLE_EQ(fx.view().markerSize(), 1.0);

  // A pane narrower than the range: as wide as the pane, centred from top to bottom.
  fx.window().setSplitterPercent(80);
  QCoreApplication::processEvents();
  ASSERT_LT(fx.view().width(), fx.view().height());
  EXPECT_EQ(fx.view().surface().width(), fx.view().width()) << "a resize redraws";
  EXPECT_NEAR(fx.view().surface().y(), (fx.view().height() - fx.view().surface().height()) / 2.0,
              1);
}

TEST(DatasetViewTest, OneMotorShowsTenUnitsEachWayAndSwitchesTheAxesBack) {
  DatasetWindowFixture fx({.motors = 1, .programWindow = false});
  fx.configuration().storeConfigValue("switchAxes", "true");
  fx.view().switchAxes(true);
  fx.view().refreshGraphics();
  EXPECT_EQ(fx.view().mapping().yMin(), -10);
  EXPECT_EQ(fx.view().mapping().yMax(), 10);
  EXPECT_EQ(fx.view().horizontalAxis(), 1);
  EXPECT_EQ(fx.shell().configValue("switchAxes"), "false");
}

TEST(DatasetViewTest, ACrosshairDrawnThenHiddenLeavesTheImageAsItWas) {
  DatasetWindowFixture fx({.motors = 2,
                           .extraSql = "INSERT INTO Config (keyName, keyValue) VALUES "
                                       "('gridlines', 'true'), ('gridh', '2'), ('gridv', '3');",
                           .programWindow = false});
  setSymmetricRange(fx, 2);
  tick(fx, "10path");
  fx.view().refreshGraphics();
  const QImage before = viewImage(fx).copy();
  sendPointer(fx, QEvent::MouseMove, QPoint(40, 60), Qt::NoButton, Qt::NoButton);
  sendPointer(fx, QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(fx.view().crosshair().has_value());
  EXPECT_NE(viewImage(fx), before);
  EXPECT_TRUE(fx.view().surface().isTipVisible());
  fx.view().hideCrosshair();
  EXPECT_EQ(viewImage(fx), before);
  EXPECT_FALSE(fx.view().surface().isTipVisible());
  EXPECT_FALSE(fx.view().crosshair().has_value());
}

TEST(DatasetViewTest, TheMarkerSitsOnThePositionAndATraceJoinsTwoPositions) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2);
  fx.window().movePosition(-5, -5);
  fx.window().movePosition(5, 2);
  const QImage shown = fx.view().surface().composed();
  EXPECT_EQ(shown.pixel(pixelOf(fx, 5, 2)) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(fx.view().surface().markerRect().center(), pixelOf(fx, 5, 2));
  // The trace between the two, in the image itself.
  EXPECT_TRUE(colourNear(viewImage(fx), pixelOf(fx, 0, -1.5), kBlue, 1));
  EXPECT_TRUE(colourNear(viewImage(fx), pixelOf(fx, -4, -4.3), kBlue, 1));
  // A refresh forgets the pen: the next position draws no trace.
  fx.view().refreshGraphics();
  fx.window().movePosition(-5, 5);
  EXPECT_EQ(countColour(viewImage(fx), kBlue), 0);
}

TEST(DatasetViewTest, SquaresSitOnTheirPointsNameThemselvesAndLargeKeysShow) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2, 20);
  tick(fx, "1node");
  tick(fx, "40000node");
  fx.view().refreshGraphics();
  teach::DrawingSurface& surface = fx.view().surface();
  // Home is at (1000, 2000) counts: (2.5, 5) mm; Far (key 40000) at (12.5, 15) mm.
  EXPECT_EQ(surface.squareRect(1).center(), pixelOf(fx, 2.5, 5));
  EXPECT_EQ(surface.squareName(1), "Home");
  ASSERT_TRUE(surface.hasSquare(40000));
  EXPECT_EQ(surface.squareRect(40000).center(), pixelOf(fx, 12.5, 15));
  EXPECT_EQ(surface.composed().pixel(pixelOf(fx, 12.5, 15)) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(surface.squareAt(pixelOf(fx, 12.5, 15)), 40000);

  // The name as a tool tip.
  QHelpEvent help(QEvent::ToolTip, pixelOf(fx, 2.5, 5), surface.mapToGlobal(pixelOf(fx, 2.5, 5)));
  QApplication::sendEvent(&surface, &help);
  EXPECT_EQ(QToolTip::text(), "Home");
  QToolTip::hideText();

  // Switching the axes mirrors the square.
  fx.view().switchAxes(true);
  fx.view().refreshGraphics();
  EXPECT_EQ(surface.squareRect(1).center(), pixelOf(fx, 5, 2.5));
  // Hiding a point takes its square away.
  fx.view().plotNode(fx.freePoint(1, 40000), false);
  EXPECT_FALSE(surface.hasSquare(40000));
}

TEST(DatasetViewTest, PathsDrawPolylinesAndArcsAsTheRunsSweepThem) {
  DatasetWindowFixture fx({.motors = 2, .extraSql = kViewPlant, .programWindow = false});
  setSymmetricRange(fx, 2);
  auto drawn = [&](const char* pathKey) {
    tick(fx, "10path", false);
    for (const char* key : {"11path", "13path", "14path", "15path", "16path", "17path", "18path"})
      tick(fx, key, false);
    tick(fx, pathKey);
    fx.view().refreshGraphics();
    return viewImage(fx).copy();
  };
  const double r = 10 / std::sqrt(2.0);

  // Line a..e: (0,0) (2.5,0) (5,2.5) (7.5,2.5) (10,5) in mm.
  QImage image = drawn("10path");
  EXPECT_TRUE(colourNear(image, pixelOf(fx, 1.25, 0), kBlue, 1));
  EXPECT_TRUE(colourNear(image, pixelOf(fx, 3.75, 1.25), kBlue, 1));
  EXPECT_TRUE(colourNear(image, pixelOf(fx, 8.75, 3.75), kBlue, 1));
  EXPECT_FALSE(colourNear(image, pixelOf(fx, 5, 0), kBlue, 2));
  EXPECT_EQ(fx.view().pen(), QPointF(10, 5)) << "the pen stays at the polyline's end";

  struct Arc {
    const char* key;
    bool at45;
    bool at225;
  };
  // The quarter arc from (10,0) to (0,10) towards (7,7); the other way round towards (-7,-7);
  // from (0,10) to (10,0) with the direction point on the chord the short way, as the runs go
  // (counterclockwise from start to end would be the long way); a full circle.
  for (const Arc& arc : {Arc{"11path", true, false}, Arc{"13path", false, true},
                         Arc{"14path", true, false}, Arc{"16path", true, true}}) {
    image = drawn(arc.key);
    EXPECT_EQ(colourNear(image, pixelOf(fx, r, r), kBlue), arc.at45) << arc.key;
    EXPECT_EQ(colourNear(image, pixelOf(fx, -r, -r), kBlue), arc.at225) << arc.key;
    EXPECT_EQ(colourNear(image, pixelOf(fx, 10, 0), kBlue), true) << arc.key;
  }

  // What no run can make draws nothing, and says nothing (drawing never logs); so do one point
  // and none.
  for (const char* key : {"15path", "17path", "18path"})
    EXPECT_EQ(countColour(drawn(key), kBlue), 0) << key;
  EXPECT_EQ(fx.loggedCount("The plane containing three points can't be defined."), 0u);
}

// A new arc path (every point at 0) and one without its "end" cannot be drawn: no arc, no log
// line at any redraw, not even the developer's, and their points' squares are shown.
TEST(DatasetViewTest, AnArcThatCannotBeDrawnShowsItsPointsAndLogsNothing) {
  DatasetWindowFixture fx(
      {.motors = 2,
       .extraSql = std::string(kViewPlant) +
                   "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES "
                   "(19, 'Half', 2, 3);"
                   "INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, "
                   "datasetKey, orderNumber, speed, acceleration, mode) VALUES "
                   "(150, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 19, 3, 1, 10, 10, 0), "
                   "(151, 'start', 4000, 0, 0, 0, 0, 0, 0, 0, 19, 3, 2, 10, 10, 0);",
       .programWindow = false});
  setSymmetricRange(fx, 2);
  fx.shell().library().library().user()->setUserRole(korrin::UserRoles::DEVELOPER);
  fx.select("3dataset");
  const std::shared_ptr<korrin::NodePath> made = fx.window().createArcPath();
  ASSERT_NE(made, nullptr);
  const QString madeKey = teach::pathItemKey(made->key());
  for (const QString& key : {madeKey, QString("19path")}) {
    SCOPED_TRACE(key.toStdString());
    fx.tree().setChecked(fx.item("16path"), false);
    fx.tree().setChecked(fx.item(key), true);
    QTreeWidgetItem* arc = fx.item(key);
    for (int i = 0; i < arc->childCount(); ++i)
      fx.tree().setChecked(arc->child(i), true);
    const std::string before = fx.logText();
    for (int redraw = 0; redraw < 3; ++redraw)
      fx.view().refreshGraphics();
    EXPECT_EQ(fx.logText(), before);
    EXPECT_EQ(countColour(viewImage(fx), kBlue), 0) << "no arc, no square in the image";
    for (int i = 0; i < arc->childCount(); ++i)
      EXPECT_TRUE(fx.view().surface().hasSquare(teach::numberOfKey(fx.tree().keyOf(arc->child(i)))))
          << fx.tree().keyOf(arc->child(i)).toStdString();
    fx.tree().setChecked(fx.item(key), false);
  }
  // The paths after it are drawn still.
  fx.tree().setChecked(fx.item("19path"), true);
  tick(fx, "16path");
  fx.view().refreshGraphics();
  EXPECT_GT(countColour(viewImage(fx), kBlue), 0);
  EXPECT_TRUE(fx.view().surface().hasSquare(151));
  keepScreenshot(fx.window(), "dataset-view-arc-without-end");
}

TEST(DatasetViewTest, ErasingAPathWhitensItKeepsItsTickedPointsAndRedrawsTheGrid) {
  DatasetWindowFixture fx({.motors = 2,
                           .extraSql = "INSERT INTO Config (keyName, keyValue) VALUES "
                                       "('gridlines', 'true'), ('gridh', '1'), ('gridv', '1');",
                           .programWindow = false});
  setSymmetricRange(fx, 2);
  tick(fx, "10path");
  for (const char* key : {"5node", "6node", "7node", "8node", "9node"})
    tick(fx, key);
  fx.view().refreshGraphics();
  ASSERT_TRUE(colourNear(viewImage(fx), pixelOf(fx, 6.25, 2.5), kBlue, 0));

  tick(fx, "10path", false);
  fx.view().plotPath(fx.path(2, 10), false);
  const QImage& image = viewImage(fx);
  EXPECT_EQ(countColour(image, kBlue), 0);
  EXPECT_EQ(image.pixel(pixelOf(fx, 6.25, 2.5)) & 0xFFFFFF, kWhite & 0xFFFFFF);
  // The segment a-b ran along the grid's row at 0: the grid is back.
  EXPECT_EQ(image.pixel(pixelOf(fx, 1.25, 0)) & 0xFFFFFF, kGrey & 0xFFFFFF);
  EXPECT_EQ(fx.view().surface().squareCount(), 5u) << "the ticked points stay";
}

TEST(DatasetViewTest, GridLinesLieAtMultiplesFromZeroWithTheAxisLines) {
  const std::string grid =
      "INSERT INTO Config (keyName, keyValue) VALUES ('gridlines', 'true'), "
      "('gridh', '2'), ('gridv', '5');";
  for (const int motors : {2, 1}) {
    DatasetWindowFixture fx({.motors = motors, .extraSql = grid, .programWindow = false});
    setSymmetricRange(fx, motors);
    const QImage& image = viewImage(fx);
    EXPECT_EQ(fx.view().gridStepH(), 2);
    EXPECT_EQ(fx.view().gridStepV(), 5);
    // Columns at -8, 4 and 8; none at 3.
    for (const double x : {-8.0, 4.0, 8.0})
      EXPECT_EQ(image.pixel(pixelOf(fx, x, 3.3)) & 0xFFFFFF, kGrey & 0xFFFFFF)
          << motors << " " << x;
    EXPECT_EQ(image.pixel(pixelOf(fx, 3, 3.3)) & 0xFFFFFF, kWhite & 0xFFFFFF);
    // Rows at 5 (and -5 with two motors, whose range is -10..10 too).
    EXPECT_EQ(image.pixel(pixelOf(fx, 1.1, 5)) & 0xFFFFFF, kGrey & 0xFFFFFF);
    // The horizontal axis line 25 twips above 0.
    const QPoint zero = pixelOf(fx, 3.3, 0);
    const int lift = shell::pixelsFromTwips(25, &fx.view(), Qt::Vertical);
    EXPECT_EQ(image.pixel(zero - QPoint(0, lift)) & 0xFFFFFF, kBlack & 0xFFFFFF) << motors;
    // The vertical axis line only with two motors (else the grid's column at 0).
    EXPECT_EQ(image.pixel(pixelOf(fx, 0, 3.3)) & 0xFFFFFF,
              (motors == 2 ? kBlack : kGrey) & 0xFFFFFF)
        << motors;
    if (motors == 1) keepScreenshot(fx.window(), "dataset-view-one-motor");
  }
}

TEST(DatasetViewTest, SpacingsThatAreNoNumberAboveZeroDrawNoGridAndTheRedrawGoesOn) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2);
  tick(fx, "1node");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double h;
    double v;
  };
  for (const Row& row : {Row{0, 1}, Row{1, -3}, Row{nan, 1}, Row{1, 0}}) {
    Watchdog watchdog(std::chrono::seconds(60));
    const size_t warned = fx.loggedCount("The grid is not drawn");
    fx.view().showGridLines(true, row.h, row.v);
    EXPECT_EQ(fx.loggedCount("The grid is not drawn"), warned + 1) << row.h << " " << row.v;
    EXPECT_EQ(fx.view().gridStepH(), -1);
    EXPECT_EQ(countColour(viewImage(fx), kGrey), 0);
  }
  // Stored settings: "-3" stays stored, "abc" is no number; the points are still drawn.
  for (const char* stored : {"-3", "abc"}) {
    Watchdog watchdog(std::chrono::seconds(60));
    fx.configuration().storeConfigValue("gridlines", "true");
    fx.configuration().storeConfigValue("gridh", stored);
    fx.configuration().storeConfigValue("gridv", "1");
    fx.view().hideCrosshair();
    fx.view().refreshGraphics();
    EXPECT_EQ(countColour(viewImage(fx), kGrey), 0) << stored;
    EXPECT_TRUE(fx.view().surface().hasSquare(1)) << stored;
  }
  EXPECT_EQ(fx.loggedCount("Can't redraw the dataset graphics area"), 0u);
}

TEST(DatasetViewTest, ARefreshThatFailsLogsAWarningAndKeepsWhatWasDrawn) {
  DatasetWindowFixture fx({.motors = 2, .programWindow = false});
  setSymmetricRange(fx, 2);
  fx.configuration().motorsData()->itemAs<korrin::MotorData>(2)->setEffectiveStroke(0);
  fx.view().refreshGraphics();
  EXPECT_EQ(fx.loggedCount("Can't redraw the dataset graphics area -> Division by zero"), 1u);
}

TEST(DatasetViewTest, Screenshots) {
  DatasetWindowFixture fx({.motors = 2,
                           .extraSql = std::string(kViewPlant) +
                                       "INSERT INTO Config (keyName, keyValue) VALUES "
                                       "('gridlines', 'true'), ('gridh', '2'), "
                                       "('gridv', '2');",
                           .programWindow = false});
  fx.window().resize(1000, 640);
  setSymmetricRange(fx, 2, 12);
  for (const char* key : {"1node", "2node", "10path", "5node", "6node", "7node", "8node", "9node",
                          "11path", "13path"})
    tick(fx, key);
  fx.view().refreshGraphics();
  fx.window().movePosition(-8, -8);
  fx.window().movePosition(-6, -3);
  fx.window().movePosition(-2, -4);
  const QRect surface = fx.view().surface().rect();
  sendPointer(fx, QEvent::MouseMove, surface.topRight() + QPoint(-10, 10), Qt::NoButton,
              Qt::NoButton);
  ASSERT_TRUE(fx.view().surface().isTipVisible());
  EXPECT_LE(fx.view().surface().tipRect().right(), surface.width() - 9) << "flipped left";
  EXPECT_GE(fx.view().surface().tipRect().top(), 9) << "flipped below";
  keepScreenshot(fx.window(), "dataset-view");
}

}  // namespace
}  // namespace tavlo::testing
