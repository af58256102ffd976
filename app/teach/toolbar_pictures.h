// The 16 by 16 pictures of the dataset window's toolbar, drawn here, by the keys the buttons
// name: "details", "freeform", "properties", "icons", "play" and "delete".
#pragma once

#include <QIcon>
#include <QString>

namespace tavlo::teach {

// The picture of that key; an empty icon for a key without one.
QIcon toolbarPicture(const QString& key);

}  // namespace tavlo::teach
