// The dataset view's grid: lines at whole multiples of the spacings counted from 0 on each
// axis, the axis lines and their letters, drawn from the stored grid settings at every refresh.
#include <cmath>
#include <string>

#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/teach/dataset_view.h"
#include "app/teach/drawing_surface.h"
#include "app/teach/teach_services.h"
#include "library/foundation/log.h"
#include "library/settings/configuration.h"
#include "platform/value_rules.h"

namespace tavlo::teach {

namespace {
const QColor kGridColor(192, 192, 192);
const QColor kAxisColor(0, 0, 0);
// The horizontal axis line lies this many twips per pen width above 0.
constexpr double kAxisLineLift = 25;
constexpr int kPenWidth = 1;

bool isUsableSpacing(double spacing) {
  return std::isfinite(spacing) && spacing > 0;
}

// A stored multiple of the grid step as a number; NaN when it is none.
double storedMultiple(korrin::Configuration& config, const char* key) {
  double value = 0;
  if (!tavlo::parseNumber(config.getConfigValue(key, ""), value)) return std::nan("");
  return value;
}
}  // namespace

void DatasetView::drawGridFromSettings() {
  korrin::Configuration& config = configuration();
  const std::string lines = config.getConfigValue("gridlines", "");
  if (lines != "true" && lines != "false") return;
  const double step = config.gridIncrement();
  showGridLines(lines == "true", storedMultiple(config, "gridh") * step,
                storedMultiple(config, "gridv") * step);
}

void DatasetView::showGridLines(bool show, double horizontalSpacing, double verticalSpacing) {
  DrawingSurface::ModeScope copy(*surface_, DrawingSurface::DrawMode::Copy);
  QColor color = kGridColor;
  double h = horizontalSpacing;
  double v = verticalSpacing;
  if (show) {
    // A spacing of 0 or less would never end the lines; such a grid is not drawn.
    if (!isUsableSpacing(h) || !isUsableSpacing(v)) {
      shell::windowLog(korrin::LogLevel::WARNING,
                       "The grid is not drawn: its spacings " + tavlo::doubleToText(h) + " and " +
                           tavlo::doubleToText(v) + " must be numbers above 0.");
      return;
    }
    gridStepH_ = h;
    gridStepV_ = v;
  } else {
    if (gridStepH_ == -1 || gridStepV_ == -1) return;
    h = gridStepH_;
    v = gridStepV_;
    color = surface_->background();
  }
  const ViewMapping& m = mapping();
  {
    DrawingSurface::Pen pen(*surface_, color);
    // Each line at k times the spacing: adding the spacing up would drift.
    for (double k = 0, x = 0; x > m.xMin(); x = -(++k) * h)
      pen.line(x, m.yMin(), x, m.yMax());
    for (double k = 0, x = 0; x < m.xMax(); x = (++k) * h)
      pen.line(x, m.yMin(), x, m.yMax());
    for (double k = 0, y = 0; y > m.yMin(); y = -(++k) * v)
      pen.line(m.xMin(), y, m.xMax(), y);
    for (double k = 0, y = 0; y < m.yMax(); y = (++k) * v)
      pen.line(m.xMin(), y, m.xMax(), y);
    if (cross_) {
      pen.setColor(surface_->foreground());
      pen.line(m.xMin(), cross_->y(), m.xMax(), cross_->y());
      pen.line(cross_->x(), m.yMin(), cross_->x(), m.yMax());
    }
    pen.setColor(kAxisColor);
    const double lift =
        shell::pixelsFromTwips(kAxisLineLift * kPenWidth, this, Qt::Vertical) * m.unitsPerPixelY();
    pen.line(m.xMin(), lift, m.xMax(), lift);
    const QString horizontalName = axisName(horizontalAxis_);
    const QSizeF letter = surface_->textSize(horizontalName);
    pen.text(m.xMax() - 2 * letter.width(), letter.height(), horizontalName);
    if (motorCount() >= 2) {
      pen.line(0, m.yMin(), 0, m.yMax());
      pen.text(kPenWidth, m.yMax(), axisName(verticalAxis_));
    }
  }
}

}  // namespace tavlo::teach
