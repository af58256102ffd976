// The right-hand panel pctRHS as designed: the tab control tpTab with the teach pendant (speed
// frame, monitor boxes and eight axis frames in a scrolled viewport), the motor terminal and the
// logs. Qt layouts keep it in shape at every size; the controls' behaviour comes with the teach
// pendant, motor terminal and log list.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/terminal_list.h"
#include "app/shell/wrapping_check_box.h"

namespace tavlo::shell {
namespace {

// The width the right-hand panel takes from the window.
constexpr int kPanelWidth = 330;

// Row numbers count from zero: rowName("txtPosition", 0) gives "txtPosition_0", the same pattern
// as menu entries such as "mnuHomeMotorNegative_0".
QString rowName(const char* name, int row) {
  return QString(name) + "_" + QString::number(row);
}

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// one expression. It takes no ownership: a control made without a parent gets one when its layout,
// tab or scroll area adopts it.
template <class Control>
Control* named(Control* control, const QString& name) {
  control->setObjectName(name);
  return control;
}

QSlider* percentageSlider(const char* name) {
  auto* slider = named(new QSlider(Qt::Horizontal), name);
  // The range is set explicitly because a QSlider's default stops at 99, which would put 100
  // percent out of reach.
  slider->setRange(0, 100);
  slider->setSingleStep(1);
  slider->setPageStep(5);
  slider->setValue(10);
  return slider;
}

// An indicator with its label, in a row of the grid.
ShapeIndicator* addIndicator(QGridLayout& grid, int row, int column, const QString& name,
                             const char* label) {
  auto* indicator = named(new ShapeIndicator, name);
  grid.addWidget(indicator, row, column);
  // The label sits one column to the right of its indicator, so callers step by two: pairs at
  // columns 0 and 2 fill columns 0 to 3.
  grid.addWidget(new QLabel(label), row, column + 1);
  return indicator;
}

// r counts from zero but the caption from one: r = 0 gives the title "Motor1" and object names
// ending in "_0". The returned AxisRow only points at the widgets; Qt's parent chain owns them,
// and frmInnerAxis itself has no parent until the caller adds it to a layout.
AxisRow buildAxisRow(int r) {
  AxisRow row;
  row.frmInnerAxis =
      named(new QGroupBox("Motor" + QString::number(r + 1)), rowName("frmInnerAxis", r));
  auto* grid = new QGridLayout(row.frmInnerAxis);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);

  row.txtPosition = named(new QLineEdit, rowName("txtPosition", r));
  row.cmdNegative = named(new QPushButton("-"), rowName("cmdNegative", r));
  row.cmdPositive = named(new QPushButton("+"), rowName("cmdPositive", r));
  for (QPushButton* jog : {row.cmdNegative, row.cmdPositive}) {
    // In a dialog, Enter can press an auto-default button; with this off, Enter typed in the
    // position field presses neither direction.
    jog->setAutoDefault(false);
    jog->setMinimumWidth(48);
  }
  auto* motion = new QHBoxLayout;
  motion->addWidget(row.txtPosition, 1);
  motion->addWidget(row.cmdNegative);
  motion->addWidget(row.cmdPositive);
  // Attaching this layout to the grid is what gives its three widgets their parent. It spans all
  // four columns, so the buttons do not dictate the width of a single indicator column.
  grid->addLayout(motion, 0, 0, 1, 4);

  // The four indicators form a block of two by two. monitorTick colours them from the status word,
  // and monitorToggled returns them to the idle colour when monitoring stops.
  row.shpNegativeLimit =
      addIndicator(*grid, 1, 0, rowName("shpNegativeLimit", r), "Negative Limit");
  row.shpPositiveLimit =
      addIndicator(*grid, 1, 2, rowName("shpPositiveLimit", r), "Positive Limit");
  row.shpPositionError =
      addIndicator(*grid, 2, 0, rowName("shpPositionError", r), "Position Error");
  row.shpMotorServo = addIndicator(*grid, 2, 2, rowName("shpMotorServo", r), "Motor Servo");

