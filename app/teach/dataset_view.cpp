// The dataset window's view pane: scale and refresh, axis mapping, snapping, the crosshair and
// its tip, the position marker and trace, and the pointer's editing (points by clicks, a linear
// path by dragging, the graphics menu).
#include "app/teach/dataset_view.h"

#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "app/shell/main_window_operations.h"
#include "app/shell/shell_state.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/datasets_window.h"
#include "app/teach/drawing_surface.h"
#include "app/teach/teach_services.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace tavlo::teach {

namespace {
// Scales the motors' ranges onto a drawing surface, plots the checked items there and converts
// pointer positions back to motor counts for new points. A refresh reads the slides first, because
// the ranges, the point positions and the later conversions from the pointer depend on them. The
// surface hands its pointer events to this code, which snaps them and passes new points to the
// window. The crosshair is erased by inverting it a second time, so its stored place must match
// what was last drawn.
const QColor kTraceColor(0, 0, 255);

int32_t motorPosition(int32_t motor) {
  return linearSlides().motors()->itemAs<korrin::IMotor>(motor)->position();
}
}  // namespace

DatasetView::DatasetView(DatasetsWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
  setObjectName("pctInnerSimulation");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  setMinimumSize(40, 40);
  // Qt otherwise reports moves only while a button is held, and the crosshair would stay when the
  // pointer leaves the surface for the pane.
  setMouseTracking(true);
  surface_ = new DrawingSurface(this);
  // Shown once a refresh has given it a place and a scale.
  surface_->hide();
  surface_->setHandlers({
      .moved = [this](QMouseEvent& event, QPointF at,
                      std::optional<int32_t> square) { pointerMoved(event, at, square); },
      .pressed = [this](QMouseEvent& event, QPointF at,
                        std::optional<int32_t> square) { pointerPressed(event, at, square); },
      .released = [this](QMouseEvent&) { pointerReleased(); },
  });
}

DatasetView::~DatasetView() = default;

const ViewMapping& DatasetView::mapping() const {
  return surface_->mapping();
}

void DatasetView::prepareLoad() {
  isDrawingPath_ = false;
  surface_->setDrawMode(DrawingSurface::DrawMode::Copy);
}

// ---- Axes and snapping.

void DatasetView::switchAxes(bool flag) {
  isAxesSwitched_ = flag;
  configuration().storeConfigValue("switchAxes", flag ? "true" : "false");
  // The slides and the scale still belong to the former axes until the next refresh, so a caller
  // must refresh before positions are used again.
  horizontalAxis_ = flag ? 2 : 1;
  verticalAxis_ = flag ? 1 : 2;
}

void DatasetView::SnaptoGrid(bool flag) {
  isSnapToGrid_ = flag;
  configuration().storeConfigValue("snapToGrid", flag ? "true" : "false");
}

// ---- Refresh.

void DatasetView::refreshGraphics() {
  // A window on its way out is not drawn: the motors and settings it shows may be gone already.
  if (window_.isClosing()) return;
  // Resizing and releasing the mouse button call this straight from Qt's event handling, which
  // exceptions must not leave.
  try {
    redraw();
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't redraw the dataset graphics area -> " + tavlo::descriptionOf(e));
  }
}

void DatasetView::readAxisSlides() {
  korrin::Configuration& config = configuration();
  // Cleared first, so that a vertical slide read earlier does not survive when this read finds
  // none.
  slides_ = {};
  slides_.unit = config.unit();
  const auto horizontal = config.slideOfMotor(horizontalAxis_);
  slides_.pitchH = horizontal->pitch();
  slides_.typeH = horizontal->motorType();
  // Without a second motor the vertical axis may have no slide: its values then show as 0.
  try {
    const auto vertical = config.slideOfMotor(verticalAxis_);
    slides_.pitchV = vertical->pitch();
    slides_.typeV = vertical->motorType();
    // Set after the other reads, so it is true only when pitch and type are both known.
    slides_.vertical = true;
  } catch (const std::exception&) {
    // With one motor a missing slide is expected; with two or more it is an error and ends the
    // refresh.
    if (motorCount() >= 2) throw;
  }
  // Many counts at once, so that the library's rounding to five decimals does not show.
  constexpr double kCounts = 1e7;
  korrin::Measurement& units = measurement();
  // With 0.00012345 units per count, a single count would round to 0.00012, while 1e7 counts give
  // 1234.5, which divides back to 0.00012345.
  slides_.perCountH =
      units.getPosition(korrin::Units::dvu, slides_.unit, kCounts, slides_.pitchH, slides_.typeH) /
      kCounts;
  if (slides_.vertical)
    slides_.perCountV = units.getPosition(korrin::Units::dvu, slides_.unit, kCounts, slides_.pitchV,
                                          slides_.typeV) /
                        kCounts;
}

