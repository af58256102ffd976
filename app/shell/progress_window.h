// frmProgressBar: the progress window that the main window shows and fills, a progress bar over
// the window's whole height and a status bar with the panel "progressMessage".
#pragma once

#include <QWidget>

class QProgressBar;
class QStatusBar;

namespace tavlo::shell {

class ProgressWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressWindow(QWidget* parent = nullptr);

  QProgressBar* progressBar() const { return bar_; }
  QStatusBar* statusBar() const { return status_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QProgressBar* bar_;
  QStatusBar* status_;
};

}  // namespace tavlo::shell
