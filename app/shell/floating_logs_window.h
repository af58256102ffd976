// frmFloatingLogs ("Current Logs"): a free-standing, resizable copy of the log list. It listens
// to the library's log from its load to its unload and lists every message that reaches it,
// oldest first, with no filter and no limit, coloured by level. Its controls keep their
// proportions when the window is resized: each control's geometry and font size at load are kept
// (the property "geometryAtLoad": left, top, width, height and font size, each followed by a
// blank) and scaled by the window's ratios to its size at load, the font by the smaller ratio.
// Nothing in the system opens it; it is registered, so a caller can show it.
#pragma once

#include <QSize>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "library/foundation/event.h"

class QGroupBox;
class QPushButton;

namespace tavlo::shell {

class LogListModel;
class UniformListView;

class FloatingLogsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FloatingLogsWindow(QWidget* parent = nullptr);
  ~FloatingLogsWindow() override;

  // A message of the log (the handler of messagedLogged).
  void showLoggedMessage(const std::string& message, int16_t level);

  LogListModel& entries() const { return *model_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void keepGeometries();
  void scaleControls();
  void unload();

  QGroupBox* frmLogs_;
  UniformListView* logList_;
  QPushButton* cmdClearLogs_;
  LogListModel* model_;
  QSize initialSize_;
  std::vector<QWidget*> controls_;
  korrin::Event<const std::string&, int16_t>::Connection messagedLogged_;
};

}  // namespace tavlo::shell