AxisRange DatasetView::rangeOfMotor(int32_t motor) const {
  korrin::Configuration& config = configuration();
  const auto slide = config.slideOfMotor(motor);
  const auto record = config.motorsData()->itemAs<korrin::MotorData>(motor);
  const int16_t direction = linearSlides().motors()->itemAs<korrin::IMotor>(motor)->homeDirection();
  korrin::Measurement& units = measurement();
  // Uses this motor's own pitch and type but the unit in slides_, so readAxisSlides must have run
  // before.
  auto toDisplay = [&](double mm) {
    return units.getPosition(korrin::Units::mm, slides_.unit, mm, slide->pitch(),
                             slide->motorType());
  };
  return axisRange(direction, toDisplay(record->effectiveStroke()),
                   toDisplay(record->positiveHomingOffset()),
                   toDisplay(record->negativeHomingOffset()));
}

void DatasetView::redraw() {
  // 1. Marker, tip and surface cleared.
  surface_->hideMarker();
  surface_->hideTip();
  surface_->clear();
  // 2. One motor shows itself horizontally.
  const int32_t motors = motorCount();
  // Runs before the slides are read, since switched axes would ask for motor 2 as the horizontal
  // one. The stored setting is tested too, so a leftover "true" is overwritten even when the view
  // itself is not switched.
  if (motors < 2 && (isAxesSwitched_ || configuration().getConfigValue("switchAxes") != "false"))
    switchAxes(false);
  // 3. Extents.
  readAxisSlides();
  const AxisRange horizontal = rangeOfMotor(horizontalAxis_);
  const AxisRange vertical = motors >= 2 ? rangeOfMotor(verticalAxis_) : kRangeWithoutVerticalMotor;
  const double xr = horizontal.max - horizontal.min;
  const double yr = vertical.max - vertical.min;
  // Written as !(x > 0) so that NaN fails as well as zero and negative ranges; the scale could not
  // be computed from any of them.
  if (!(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr))
    throw tavlo::AutomationError(tavlo::ErrorNumber::DivisionByZero);
  // 4.-6. Fit, place and scale.
  const QRectF place = fitSurface(width(), height(), xr, yr);
  // Whole pixels, at least one each way: a fitted height of 0.3 would round to 0 and becomes 1.
  const QRect pixels(static_cast<int>(std::lround(place.left())),
                     static_cast<int>(std::lround(place.top())),
                     std::max(1, static_cast<int>(std::lround(place.width()))),
                     std::max(1, static_cast<int>(std::lround(place.height()))));
  surface_->setGeometry(pixels);
  surface_->show();
  // The scale comes from the rounded pixel size, not the fitted one, so drawing matches the
  // surface's real edges.
  surface_->reset(ViewMapping(horizontal, vertical, pixels.width(), pixels.height()));
  // 7. Pen, crosshair and grid forgotten.
  pen_.reset();
  cross_.reset();
  gridStepH_ = -1;
  gridStepV_ = -1;
  // 8. Grid.
  drawGridFromSettings();
  // 9. Marker size.
  markerSize_ = 0.01 * (motors >= 2 ? std::min(xr, yr) : xr);
  surface_->setSquareSize(markerSize_);
  // 10. The checked points and paths.
  plotAll(true);
}

void DatasetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The fit depends on the pane's size, so a resize needs a whole refresh; before the window has
  // loaded there is nothing to fit.
  if (window_.isLoaded()) refreshGraphics();
}

QPointF DatasetView::viewPosition(const korrin::Node& node) const {
  // Counts times units per count: 5000 counts at 0.01 lie at 50. Without a vertical slide the
  // point sits on the line at 0.
  return {node.axis(horizontalAxis_) * slides_.perCountH,
          slides_.vertical ? node.axis(verticalAxis_) * slides_.perCountV : 0.0};
}

// ---- Marker and trace.

void DatasetView::movePosition(float x, float y) {
  surface_->showMarker(x, y, markerSize_);
  // The first move after a refresh has no pen and draws no line; it only sets where the trace
  // begins.
  if (pen_) {
    DrawingSurface::Pen line(*surface_, kTraceColor);
    line.line(pen_->x(), pen_->y(), x, y);
  }
  pen_ = QPointF(x, y);
}

// ---- Crosshair and tip.

void DatasetView::drawCrosshairLines(const QPointF& at) {
  // Draws in the mode the surface is in. Callers select Invert first, so the same call both draws
  // the lines and removes them.
  const ViewMapping& m = mapping();
  DrawingSurface::Pen lines(*surface_, surface_->foreground());
  lines.line(m.xMin(), at.y(), m.xMax(), at.y());
  lines.line(at.x(), m.yMin(), at.x(), m.yMax());
}

void DatasetView::hideCrosshair() {
  surface_->hideTip();
  DrawingSurface::ModeScope invert(*surface_, DrawingSurface::DrawMode::Invert);
  if (cross_) drawCrosshairLines(*cross_);
  // Forgotten once erased; otherwise a second call would invert the lines back into view.
  cross_.reset();
}

