// The right-hand pane of the dataset window (pctInnerSimulation): the scaled two-dimensional
// view of the slides, which draws the points and paths whose tree items are checked. The window
// calls the operations below where its tree and its editing change what is shown; the view
// reaches the tree and the editing operations through the window it belongs to.
//
// This is the least view: it keeps the axis mapping and the snapping flag and stores their
// configuration keys, and draws nothing yet.
#pragma once

#include <QWidget>
#include <memory>

class QTreeWidgetItem;

namespace korrin {
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::teach {

class DatasetsWindow;

class DatasetView : public QWidget {
 public:
  explicit DatasetView(DatasetsWindow& window, QWidget* parent = nullptr);
  ~DatasetView() override;

  // The window's load: the drag drawing ends and the surface gets solid lines one pixel wide.
  virtual void prepareLoad();
  // Recomputes extents and scale, clears the surface and draws every checked point and path.
  virtual void refreshGraphics();
  // Motor 2 horizontal and motor 1 vertical when set; stores "switchAxes". No redraw.
  virtual void switchAxes(bool flag);
  // Snaps mouse positions to the grid when set; stores "snapToGrid". No redraw.
  virtual void SnaptoGrid(bool flag);
  // The position marker at (x, y) in view units, with the trace line behind it.
  virtual void movePosition(float x, float y);
  // Erases the crosshair and hides the coordinate tip.
  virtual void hideCrosshair();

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

 protected:
  DatasetsWindow& datasetsWindow() const { return window_; }

 private:
  DatasetsWindow& window_;
  bool isAxesSwitched_ = false;
  bool isSnapToGrid_ = false;
  int16_t horizontalAxis_ = 1;
  int16_t verticalAxis_ = 2;
};

}  // namespace tavlo::teach
