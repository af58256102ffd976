// The tuner's small windows: its icon, the About box and the "Please wait..." window that a
// long command shows.
#pragma once

#include <QDialog>
#include <QIcon>

namespace tuner {

// The program's icon: a step and the response that settles on it.
QIcon tunerIcon();

// "About Tuner": the icon, "Drivon Tuning Utility", "Version 1.015" and OK.
class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// A modeless window telling the user that a long command blocks the dialog.
class WaitWindow : public QDialog {
 public:
  explicit WaitWindow(QWidget* parent);
  // Shows it centred over its parent and paints it at once: the command that follows keeps the
  // event loop from painting it later.
  void showCentred();
};

}  // namespace tuner
