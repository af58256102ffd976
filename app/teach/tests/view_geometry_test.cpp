// The dataset view's arithmetic on its own: ranges, fit, mapping, snapping and the tip.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "app/teach/tests/datasets_window_fixture.h"
#include "app/teach/view_geometry.h"

namespace tavlo::testing {
namespace {

using teach::AxisRange;

TEST(ViewGeometryTest, TheRangeFollowsTheHomingDirectionAndTheOffsetsThatApply) {
  struct Row {
    int16_t direction;
    double positiveOffset;
    double negativeOffset;
    AxisRange expected;
  };
  const Row rows[] = {
      {1, 5, 0, {-100, 0}},   // homing positively with a positive offset: home at the top
      {1, -5, 0, {-95, 5}},   // an offset at or below 0 moves the range up
      {1, 0, 0, {-100, 0}},   //
      {-1, 0, 5, {-5, 95}},   // homing negatively with a positive offset moves it down
      {-1, 0, -5, {0, 100}},  // an offset at or below 0 leaves it at 0..stroke
      {0, 7, 5, {-5, 95}},    // not homed: as homing negatively
  };
  for (const Row& row : rows) {
    const AxisRange range =
        teach::axisRange(row.direction, 100, row.positiveOffset, row.negativeOffset);
    EXPECT_EQ(range.min, row.expected.min) << row.direction << " " << row.positiveOffset;
    EXPECT_EQ(range.max, row.expected.max) << row.direction << " " << row.positiveOffset;
  }
  EXPECT_EQ(teach::kRangeWithoutVerticalMotor.min, -10);
  EXPECT_EQ(teach::kRangeWithoutVerticalMotor.max, 10);
}

TEST(ViewGeometryTest, TheSurfaceFillsTheLimitingSideAndIsCentred) {
  // A wide pane: the height limits, the surface is centred horizontally.
  EXPECT_EQ(teach::fitSurface(800, 400, 100, 100), QRectF(200, 0, 400, 400));
  // A tall pane: the width limits, the surface is centred vertically.
  EXPECT_EQ(teach::fitSurface(400, 800, 100, 50), QRectF(0, 300, 400, 200));
  // The margin comes off the height.
  EXPECT_EQ(teach::fitSurface(800, 400, 100, 100, 10), QRectF(200, 0, 400, 390));
}

TEST(ViewGeometryTest, TheMappingRunsYUpwardsBothWays) {
  const teach::ViewMapping m({-10, 90}, {-50, 50}, 200, 200);
  EXPECT_DOUBLE_EQ(m.unitsPerPixelX(), 0.5);
  EXPECT_DOUBLE_EQ(m.unitsPerPixelY(), 0.5);
  EXPECT_EQ(m.toPixel(-10, 50), QPoint(0, 0)) << "top-left is (xMin, yMax)";
  EXPECT_EQ(m.toPixel(40, 0), QPoint(100, 100));
  EXPECT_EQ(m.toPixel(40, -49.9), QPoint(100, 199));
  for (const QPointF pixel : {QPointF(0, 0), QPointF(12, 170), QPointF(199, 3)}) {
    const QPointF view = m.toView(pixel);
    EXPECT_EQ(m.toPixel(view.x(), view.y()), pixel.toPoint()) << pixel.x() << "," << pixel.y();
  }
  EXPECT_EQ(m.toView(QPointF(100, 100)), QPointF(40, 0));
}

TEST(ViewGeometryTest, SnappingRoundsHalvesUpwardsOnTheGridAndYToZeroWithOneMotor) {
  struct Row {
    double in;
    double step;
    double out;
  };
  // Without a grid the step is -1: whole units, halves downwards in value (floor(-x + 0.5)).
  const Row rows[] = {{2.4, -1, 2},
                      {2.5, -1, 2},
                      {2.6, -1, 3},
                      {14.9, 10, 10},
                      {15, 10, 20},
                      {-14.9, 10, -10},
                      {0.25, 0.1, 0.30000000000000004}};
  for (const Row& row : rows) {
    double x = row.in;
    double y = row.in;
    teach::snapPoint(x, y, row.step, row.step, 2);
    EXPECT_DOUBLE_EQ(x, row.out) << row.in << " step " << row.step;
    EXPECT_DOUBLE_EQ(y, row.out) << row.in << " step " << row.step;
  }
  double x = 2.6;
  double y = 7.3;
  teach::snapPoint(x, y, -1, -1, 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0) << "one motor";
}

TEST(ViewGeometryTest, TheTipFlipsAtTheRightAndTopEdges) {
  const QSizeF tip(10, 2);
  // xMax 100, yMax 50.
  EXPECT_EQ(teach::tipCorner(20, 20, tip, 100, 50), QPointF(20, 22)) << "right of and above";
  EXPECT_EQ(teach::tipCorner(95, 20, tip, 100, 50), QPointF(85, 22)) << "right edge";
  EXPECT_EQ(teach::tipCorner(20, 49, tip, 100, 50), QPointF(20, 49)) << "top edge";
  EXPECT_EQ(teach::tipCorner(95, 49, tip, 100, 50), QPointF(85, 49)) << "top-right corner";
  EXPECT_EQ(teach::tipCorner(90, 48, tip, 100, 50), QPointF(90, 50)) << "exactly fitting";
  // Compared in single precision: 0.1 + 0.2 passes 0.3 in double precision only.
  EXPECT_EQ(teach::tipCorner(0.2, 0, QSizeF(0.1, 1), 0.3, 50).x(), 0.2);
}

TEST(ViewGeometryTest, TheCaptionNamesTheAxesWithTwoDecimalsInTheUsersLocale) {
  struct Row {
    const char* locale;
    int horizontal;
    int vertical;
    int motors;
    const char* expected;
  };
  const Row rows[] = {
      {"en_US", 1, 2, 2, "X=1,234.50,Y=-3.00"},
      {"de_DE", 1, 2, 2, "X=1.234,50,Y=-3,00"},
      {"en_US", 2, 1, 3, "Y=1,234.50,X=-3.00"},
      {"en_US", 1, 2, 1, "X=1,234.50"},
  };
  for (const Row& row : rows) {
    ScopedQtLocale locale{QLocale(QString::fromLatin1(row.locale))};
    EXPECT_EQ(teach::tipCaption(1234.5, -3, row.horizontal, row.vertical, row.motors),
              QString::fromLatin1(row.expected));
  }
  EXPECT_EQ(teach::axisName(3), "Z");
  EXPECT_EQ(teach::axisName(4), "UNKNOWN");
  EXPECT_EQ(teach::axisName(0), "UNKNOWN");
}

}  // namespace
}  // namespace tavlo::testing
