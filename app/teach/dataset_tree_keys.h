// The keys of the dataset tree's items: a database key's decimal text followed by a word that
// names the item's kind ("dataset", "nodes", "node", "paths", "path", "axis" and the axis
// number), or "root" for the top item. The kind, number and axis number are read back from them.
#pragma once

#include <QString>
#include <cstdint>

namespace tavlo::teach {

enum class TreeItemKind { Other, Root, Dataset, PointsGroup, Point, PathsGroup, Path, Axis };

// The top item's key and text.
inline constexpr const char* kRootKey = "root";
inline constexpr const char* kRootText = "Position Data";

// The kind by pattern, case-sensitively, in this order: the top item's key exactly; ends in
// "dataset", "nodes", "node", "paths", "path"; contains "axis".
TreeItemKind kindOfKey(const QString& key);
// The numeric value of the key's leading digits (0 without any).
int32_t numberOfKey(const QString& key);
// The last character of an axis item's key as a number (0 when it is no digit).
int16_t axisNumberOfKey(const QString& key);

QString datasetItemKey(int32_t datasetKey);
QString pointsGroupKey(int32_t datasetKey);
QString pathsGroupKey(int32_t datasetKey);
QString pathItemKey(int32_t pathKey);
QString pointItemKey(int32_t pointKey);
QString axisItemKey(int32_t pointKey, int axis);

}  // namespace tavlo::teach
