// Keyed panels of a status bar: each panel is a label whose object name is its key, so windows
// and tests reach a panel by key. The panels sit side by side in one strip of the bar. A panel may
// show a picture of smallImages before its text; its key is the panel's property "pictureKey".
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>

namespace tavlo::shell {

// Adds a panel at the end (stretch > 0 lets it take the free width).
QLabel* addStatusPanel(QStatusBar& bar, const QString& key, int stretch = 0);
// The panel of that key, or null.
QLabel* statusPanel(const QStatusBar& bar, const QString& key);
// Removes and deletes the panel of that key; false when there is none.
bool removeStatusPanel(QStatusBar& bar, const QString& key);
// The keys of the panels, left to right.
QStringList statusPanelKeys(const QStatusBar& bar);

// The picture of smallImages shown before the panel's text; the empty key removes it.
void setPanelPicture(QLabel& panel, const QString& pictureKey);
QString panelPictureKey(const QLabel& panel);

}  // namespace tavlo::shell
