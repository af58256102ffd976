// The named controls of the main window, as the files that give them behaviour reach them. Every
// control carries its form name as object name; row r of a control array is "name_r"
// (txtPosition_0 ... txtPosition_7), and row r belongs to the motor with chain index r + 1.
// Menu entries (submenus included) and toolbar entries are QActions of their names; a submenu is
// also a QMenu of the same name.
#pragma once

#include <array>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QString;
class QScrollArea;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;

namespace tavlo::shell {

class ShapeIndicator;

// The axis rows of the teach pendant: one per motor the chain can hold.
inline constexpr int kAxisRows = 8;

// One axis frame of the teach pendant.
struct AxisRow {
  QGroupBox* frmInnerAxis = nullptr;
  QLineEdit* txtPosition = nullptr;
  QPushButton* cmdNegative = nullptr;
  QPushButton* cmdPositive = nullptr;
  ShapeIndicator* shpNegativeLimit = nullptr;
  ShapeIndicator* shpPositiveLimit = nullptr;
  ShapeIndicator* shpPositionError = nullptr;
  ShapeIndicator* shpMotorServo = nullptr;
  QGroupBox* frmInnerMonitor = nullptr;
  QCheckBox* chkMotorServo = nullptr;
  QCheckBox* chkAutoBrake = nullptr;
};

struct MainWindowControls {
  // --- Menu bar (the entries the frame and the shaping act on; every other entry is found by
  // name) ---
  QMenu* mnuFile = nullptr;
  QMenu* mnuConfiguration = nullptr;
  QMenu* mnuCalibration = nullptr;
  QMenu* mnuHome = nullptr;
  QMenu* mnuFullHelp = nullptr;
  QMenu* mnuTBHelp = nullptr;
  QMenu* mnuInvisible = nullptr;
  QMenu* mnuInvisibleNodeCreate = nullptr;
  QMenu* mnuInvisibleGraphics = nullptr;
  QAction* mnuDebug = nullptr;
  QAction* mnuSnapToGrid = nullptr;
  QAction* mnuSwitchAxes = nullptr;
  // Homing entries of the motors, created as the motors need them (entry 0 at design).
  std::array<QAction*, kAxisRows> mnuHomeMotorNegative{};
  std::array<QAction*, kAxisRows> mnuHomeMotorPositive{};

  // --- Toolbar ---
  QToolBar* tbMain = nullptr;

  // --- Status bar: panels by key (statusPanel) ---
  QStatusBar* statusBar = nullptr;

  // --- Right-hand panel ---
  QWidget* pctRHS = nullptr;
  QTabWidget* tpTab = nullptr;
  // Teach Pendant
  QGroupBox* frmInnerSpeed = nullptr;
  QSlider* sldPercentageSpeed = nullptr;
  QSlider* sldPercentageAcceleration = nullptr;
  QCheckBox* chkMonitor = nullptr;
  QCheckBox* chkVisualTrace = nullptr;
  QScrollArea* pctTPOuter = nullptr;
  QWidget* pctTP = nullptr;
  std::array<AxisRow, kAxisRows> axis{};
  // Motor Terminal
  QLineEdit* txtRequest = nullptr;
  // A TerminalList (terminal_list.h).
  QListWidget* lstResponse = nullptr;
  QPushButton* cmdMotorTerminalClear = nullptr;
  QCheckBox* chkDebug = nullptr;
  // Logs
  QListWidget* logList = nullptr;
  QGroupBox* frmInnerLogSelection = nullptr;
  QRadioButton* optInfo = nullptr;
  QRadioButton* optError = nullptr;
  QRadioButton* optWarn = nullptr;
  QRadioButton* optAll = nullptr;
  QPushButton* cmdClearLogs = nullptr;

  // --- Timers ---
  QTimer* tmrStatusDisplay = nullptr;
  QTimer* tmrMultithreadStartHack = nullptr;
  // Ticks every 100 ms while a motor's status icon blinks, otherwise off.
  QTimer* tmrMotorBlink = nullptr;
  // The jog buttons' one-shot timer (300 ms).
  QTimer* tmrJog = nullptr;
  // The position monitor (20 ms with simulated motors, 200 ms with real ones).
  QTimer* tmrMonitor = nullptr;
  // The motor terminal's listen-only reader (200 ms).
  QTimer* tmrMotorTerminal = nullptr;
};

// Gives a toolbar entry the picture of smallImages of that key (its property "pictureKey"); the
// empty key takes the picture away.
void setEntryPicture(QAction& entry, const QString& pictureKey);

// The tabs of tpTab.
inline constexpr int kTeachPendantTab = 0;
inline constexpr int kMotorTerminalTab = 1;
inline constexpr int kLogsTab = 2;

}  // namespace tavlo::shell
