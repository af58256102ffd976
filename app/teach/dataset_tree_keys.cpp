// Reading and making the keys of the dataset tree's items.
#include "app/teach/dataset_tree_keys.h"

namespace tavlo::teach {

// Builds item keys from a database number and a kind word, and reads the kind, number and axis
// back out of such a key. The builders and readers share no table: each word a builder appends is
// spelled again in the kind tests, so both must change together. The word also keeps items with
// equal database numbers apart, as in "5path" and "5node".
TreeItemKind kindOfKey(const QString& key) {
  if (key == QLatin1String(kRootKey)) return TreeItemKind::Root;
  if (key.endsWith(QLatin1String("dataset"))) return TreeItemKind::Dataset;
  if (key.endsWith(QLatin1String("nodes"))) return TreeItemKind::PointsGroup;
  if (key.endsWith(QLatin1String("node"))) return TreeItemKind::Point;
  if (key.endsWith(QLatin1String("paths"))) return TreeItemKind::PathsGroup;
  if (key.endsWith(QLatin1String("path"))) return TreeItemKind::Path;
  if (key.contains(QLatin1String("axis"))) return TreeItemKind::Axis;
  return TreeItemKind::Other;
}

int32_t numberOfKey(const QString& key) {
  int64_t value = 0;
  // Reading stops at the first other character, so "12axis3" gives 12 and "root" gives 0.
  for (const QChar c : key) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
    // Keys are 32-bit database keys; a longer run of digits names nothing.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

int16_t axisNumberOfKey(const QString& key) {
  if (key.isEmpty()) return 0;
  const QChar last = key.back();
  // Just one character is read: "12axis3" gives 3, "12node" gives 0.
  return last.isDigit() ? static_cast<int16_t>(last.digitValue()) : 0;
}

QString datasetItemKey(int32_t datasetKey) {
  return QString::number(datasetKey) + QLatin1String("dataset");
}
QString pointsGroupKey(int32_t datasetKey) {
  return QString::number(datasetKey) + QLatin1String("nodes");
}
QString pathsGroupKey(int32_t datasetKey) {
  return QString::number(datasetKey) + QLatin1String("paths");
}
QString pathItemKey(int32_t pathKey) {
  return QString::number(pathKey) + QLatin1String("path");
}
QString pointItemKey(int32_t pointKey) {
  return QString::number(pointKey) + QLatin1String("node");
}
QString axisItemKey(int32_t pointKey, int axis) {
  return QString::number(pointKey) + QLatin1String("axis") + QString::number(axis);
}

}  // namespace tavlo::teach
