// The dataset window's view pane: the axis mapping and snapping flags; drawing comes later.
#include "app/teach/dataset_view.h"

#include "app/teach/teach_services.h"
#include "library/settings/configuration.h"

namespace tavlo::teach {

DatasetView::DatasetView(DatasetsWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
  setObjectName("pctInnerSimulation");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  setMinimumSize(40, 40);
}

DatasetView::~DatasetView() = default;

void DatasetView::prepareLoad() {}

void DatasetView::refreshGraphics() {}

void DatasetView::switchAxes(bool flag) {
  isAxesSwitched_ = flag;
  configuration().storeConfigValue("switchAxes", flag ? "true" : "false");
  horizontalAxis_ = flag ? 2 : 1;
  verticalAxis_ = flag ? 1 : 2;
}

void DatasetView::SnaptoGrid(bool flag) {
  isSnapToGrid_ = flag;
  configuration().storeConfigValue("snapToGrid", flag ? "true" : "false");
}

void DatasetView::movePosition(float, float) {}

void DatasetView::hideCrosshair() {}

void DatasetView::plotAll(bool) {}

void DatasetView::plotDataset(QTreeWidgetItem*, bool) {}

void DatasetView::plotNodes(QTreeWidgetItem*, bool) {}

void DatasetView::plotPaths(QTreeWidgetItem*, bool) {}

void DatasetView::plotNode(const std::shared_ptr<korrin::Node>&, bool) {}

void DatasetView::plotPath(const std::shared_ptr<korrin::NodePath>&, bool) {}

}  // namespace tavlo::teach
