// The floating log window.
#include "app/shell/floating_logs_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell/log_list_model.h"
#include "app/shell/qt_text.h"
#include "app/shell/scroll_to_end.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/uniform_list_view.h"
#include "library/foundation/log.h"

namespace tavlo::shell {
namespace {

constexpr const char* kGeometryProperty = "geometryAtLoad";

// The numbers of a kept geometry: scanning from the start, each number is the text up to the next
// blank; one without a blank after it, or missing, counts 0.
std::array<double, 5> keptNumbers(const QString& text) {
  // "8 274 100 28 9 " gives 8, 274, 100, 28 and 9. Without the last number the fifth entry stays
  // 0, which scaleControls() takes as "no font size".
  std::array<double, 5> numbers{};
  qsizetype from = 0;
  for (double& number : numbers) {
    const qsizetype blank = text.indexOf(' ', from);
    if (blank < 0) break;
    number = text.mid(from, blank - from).toDouble();
    from = blank + 1;
  }
  return numbers;
}

int scaled(double value, double ratio) {
  // Rounds to the nearest pixel, halves away from zero: 246 at ratio 1.25 is 307.5 and becomes
  // 308.
  return static_cast<int>(std::lround(value * ratio));
}

}  // namespace

// The group box is the parent of the list and the button, so frmLogs_ must stay declared before
// them in the class: members are initialised in declaration order.
FloatingLogsWindow::FloatingLogsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      frmLogs_(new QGroupBox("Logs", this)),
      logList_(new UniformListView(frmLogs_)),
      cmdClearLogs_(new QPushButton("Clear Logs", frmLogs_)),
      model_(new LogListModel(this)) {
  setObjectName("frmFloatingLogs");
  setWindowTitle("Current Logs");
  resize(480, 320);
  frmLogs_->setObjectName("frmLogs");
  frmLogs_->setGeometry(6, 4, 468, 310);
  logList_->setObjectName("logList");
  logList_->setGeometry(8, 22, 452, 246);
  logList_->setModel(model_);
  cmdClearLogs_->setObjectName("cmdClearLogs");
  cmdClearLogs_->setGeometry(8, 274, 100, 28);
  cmdClearLogs_->setAutoDefault(false);
  connect(cmdClearLogs_, &QPushButton::clicked, model_, &LogListModel::clear);
  controls_ = {frmLogs_, logList_, cmdClearLogs_};

  // Without a locator or a log the window still works, but its list gets no messages from the
  // library.
  if (const auto& locator = shellState().serviceLocator)
    if (const auto log = locator->log())
      messagedLogged_ = log->messagedLogged.connect(
          [this](const std::string& message, int16_t level) { showLoggedMessage(message, level); });
  // Both lines must follow the resize and setGeometry calls above, since they record the layout
  // that all later scaling starts from.
  initialSize_ = size();
  keepGeometries();
}

FloatingLogsWindow::~FloatingLogsWindow() {
  unload();
}

void FloatingLogsWindow::keepGeometries() {
  for (QWidget* control : controls_) {
    const QRect g = control->geometry();
    QString kept = QString::number(g.x()) + ' ' + QString::number(g.y()) + ' ' +
                   QString::number(g.width()) + ' ' + QString::number(g.height()) + ' ';
    // A font set in pixels reports -1 here. Its size is then left out, and scaling leaves that
    // font alone.
    const double fontSize = control->font().pointSizeF();
    if (fontSize > 0) kept += QString::number(fontSize) + ' ';
    control->setProperty(kGeometryProperty, kept);
  }
}

void FloatingLogsWindow::showLoggedMessage(const std::string& message, int16_t level) {
  // The model and the list belong to the window's thread, so a message must be delivered on that
  // thread.
  Q_ASSERT(QThread::currentThread() == thread());
  model_->append(qtText(message), level);
  scrollToEndSoon(*logList_);
}

void FloatingLogsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  scaleControls();
}

// Scales from the kept geometries, never from the current ones, so rounding does not add up over
// many resizes and returning to 480 x 320 restores the first layout exactly.
void FloatingLogsWindow::scaleControls() {
  // The size is -1 x -1 until the constructor sets it; this also rules out a division by zero.
  if (initialSize_.width() <= 0 || initialSize_.height() <= 0) return;
  // At 960 x 480 the ratios are 2 and 1.5: the button's 8, 274, 100, 28 becomes 16, 411, 200, 42,
  // and a 9 point font grows to 13.5.
  const double xRatio = static_cast<double>(width()) / initialSize_.width();
  const double yRatio = static_cast<double>(height()) / initialSize_.height();
  for (QWidget* control : controls_) {
    const auto n = keptNumbers(control->property(kGeometryProperty).toString());
    control->setGeometry(scaled(n[0], xRatio), scaled(n[1], yRatio), scaled(n[2], xRatio),
                         scaled(n[3], yRatio));
    // A size of 0 or less is no font size: the font stays.
    const double fontSize = n[4] * std::min(xRatio, yRatio);
    if (fontSize > 0) {
      QFont font = control->font();
      font.setPointSizeF(fontSize);
      control->setFont(font);
    }
  }
}

void FloatingLogsWindow::closeEvent(QCloseEvent* event) {
  unload();
  QWidget::closeEvent(event);
}

void FloatingLogsWindow::unload() {
  // Reached from closeEvent and again from the destructor, so a second disconnect must stay
  // harmless. The handler captures this window and must not outlive it. Since the constructor
  // alone connects, a window shown again after closing lists nothing new.
  messagedLogged_.disconnect();
}

}  // namespace tavlo::shell
