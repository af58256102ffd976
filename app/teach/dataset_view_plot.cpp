// The dataset view's drawing of what the tree's check marks choose: point squares, linear paths
// as polylines and arc paths as the polyline of the points the motors sweep. Drawing logs
// nothing.
#include <QTreeWidgetItem>
#include <stdexcept>

#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/drawing_surface.h"
#include "library/datasets/data_set.h"
#include "library/model/coordinate_system.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_geometry.h"
#include "platform/collection.h"

namespace tavlo::teach {

namespace {
const QColor kPathColor(0, 0, 255);

// The children of a group item whose check state equals show.
template <class Visit>
void forCheckedChildren(QTreeWidgetItem* group, bool show, Visit visit) {
  if (!group) return;
  for (int i = 0; i < group->childCount(); ++i) {
    QTreeWidgetItem* child = group->child(i);
    if (DatasetTree::isChecked(child) == show) visit(child);
  }
}

// The point of each checked (show) or cleared point item under a points group or a path item.
// The items stand in the order of the points they show, so the point at the item's place is
// taken when its key agrees; otherwise the tree looks it up.
template <class Visit>
void forCheckedPoints(const DatasetTree& tree, QTreeWidgetItem* group,
                      const std::shared_ptr<tavlo::Collection>& points, bool show, Visit visit) {
  if (!group) return;
  const int32_t count = points ? points->count() : 0;
  for (int i = 0; i < group->childCount(); ++i) {
    QTreeWidgetItem* child = group->child(i);
    if (DatasetTree::isChecked(child) != show) continue;
    std::shared_ptr<korrin::Node> node;
    if (i < count) {
      node = points->itemAs<korrin::Node>(i + 1);
      if (node && node->key() != numberOfKey(DatasetTree::keyOf(child))) node.reset();
    }
    visit(node ? node : tree.nodeOf(child));
  }
}
}  // namespace

void DatasetView::plotAll(bool show) {
  QTreeWidgetItem* top = window_.tree().rootItem();
  if (!top) return;
  for (int i = 0; i < top->childCount(); ++i)
    plotDataset(top->child(i), show);
}

void DatasetView::plotDataset(QTreeWidgetItem* datasetItem, bool show) {
  if (!datasetItem || datasetItem->childCount() == 0) return;
  plotNodes(datasetItem->child(0), show);
  if (datasetItem->childCount() > 1) plotPaths(datasetItem->child(1), show);
}

void DatasetView::plotNodes(QTreeWidgetItem* pointsGroup, bool show) {
  if (!pointsGroup) return;
  const DatasetTree& tree = window_.tree();
  forCheckedPoints(tree, pointsGroup, tree.datasetOf(pointsGroup)->nodes(), show,
                   [&](const std::shared_ptr<korrin::Node>& node) { plotNode(node, show); });
}

void DatasetView::plotPaths(QTreeWidgetItem* pathsGroup, bool show) {
  forCheckedChildren(pathsGroup, show,
                     [&](QTreeWidgetItem* item) { plotPath(window_.tree().pathOf(item), show); });
}

void DatasetView::plotNode(const std::shared_ptr<korrin::Node>& node, bool show) {
  if (!node) return;
  if (!show) {
    surface_->hideSquare(node->key());
    return;
  }
  // A point that cannot be placed is not shown; the others still are.
  try {
    const QPointF at = viewPosition(*node);
    surface_->showSquare(node->key(), at.x(), at.y(), QString::fromStdString(node->name()));
  } catch (const std::exception&) {
  }
}

void DatasetView::drawPolyline(const korrin::NodePath& points) {
  DrawingSurface::Pen line(*surface_, kPathColor);
  const int32_t count = points.count();
  for (int32_t i = 1; i <= count; ++i) {
    const QPointF at = viewPosition(*points.nodeAt(i));
    if (pen_) line.line(pen_->x(), pen_->y(), at.x(), at.y());
    pen_ = at;
  }
}

void DatasetView::drawArc(const korrin::NodePath& arc) {
  // The arc as the runs sweep it. A drawing says nothing, at any redraw: the swept points are
  // made and dropped inside the quiet scope, and an arc that no run can make (a new one with
  // every point at 0, a named point missing) is not drawn; the caller shows its points.
  const korrin::motion_log::QuietScope quiet;
  std::shared_ptr<korrin::NodePath> swept;
  try {
    swept = korrin::generateArcPath(arc, korrin::WORLD_SYSTEM);
  } catch (const std::exception&) {
    return;
  }
  if (swept) drawPolyline(*swept);
}

void DatasetView::plotPath(const std::shared_ptr<korrin::NodePath>& path, bool show) {
  if (!path) return;
  pen_.reset();
  DrawingSurface::ModeScope mode(
      *surface_, show ? DrawingSurface::DrawMode::Copy : DrawingSurface::DrawMode::Whiteness);
  if (path->pathType() == korrin::LINEAR_PATH) {
    drawPolyline(*path);
  } else if (path->pathType() == korrin::ARC_PATH) {
    drawArc(*path);
  }
  // Whitening may have cut the grid's lines.
  if (!show) drawGridFromSettings();
  if (path->count() > 0) {
    DatasetTree& tree = window_.tree();
    QTreeWidgetItem* item = tree.itemByKey(pathItemKey(path->key()));
    if (!item)
      throw std::runtime_error("The path " + path->name() + " has no item in the dataset tree.");
    forCheckedPoints(tree, item, path->nodes(), show,
                     [&](const std::shared_ptr<korrin::Node>& node) { plotNode(node, show); });
  }
}

}  // namespace tavlo::teach
