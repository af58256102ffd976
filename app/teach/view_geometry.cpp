// The dataset view's arithmetic: ranges, fit, mapping, snapping and the tip.
#include "app/teach/view_geometry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tavlo::teach {

// Turns an axis's stroke and homing offsets into a range and converts between view units and
// pixels. The ranges set the proportions of the fitted surface and the corners of a ViewMapping,
// which takes pixels into view units, where snapping and the tip work, and view positions back to
// pixels. Only a ViewMapping keeps values between calls.
AxisRange axisRange(int16_t homeDirection, double stroke, double positiveHomingOffset,
                    double negativeHomingOffset) {
  if (homeDirection == 1) {
    if (positiveHomingOffset > 0) return {-stroke, 0};
    // A stroke of 200 with an offset of -5 gives -195 to 5.
    const double max = -positiveHomingOffset;
    return {max - stroke, max};
  }
  if (negativeHomingOffset <= 0) return {0, stroke};
  const double min = -negativeHomingOffset;
  return {min, stroke + min};
}

QRectF fitSurface(double paneWidth, double paneHeight, double xRange, double yRange,
                  double margin) {
  const double ky = paneHeight / yRange;
  const double kx = paneWidth / xRange;
  double w = 0;
  double h = 0;
  // The smaller scale limits the fit: a 400 by 300 pane with ranges 200 and 20 has kx 2 and ky 15,
  // so without a margin w is 400, h 40 and the top 130.
  if (kx < ky) {
    w = paneWidth;
    h = paneWidth / xRange * yRange - margin;
  } else {
    h = paneHeight - margin;
    w = paneHeight / yRange * xRange;
  }
  return {(paneWidth - w) / 2, (paneHeight - h - margin) / 2, w, h};
}

ViewMapping::ViewMapping(AxisRange horizontal, AxisRange vertical, int width, int height)
    : xMin_(horizontal.min),
      xMax_(horizontal.max),
      yMin_(vertical.min),
      yMax_(vertical.max),
      width_(width),
      height_(height) {
  // An empty surface keeps the default of 1, so toPixel() does not divide by zero for it.
  if (width > 0) unitsPerPixelX_ = std::abs(xMax_ - xMin_) / width;
  if (height > 0) unitsPerPixelY_ = std::abs(yMax_ - yMin_) / height;
}

QPoint ViewMapping::toPixel(double x, double y) const {
  // Far-off positions are held well inside int so that lines to them still clip correctly.
  constexpr double kLimit = 1 << 24;
  const double px = std::clamp((x - xMin_) / unitsPerPixelX_, -kLimit, kLimit);
  const double py = std::clamp((yMax_ - y) / unitsPerPixelY_, -kLimit, kLimit);
  // floor() puts -0.5 into pixel -1, where a plain cast would give 0.
  return {static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))};
}

QPointF ViewMapping::toView(const QPointF& pixel) const {
  return {xMin_ + pixel.x() * unitsPerPixelX_, yMax_ - pixel.y() * unitsPerPixelY_};
}

void snapPoint(double& x, double& y, double stepH, double stepV, int32_t motorCount) {
  // A step of 5 takes 12.5 to 15 and -12.5 to -10. With -1 the sign cancels out, so 2.6 becomes 3.
  // A step must not be 0.
  x = std::floor(x / stepH + 0.5) * stepH;
  y = motorCount >= 2 ? std::floor(y / stepV + 0.5) * stepV : 0.0;
}

QPointF tipCorner(double x, double y, const QSizeF& tipSize, double xMax, double yMax) {
  // The tip's size is in view units here: with xMax 100 and a width of 20, a pointer at 85 puts
  // the left edge at 65.
  const double left =
      static_cast<float>(xMax) < static_cast<float>(x + tipSize.width()) ? x - tipSize.width() : x;
  const double top = static_cast<float>(yMax) < static_cast<float>(y + tipSize.height())
                         ? y
                         : y + tipSize.height();
  return {left, top};
}

QString axisName(int index) {
  switch (index) {
    case 1:
      return QStringLiteral("X");
    case 2:
      return QStringLiteral("Y");
    case 3:
      return QStringLiteral("Z");
    default:
      return QStringLiteral("UNKNOWN");
  }
}

QString tipCaption(double x, double y, int horizontalAxis, int verticalAxis, int32_t motorCount) {
  const QLocale locale;
  QString caption = axisName(horizontalAxis) + '=' + locale.toString(x, 'f', 2);
  if (motorCount >= 2) caption += ',' + axisName(verticalAxis) + '=' + locale.toString(y, 'f', 2);
  return caption;
}

}  // namespace tavlo::teach
