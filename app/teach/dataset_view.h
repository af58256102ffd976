// The right-hand pane of the dataset window (pctInnerSimulation): the scaled two-dimensional
// view of the slides. It shows the working range of two motors fitted and centred (y upwards),
// the points and paths whose tree items are checked, the grid, a crosshair with a coordinate tip
// that follows the pointer, and a marker at the motors' position with a trace behind it. A left
// click creates or moves a point, a drag over a selected linear path draws points, a right click
// opens the main window's graphics menu. The window calls the operations below where its tree
// and its editing change what is shown; the view reaches the tree and the editing operations
// through the window it belongs to.
#pragma once

#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/teach/view_geometry.h"

class QTreeWidgetItem;

namespace korrin {
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::teach {

class DatasetsWindow;
class DrawingSurface;

class DatasetView : public QWidget {
 public:
  explicit DatasetView(DatasetsWindow& window, QWidget* parent = nullptr);
  ~DatasetView() override;

  // The window's load: the drag drawing ends and the surface draws in copy mode.
  virtual void prepareLoad();
  // Recomputes extents and scale, clears the surface and draws the grid and every checked point
  // and path. A failure is logged as a WARNING; what was drawn stays.
  virtual void refreshGraphics();
  // Motor 2 horizontal and motor 1 vertical when set; stores "switchAxes". No redraw.
  virtual void switchAxes(bool flag);
  // Snaps pointer positions to the grid when set; stores "snapToGrid". No redraw.
  virtual void SnaptoGrid(bool flag);
  // Moves the position marker to (x, y) in the display unit (the motors shown horizontally and
  // vertically) and draws the trace from the previous pen position in blue.
  virtual void movePosition(float x, float y);
  // Erases the crosshair and hides the coordinate tip.
  virtual void hideCrosshair();
  // Draws (show) the grid at these spacings in the display unit, or erases the grid drawn last,
  // then the axis lines and their letters. A spacing that is not a number above 0 draws no grid.
  virtual void showGridLines(bool show, double horizontalSpacing, double verticalSpacing);

  // Drawing and erasing what the tree's check marks choose (show: draw the checked items;
  // hide: erase the unchecked ones).
  virtual void plotAll(bool show);
  virtual void plotDataset(QTreeWidgetItem* datasetItem, bool show);
  virtual void plotNodes(QTreeWidgetItem* pointsGroup, bool show);
  virtual void plotPaths(QTreeWidgetItem* pathsGroup, bool show);
  virtual void plotNode(const std::shared_ptr<korrin::Node>& node, bool show);
  virtual void plotPath(const std::shared_ptr<korrin::NodePath>& path, bool show);

  bool isAxesSwitched() const { return isAxesSwitched_; }
  bool isSnapToGrid() const { return isSnapToGrid_; }
  int16_t horizontalAxis() const { return horizontalAxis_; }
  int16_t verticalAxis() const { return verticalAxis_; }
  // The drawing surface (pctSimulation) and its scale.
  DrawingSurface& surface() const { return *surface_; }
  const ViewMapping& mapping() const;
  // The side of the point squares and the marker's diameter, in the display unit.
  double markerSize() const { return markerSize_; }
  // The grid spacings drawn last, -1 when none is drawn.
  double gridStepH() const { return gridStepH_; }
  double gridStepV() const { return gridStepV_; }
  std::optional<QPointF> crosshair() const { return cross_; }
  std::optional<QPointF> pen() const { return pen_; }
  bool isDrawingPath() const { return isDrawingPath_; }
  // A point's place in the view (the display unit), with the slides read by the last refresh.
  QPointF viewPosition(const korrin::Node& node) const;

 protected:
  DatasetsWindow& datasetsWindow() const { return window_; }
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The display unit and the slides of the two axes shown, read by each refresh.
  struct AxisSlides {
    int16_t unit = 0;
    double pitchH = 0;
    int16_t typeH = 0;
    double pitchV = 0;
    int16_t typeV = 0;
    bool vertical = false;
    // Display units per count on each axis: counts convert linearly (no offset), so one
    // conversion of the library per refresh serves every point.
    double perCountH = 0;
    double perCountV = 0;
  };
  void redraw();
  AxisRange rangeOfMotor(int32_t motor) const;
  void readAxisSlides();
  void drawGridFromSettings();
  void drawCrosshairLines(const QPointF& at);
  void pointerMoved(QMouseEvent& event, QPointF at, std::optional<int32_t> square);
  void pointerPressed(QMouseEvent& event, QPointF at, std::optional<int32_t> square);
  void pointerReleased();
  void dragTo(const QPointF& at);
  void createPointAt(const QPointF& at, int16_t mode, bool fromDrag);
  void drawPolyline(const korrin::NodePath& points);
  // An arc path as the polyline of the points its runs sweep; nothing when no run can make it.
  void drawArc(const korrin::NodePath& arc);

  DatasetsWindow& window_;
  DrawingSurface* surface_ = nullptr;
  bool isAxesSwitched_ = false;
  bool isSnapToGrid_ = false;
  int16_t horizontalAxis_ = 1;
  int16_t verticalAxis_ = 2;
  AxisSlides slides_;
  double markerSize_ = 0;
  double gridStepH_ = -1;
  double gridStepV_ = -1;
  std::optional<QPointF> cross_;
  std::optional<QPointF> pen_;
  bool isDrawingPath_ = false;
  bool refreshing_ = false;
};

}  // namespace tavlo::teach
