// The arithmetic of the dataset view, kept apart from the widgets so that it can be checked on
// its own: the working range of one axis, the fit of the drawing surface into its pane, the
// mapping between view units (the display unit, y upwards) and the surface's pixels, snapping
// to the grid, and the place and text of the coordinate tip.
#pragma once

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <cstdint>

namespace tavlo::teach {

struct AxisRange {
  double min = 0;
  double max = 0;
};

// The working range of one axis in the display unit: stroke and homing offsets already
// converted from mm. Homing towards positive positions (homeDirection 1) puts the home at the
// top of the range, towards negative positions at its bottom; an offset moves the range only
// when it has the sign that homing applies (at or below 0 homing positively, above 0 homing
// negatively).
AxisRange axisRange(int16_t homeDirection, double stroke, double positiveHomingOffset,
                    double negativeHomingOffset);
// The vertical range while fewer than two motors give one.
inline constexpr AxisRange kRangeWithoutVerticalMotor{-10, 10};

// The drawing surface fitted into a pane of paneWidth x paneHeight pixels: the ranges' aspect
// kept, the limiting side filled (less the margin in height) and the surface centred.
QRectF fitSurface(double paneWidth, double paneHeight, double xRange, double yRange,
                  double margin = 0);

// The user coordinate system of the drawing surface: its top-left corner is (xMin, yMax) and
// its bottom-right corner (xMax, yMin), over width x height pixels.
class ViewMapping {
 public:
  ViewMapping() = default;
  ViewMapping(AxisRange horizontal, AxisRange vertical, int width, int height);

  double xMin() const { return xMin_; }
  double xMax() const { return xMax_; }
  double yMin() const { return yMin_; }
  double yMax() const { return yMax_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // View units per pixel, both positive.
  double unitsPerPixelX() const { return unitsPerPixelX_; }
  double unitsPerPixelY() const { return unitsPerPixelY_; }
  bool isValid() const { return width_ > 0 && height_ > 0; }

  // The pixel a view position falls in (may lie outside the surface).
  QPoint toPixel(double x, double y) const;
  // The view position of a place on the surface, in pixels from its top-left corner.
  QPointF toView(const QPointF& pixel) const;
  // A length along x or y in view units as pixels.
  double pixelsX(double units) const { return units / unitsPerPixelX_; }
  double pixelsY(double units) const { return units / unitsPerPixelY_; }

 private:
  double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
  int width_ = 0, height_ = 0;
  double unitsPerPixelX_ = 1, unitsPerPixelY_ = 1;
};

// Rounds x and y to the nearest multiple of their steps (halves upwards). A step of -1, while no
// grid is drawn, rounds to whole units. With fewer than two motors y becomes 0.
void snapPoint(double& x, double& y, double stepH, double stepV, int32_t motorCount);

// The top-left corner of the coordinate tip for the pointer at (x, y): right of and above the
// pointer, to its left when it would leave the view at the right and below it when it would
// leave at the top (compared in single precision, as the surface keeps positions).
QPointF tipCorner(double x, double y, const QSizeF& tipSize, double xMax, double yMax);

// "X", "Y", "Z" for motors 1 to 3, "UNKNOWN" for any other.
QString axisName(int index);
// "X=1,234.50,Y=-3.00" in the user's locale; with fewer than two motors only the first part.
QString tipCaption(double x, double y, int horizontalAxis, int verticalAxis, int32_t motorCount);

}  // namespace tavlo::teach