void DatasetView::pointerMoved(QMouseEvent& event, QPointF at, std::optional<int32_t> square) {
  window_.handle("Can't follow the pointer", [&] {
    // Over a point's square the crosshair sits exactly on the point.
    if (square) {
      // The square's number is its point's database key, which leads through the tree to the
      // point.
      const auto node = window_.tree().nodeOf(window_.tree().itemByKey(pointItemKey(*square)));
      if (node) at = viewPosition(*node);
    }
    double x = at.x();
    double y = at.y();
    if (isSnapToGrid_) snapPoint(x, y, gridStepH_, gridStepV_, motorCount());
    const QPointF snapped(x, y);
    DrawingSurface::ModeScope invert(*surface_, DrawingSurface::DrawMode::Invert);
    // Erases the previous crosshair by inverting it at exactly the place it was drawn.
    if (cross_) drawCrosshairLines(*cross_);
    const QString caption = tipCaption(x, y, horizontalAxis_, verticalAxis_, motorCount());
    surface_->showTip(
        tipCorner(x, y, surface_->tipSize(caption), mapping().xMax(), mapping().yMax()), caption);
    drawCrosshairLines(snapped);
    // Holds the snapped position, not the raw one, because that is where the next move must erase.
    cross_ = snapped;
    // A move event names no button of its own, so the held buttons are tested. This makes a move
    // with the left button down a drag.
    if (event.buttons() & Qt::LeftButton) dragTo(snapped);
  });
}

void DatasetView::mouseMoveEvent(QMouseEvent*) {
  // The pointer over the pane around the surface.
  window_.handle("Can't hide the crosshair", [this] { hideCrosshair(); });
}

// ---- Points from the pointer.

void DatasetView::createPointAt(const QPointF& at, int16_t mode, bool fromDrag) {
  auto node = korrin::Node::create();
  korrin::Measurement& units = measurement();
  // Bounded by the axes a point can hold, so additional motors are ignored.
  const int32_t motors = std::min<int32_t>(motorCount(), korrin::Node::kAxisCount);
  for (int32_t i = 1; i <= motors; ++i) {
    const auto axis = static_cast<int16_t>(i);
    if (axis == horizontalAxis_) {
      // The reverse of the drawing conversion: display units become counts with the pitch and type
      // of the axis shown.
      node->setAxis(axis, tavlo::toInt32(units.getPosition(slides_.unit, korrin::Units::dvu, at.x(),
                                                           slides_.pitchH, slides_.typeH)));
    } else if (axis == verticalAxis_) {
      node->setAxis(axis, tavlo::toInt32(units.getPosition(slides_.unit, korrin::Units::dvu, at.y(),
                                                           slides_.pitchV, slides_.typeV)));
    } else if (!fromDrag || axis == 3) {
      // Axes not shown take the motor's present position: all of them after a click, only axis 3
      // in a drag. With four motors and axes 1 and 2 shown, a click fills 3 and 4, a drag just 3.
      node->setAxis(axis, motorPosition(i));
    }
  }
  window_.createNode(node, mode, nullptr, nullptr);
}

void DatasetView::pointerPressed(QMouseEvent& event, QPointF at, std::optional<int32_t> square) {
  // A square takes the pointer's moves only; a press on it does nothing.
  if (square) return;
  if (event.buttons() & Qt::LeftButton) {
    window_.handle("Can't create the point", [&] {
      double x = at.x();
      double y = at.y();
      if (isSnapToGrid_) snapPoint(x, y, gridStepH_, gridStepV_, motorCount());
      // One bit per modifier key, so they combine: Shift with Ctrl gives 3, Shift with Alt gives
      // 5.
      int16_t mode = 0;
      if (event.modifiers() & Qt::ShiftModifier) mode |= 1;
      if (event.modifiers() & Qt::ControlModifier) mode |= 2;
      if (event.modifiers() & Qt::AltModifier) mode |= 4;
      createPointAt({x, y}, mode, false);
    });
  } else if (event.buttons() & Qt::RightButton) {
    shell::MainWindowOperations* main = shell::loadedMainWindow();
    // No menu opens while the main window is not loaded or has no graphics menu.
    if (QMenu* menu = main ? main->graphicsMenu() : nullptr)
      menu->popup(event.globalPosition().toPoint());
  }
}

void DatasetView::dragTo(const QPointF& at) {
  // The first move of a drag only starts the drawing, and only over a selected linear path;
  // otherwise the flag stays false and the next move checks again. Of three moves, the first sets
  // the pen and the other two create points.
  if (!isDrawingPath_) {
    DatasetTree& tree = window_.tree();
    QTreeWidgetItem* selected = tree.selectedItem();
    if (!selected || kindOfKey(DatasetTree::keyOf(selected)) != TreeItemKind::Path) return;
    const auto path = tree.pathOf(selected);
    if (!path || path->pathType() != korrin::LINEAR_PATH) return;
    isDrawingPath_ = true;
    // Gives the trace its start, so the next move draws a line from here.
    pen_ = at;
    if (shell::MainWindowOperations* main = shell::loadedMainWindow()) main->clearVisualTrace();
    return;
  }
  // Mode 0: modifier keys held during a drag have no effect.
  createPointAt(at, 0, true);
  movePosition(static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void DatasetView::pointerReleased() {
  // Cleared so that the next drag checks the selection anew.
  isDrawingPath_ = false;
  // Replaces the blue trace with the items checked in the tree, and forgets the pen and crosshair.
  refreshGraphics();
}

}  // namespace tavlo::teach
