// Keyed panels of a status bar: each panel is a label whose object name is its key, so windows
// and tests reach a panel by key.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>

namespace tavlo::shell {

// Adds a panel at the end (stretch > 0 lets it take the free width).
QLabel* addStatusPanel(QStatusBar& bar, const QString& key, int stretch = 0);
// The panel of that key, or null.
QLabel* statusPanel(const QStatusBar& bar, const QString& key);

}  // namespace tavlo::shell
