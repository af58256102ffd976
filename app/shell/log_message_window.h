// frmLogMessage ("Log Message"): a small tool window that stays on top of all others and shows
// one message in its label lblMessage. The main window's log list puts LOGWINDOW messages into
// it; when it loads it starts with the main window's status message. Its place and size are kept
// per user under "LOGMESSAGE".
#pragma once

#include <QWidget>

class QLabel;

namespace tavlo::shell {

class LogMessageWindow : public QWidget {
  Q_OBJECT

 public:
  explicit LogMessageWindow(QWidget* parent = nullptr);
  ~LogMessageWindow() override;

  // The label's text and tip.
  void setMessage(const QString& message, const QString& tip);
  QLabel& label() const { return *lblMessage_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void unload();

  QLabel* lblMessage_;
  bool unloaded_ = false;
};

}  // namespace tavlo::shell
