// smallImages: the 16 x 16 pictures of the main window's toolbar and status bar, by key
// ("scales", "dataset", "program", "tavlo", "wrench", "motor", "graph", "calc2", "stop"; the
// company pictures "brenik", "ulvo", "zeq", "bcd"; the homed and not homed pictures "greenDV",
// "redDV", "greenVD", "redVD", "greenOZ", "redOZ").
#pragma once

#include <QPixmap>
#include <QString>

namespace tavlo::shell {

// The picture of the key; a null pixmap for a key the list does not hold.
QPixmap smallImage(const QString& key);
bool hasSmallImage(const QString& key);

}  // namespace tavlo::shell