  row.frmInnerMonitor = named(new QGroupBox, rowName("frmInnerMonitor", r));
  row.frmInnerMonitor->setFlat(true);
  auto* monitor = new QHBoxLayout(row.frmInnerMonitor);
  monitor->setContentsMargins(0, 0, 0, 0);
  row.chkMotorServo = named(new QCheckBox("Motor Servo"), rowName("chkMotorServo", r));
  monitor->addWidget(row.chkMotorServo);
  // Unchecked means the automatic brake is on, hence this first caption. autoBrakeToggled rewrites
  // the text as the brake changes. The box sits in the grid, outside frmInnerMonitor, so hiding or
  // disabling that frame leaves it alone.
  row.chkAutoBrake = named(new QCheckBox("Auto Brake is ON"), rowName("chkAutoBrake", r));
  grid->addWidget(row.frmInnerMonitor, 3, 0, 1, 2);
  grid->addWidget(row.chkAutoBrake, 3, 2, 1, 2);
  // Only the label columns stretch, so spare width goes to the text and not to the indicators.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  return row;
}

}  // namespace

// Fills the pointers in controls_, which must already exist. Run it before connectMonitor and
// subscribeToLogAndCalibration, which use those pointers without a check.
void MainWindow::buildRightHandPanel() {
  MainWindowControls& c = *controls_;
  auto* center = named(new QWidget, "pnlMain");
  setCentralWidget(center);
  auto* centerLayout = new QHBoxLayout(center);
  centerLayout->setContentsMargins(0, 0, 0, 0);
  // The stretch takes all width the fixed panel leaves: in a central widget 1000 wide, 670 stay
  // free on the left and pctRHS keeps its 330 at the right edge.
  centerLayout->addStretch(1);

  c.pctRHS = named(new QWidget, "pctRHS");
  c.pctRHS->setFixedWidth(kPanelWidth);
  centerLayout->addWidget(c.pctRHS);
  auto* rhs = new QVBoxLayout(c.pctRHS);
  rhs->setContentsMargins(0, 0, 0, 0);
  c.tpTab = named(new QTabWidget, "tpTab");
  rhs->addWidget(c.tpTab);

  // --- Teach Pendant ---
  auto* teach = named(new QWidget, "tabTeachPendant");
  auto* teachLayout = new QVBoxLayout(teach);
  teachLayout->setContentsMargins(4, 4, 4, 4);
  c.frmInnerSpeed = named(new QGroupBox("Acceleration and Speed values"), "frmInnerSpeed");
  auto* speed = new QGridLayout(c.frmInnerSpeed);
  c.sldPercentageSpeed = percentageSlider("sldPercentageSpeed");
  c.sldPercentageAcceleration = percentageSlider("sldPercentageAcceleration");
  speed->addWidget(new QLabel("Speed"), 0, 0);
  speed->addWidget(c.sldPercentageSpeed, 0, 1);
  speed->addWidget(new QLabel("Acceleration"), 1, 0);
  speed->addWidget(c.sldPercentageAcceleration, 1, 1);
  teachLayout->addWidget(c.frmInnerSpeed);

  auto* monitorBoxes = new QHBoxLayout;
  // Both boxes start unchecked, so building the panel starts no monitoring.
  c.chkMonitor = named(new QCheckBox("Monitor All"), "chkMonitor");
  c.chkVisualTrace = named(new QCheckBox("Visual Trace"), "chkVisualTrace");
  monitorBoxes->addWidget(c.chkMonitor);
  monitorBoxes->addWidget(c.chkVisualTrace);
  monitorBoxes->addStretch(1);
  teachLayout->addLayout(monitorBoxes);

  c.pctTPOuter = named(new QScrollArea, "pctTPOuter");
  // Lets the scroll area resize pctTP to the viewport's width; otherwise the axis frames would not
  // follow it.
  c.pctTPOuter->setWidgetResizable(true);
  c.pctTPOuter->setFrameShape(QFrame::NoFrame);
  // With no horizontal bar, anything wider than the viewport is cut off, so an axis frame has to
  // fit the panel's width.
  c.pctTPOuter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  c.pctTPOuter->verticalScrollBar()->setObjectName("vsbTP");
  c.pctTPOuter->verticalScrollBar()->setSingleStep(5);
  c.pctTP = named(new QWidget, "pctTP");
  auto* rows = new QVBoxLayout(c.pctTP);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  // The rows show once the shaping knows how many motors the chain has.
  for (int r = 0; r < kAxisRows; ++r) {
    c.axis[r] = buildAxisRow(r);
    // An explicit hide survives the showing of the parent, and a layout gives hidden widgets no
    // space.
    c.axis[r].frmInnerAxis->setVisible(false);
    rows->addWidget(c.axis[r].frmInnerAxis);
  }
  // Takes the height left below the visible frames, so a chain of two motors keeps its frames at
  // the top instead of spreading them.
  rows->addStretch(1);
  // QScrollArea needs the widget's layout in place before this call, or the contents may not show.
  // The scroll area owns pctTP from here on.
  c.pctTPOuter->setWidget(c.pctTP);
  teachLayout->addWidget(c.pctTPOuter, 1);
  c.tpTab->addTab(teach, "Teach Pendant");

  // --- Motor Terminal ---
  auto* terminal = named(new QWidget, "tabMotorTerminal");
  auto* terminalLayout = new QVBoxLayout(terminal);
  terminalLayout->setContentsMargins(4, 4, 4, 4);
  c.lstResponse = named(new TerminalList, "lstResponse");
  terminalLayout->addWidget(c.lstResponse, 1);
  auto* request = new QHBoxLayout;
  c.txtRequest = named(new QLineEdit, "txtRequest");
  c.cmdMotorTerminalClear = named(new QPushButton("Clear All"), "cmdMotorTerminalClear");
  c.cmdMotorTerminalClear->setAutoDefault(false);
  request->addWidget(c.txtRequest, 1);
  request->addWidget(c.cmdMotorTerminalClear);
  terminalLayout->addLayout(request);
  // A plain QCheckBox keeps its caption on one line, and this one is far too long for the panel's
  // width.
  c.chkDebug = named(new WrappingCheckBox("Receive output of debug PRINT statements from SMP "
                                          "programs running on the motors."),
                     "chkDebug");
  terminalLayout->addWidget(c.chkDebug);
  c.tpTab->addTab(terminal, "Motor Terminal");

  // --- Logs ---
  auto* logs = named(new QWidget, "tabLogs");
  auto* logsLayout = new QVBoxLayout(logs);
  logsLayout->setContentsMargins(4, 4, 4, 4);
  c.logList = named(new QListWidget, "logList");
  logsLayout->addWidget(c.logList, 1);
  c.frmInnerLogSelection = named(new QGroupBox, "frmInnerLogSelection");
  auto* selection = new QVBoxLayout(c.frmInnerLogSelection);
  selection->setContentsMargins(6, 4, 6, 4);
  auto* selectionLabel = new QLabel("Show only logs with selected and higher levels");
  // Without wrapping, the label's single line would set a minimum width for the whole tab.
  selectionLabel->setWordWrap(true);
  selection->addWidget(selectionLabel);
  auto* options = new QHBoxLayout;
  c.optInfo = named(new QRadioButton("Info"), "optInfo");
  c.optError = named(new QRadioButton("Error"), "optError");
  c.optWarn = named(new QRadioButton("Warning"), "optWarn");
  c.optAll = named(new QRadioButton("All"), "optAll");
  // The buttons exclude each other because they end up with the same parent, frmInnerLogSelection.
  // None is checked here, and logFilterPasses lets every level through until one is.
  for (QRadioButton* option : {c.optInfo, c.optError, c.optWarn, c.optAll})
    options->addWidget(option);
  selection->addLayout(options);
  logsLayout->addWidget(c.frmInnerLogSelection);
  c.cmdClearLogs = named(new QPushButton("Clear Logs"), "cmdClearLogs");
  c.cmdClearLogs->setAutoDefault(false);
  // The alignment keeps the button at its natural width; without it the layout would stretch it
  // across the tab.
  logsLayout->addWidget(c.cmdClearLogs, 0, Qt::AlignLeft);
  // Tabs are numbered in the order they are added, so this one has index 2. showLoggedMessage
  // brings the logs to the front by index, through kLogsTab, so a change of order here must be
  // matched there.
  c.tpTab->addTab(logs, "Logs");
}

}  // namespace tavlo::shell
