// The main window as designed, offscreen on the shell fixture's direct start: menu bar, toolbar,
// status panels and the named controls of the right-hand panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/bgr_color.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/status_panels.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// The entries of a menu: name, caption and shortcut ("-" for a separator), hidden ones marked.
std::vector<std::string> entries(const QWidget& menu) {
  // Taking a QWidget lets the menu bar and the drop-down menus share this helper, since actions()
  // belongs to QWidget. It lists actions in their order on the widget, so comparing the whole
  // vector checks order and completeness as well as the texts.
  std::vector<std::string> listed;
  for (const QAction* action : menu.actions()) {
    // An entry named mnuExit with caption Exit and shortcut Ctrl+Q becomes "mnuExit|Exit|Ctrl+Q".
    // A separator shows "-" in place of its text, while an empty caption leaves nothing between
    // the bars, as in "mnuMRUFile_0||hidden".
    std::string entry = action->objectName().toStdString() + "|" +
                        (action->isSeparator() ? "-" : action->text().toStdString());
    if (!action->shortcut().isEmpty()) entry += "|" + action->shortcut().toString().toStdString();
    // This is the action's own visible flag, not whether it is on screen, so it can be read while
    // the menu is closed.
    if (!action->isVisible()) entry += "|hidden";
    listed.push_back(entry);
  }
  return listed;
}

// Finds a menu by object name below the window. The callers dereference the result directly, so
// the name must be that of an existing QMenu.
QMenu* menu(QWidget& main, const char* name) {
  return ShellFixture::control<QMenu>(&main, name);
}

// GoogleTest builds a new object of this class for each TEST_F, so a window started in one test
// does not carry its state into the next. The window reference is used within the test body, while
// the fixture is alive.
class MainWindowFrameTest : public ::testing::Test {
 protected:
  ShellFixture fixture;
};

TEST_F(MainWindowFrameTest, TheMenuBarHoldsTheEntriesInDesignOrder) {
  // One motor keeps the homing menu short: it gets the pair with suffix _0, captioned Motor1.
  // Names count from zero, captions from one.
  MainWindow& main = fixture.startDirectly({.motors = 1});
  using Entries = std::vector<std::string>;
  // The names listed here are those of the menus' actions. The lookups below find the QMenu
  // objects under the same names, so a rename has to cover both.
  EXPECT_EQ(entries(*main.menuBar()),
            (Entries{"mnuFile|File", "mnuConfiguration|Configuration", "mnuFullHelp|Help",
                     "mnuTBHelp|Help|hidden", "mnuInvisible|Invisible Menu|hidden"}));
  // The recent-file entry and its separator start hidden, so the user sees Exit directly after the
  // separator that follows Import.
  EXPECT_EQ(
      entries(*menu(main, "mnuFile")),
      (Entries{"mnuNewProgram|New Program...|Ctrl+N", "mnuOpenProgram|Open Program...|Ctrl+O",
               "mnuViewSeparator20|-", "mnuImport|Import...", "mnuViewSeparator5|-",
               "mnuMRUFile_0||hidden", "mnuViewSeparatorMRU|-|hidden", "mnuExit|Exit|Ctrl+Q"}));
  // Debug is hidden for the role this start uses; the load test expects it visible for a
  // developer.
  EXPECT_EQ(entries(*menu(main, "mnuConfiguration")),
            (Entries{"mnuCalibration|Calibration", "mnuLinearSlides|Settings...",
                     "mnuViewSeparator4|-|hidden", "mnuAdministration|Administration...|hidden",
                     "mnuDebug|Debug|hidden"}));
  EXPECT_EQ(entries(*menu(main, "mnuCalibration")),
            (Entries{"mnuHome|Perform Homing", "mnuTuneMotors|Tune Motors"}));
  EXPECT_EQ(entries(*menu(main, "mnuHome")),
            (Entries{"mnuHomeAllNegative|All - Negative Direction (Default)",
                     "mnuHomeAllPositive|All - Positive Direction", "mnuViewSeparator3|-",
                     "mnuHomeMotorNegative_0|Motor1 - Negative Direction (Default)",
                     "mnuHomeMotorPositive_0|Motor1 - Positive Direction"}));
  EXPECT_EQ(
      entries(*menu(main, "mnuFullHelp")),
      (Entries{"mnuLaunchHelp|Using Tavlo Operating Software...", "mnuHelpSeparator1|-",
               "mnuSMPRef|SMP Language Reference", "mnuHelpSeparator2|-",
               "mnuMMPRef|MMP Language Reference", "mnuTAVLORef|Tavlo Command Reference",
               "mnuEXCELRef|EXCEL Command Reference", "mnuHMIRef|HMI Command Reference",
               "mnuVISIONRef|VISION Command Reference", "mnuSERIALRef|SERIAL Command Reference",
               "mnuHelpSeparator3|-", "mnuSamplePrograms|Sample Programs", "mnuHelpSeparator|-",
               "mnuAbout|About Tavlo Operating Software"}));
  // This Help menu is hidden in the menu bar, yet its entries carry no hidden mark: hiding a
  // menu's action leaves the flags of the actions inside it alone.
  EXPECT_EQ(entries(*menu(main, "mnuTBHelp")),
            (Entries{"mnuTBLaunchHelp|Using Tavlo Operating Software...", "mnuHelpSeparator10|-",
                     "mnuTBBCDProgrammingHelp|Creating BCD Programs", "mnuHelpSeparator11|-",
                     "mnuAbout2|About Tavlo Operating Software"}));
  EXPECT_EQ(entries(*menu(main, "mnuInvisible")),
            (Entries{"mnuInvisibleNodeCreate|Invisible Node Create",
                     "mnuInvisibleGraphics|InvisibleGraphics"}));
  EXPECT_EQ(entries(*menu(main, "mnuInvisibleNodeCreate")),
            (Entries{"mnuInsertNode|Insert New Point Before Selected Point",
                     "mnuCopyNode|Copy Selected Point",
                     "mnuPasteNode|Paste Copied Point Before Selected Point"}));
  EXPECT_EQ(entries(*menu(main, "mnuInvisibleGraphics")),
            (Entries{"mnuGraphicsGrid|Grid...", "mnuSnapToGrid|Snap to grid",
                     "mnuSwitchAxes|Switch X-Y Axes", "mnuGraphicsClearAll|Clear All"}));
  // entries() does not record check marks, so the two entries that start checked are tested here.
  for (const char* marked : {"mnuSnapToGrid", "mnuSwitchAxes"}) {
    QAction* entry = ShellFixture::control<QAction>(&main, marked);
    EXPECT_TRUE(entry->isCheckable() && entry->isChecked()) << marked;
  }
}

TEST_F(MainWindowFrameTest, TheToolbarHoldsItsEntriesWithCaptionsTipsAndPictures) {
  MainWindow& main = fixture.startDirectly({.motors = 2, .company = "zeq"});
  struct Entry {
    const char* key;
    const char* caption;
    const char* tip;
    const char* picture;
  };
  // Virtual motors keep the simulation button; the company "zeq" names the company button.
  const Entry expected[] = {
      {"tbCompany", "Zeq", "Zeq Programming", "zeq"},
      {"tbCompanySeparator", "", "", ""},
      {"tbConfiguration", "Configuration", "Configure motor and general properties", "scales"},
      {"tbConfigSeparator", "", "", ""},
      {"tbDatasets", "Datasets", "Create Position Data", "dataset"},
      {"tbPrograms", "Programs", "Open the most recently edited program", "program"},
      {"tbProgramsSeparator", "", "", ""},
      {"tbSimulation", "Simulation", "Display Simulation", "tavlo"},
      {"tbSimulationSeparator", "", "", ""},
      {"tbDiagnostics", "Diagnostics", "Run Diagnostics to recover from errors.", "wrench"},
      {"tbMotorMonitor", "Monitor", "Monitor motors for various parameters", "motor"},
      {"tbTuner", "Tuner", "Tune the motors", "graph"},
      {"tbCalculator", "Unit Conversion", "Convert units among MM, IN and DVU", "calc2"},
      {"tbStop", "Stop", "Stop All Motor Motion", "stop"},
  };
  // The loop below uses one index for both the table and this list, so the sizes must match first;
  // ASSERT ends the test before a shorter list could be read past its end. The cast brings the
  // unsigned array size to Qt's signed size type.
  const QList<QAction*> actions = main.controls().tbMain->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Entry& e = expected[i];
    const QAction* action = actions[static_cast<qsizetype>(i)];
    SCOPED_TRACE(e.key);
    EXPECT_EQ(action->objectName(), e.key);
    // An empty caption in the table stands for a separator. Such rows are checked for name and
    // kind, then skipped, because their tip and picture columns hold no expectation.
    EXPECT_EQ(action->isSeparator(), *e.caption == '\0');
    if (action->isSeparator()) continue;
    EXPECT_EQ(action->text(), e.caption);
    EXPECT_EQ(action->toolTip(), e.tip);
    // An icon cannot be compared with a picture name, so the test reads the key kept as a dynamic
    // property and then checks that an icon was really set. A missing property would read as an
    // empty string and fail the comparison.
    EXPECT_EQ(action->property("pictureKey").toString(), e.picture);
    EXPECT_FALSE(action->icon().isNull());
  }
  // Programs and Diagnostics run their own command and drop down their entries.
  const struct {
    const char* key;
    std::vector<std::string> menu;
  } dropDowns[] = {
      {"tbPrograms",
       {"tbProgramsNewProgram|New program...", "tbProgramsOpenProgram|Open Program..."}},
      {"tbDiagnostics", {"tbReleaseConnection|Release Connection"}}};
  for (const auto& d : dropDowns) {
    QAction* action = ShellFixture::control<QAction>(&main, d.key);
    // The toolbar creates the button for an action itself, so it is reached through
    // widgetForAction. The cast gives null for a widget of another kind, which the assertion
    // catches before the button is used.
    auto* button = qobject_cast<QToolButton*>(main.controls().tbMain->widgetForAction(action));
    ASSERT_NE(button, nullptr) << d.key;
    // With MenuButtonPopup the arrow opens the menu and a click on the rest of the button triggers
    // the action; InstantPopup would take the click for the menu.
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_NE(action->menu(), nullptr);
    EXPECT_EQ(entries(*action->menu()), d.menu);
  }
}

TEST_F(MainWindowFrameTest, TheRightHandPanelHoldsEveryNamedControl) {
  MainWindow& main = fixture.startDirectly({.motors = 3});
  // A null text means that the name and class are checked but no caption is compared.
  const struct {
    const char* name;
    const char* className;
    const char* text;
  } controls[] = {
      {"pctRHS", "QWidget", nullptr},
      {"tpTab", "QTabWidget", nullptr},
      {"frmInnerSpeed", "QGroupBox", "Acceleration and Speed values"},
      {"sldPercentageSpeed", "QSlider", nullptr},
      {"sldPercentageAcceleration", "QSlider", nullptr},
      {"chkMonitor", "QCheckBox", "Monitor All"},
      {"chkVisualTrace", "QCheckBox", "Visual Trace"},
      {"pctTPOuter", "QScrollArea", nullptr},
      {"pctTP", "QWidget", nullptr},
      {"txtRequest", "QLineEdit", nullptr},
      {"lstResponse", "QListWidget", nullptr},
      {"cmdMotorTerminalClear", "QPushButton", "Clear All"},
      {"chkDebug", "QCheckBox",
       "Receive output of debug PRINT statements from SMP programs running on the motors."},
      {"logList", "QListWidget", nullptr},
      {"frmInnerLogSelection", "QGroupBox", nullptr},
      {"optInfo", "QRadioButton", "Info"},
      {"optError", "QRadioButton", "Error"},
      {"optWarn", "QRadioButton", "Warning"},
      {"optAll", "QRadioButton", "All"},
      {"cmdClearLogs", "QPushButton", "Clear Logs"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    // findChild searches the whole tree below the window, so a control may move to another
    // container without failing this test, as long as its name stays.
    auto* control = main.findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr);
    // inherits() also accepts a subclass of the named class. On failure the message gives the
    // actual class.
    EXPECT_TRUE(control->inherits(c.className)) << control->metaObject()->className();
    if (!c.text) continue;
    // A group box has a title, while check boxes, radio buttons and push buttons share the text of
    // QAbstractButton, so the two casts cover the captioned rows of the table.
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(box->title(), c.text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      EXPECT_EQ(button->text(), c.text);
    }
  }
  // Eight rows of each control array.
  const struct {
    const char* name;
    const char* className;
    const char* text;
  } rows[] = {{"frmInnerAxis", "QGroupBox", nullptr},
              {"txtPosition", "QLineEdit", nullptr},
              {"cmdNegative", "QPushButton", nullptr},
              {"cmdPositive", "QPushButton", nullptr},
              {"shpNegativeLimit", "tavlo::shell::ShapeIndicator", nullptr},
              {"shpPositiveLimit", "tavlo::shell::ShapeIndicator", nullptr},
              {"shpPositionError", "tavlo::shell::ShapeIndicator", nullptr},
              {"shpMotorServo", "tavlo::shell::ShapeIndicator", nullptr},
              {"frmInnerMonitor", "QGroupBox", nullptr},
              {"chkMotorServo", "QCheckBox", "Motor Servo"},
              {"chkAutoBrake", "QCheckBox", "Auto Brake is ON"}};
  for (const auto& row : rows) {
    // The window was started with three motors, yet the rows up to suffix _7 must exist too: the
    // number of motors does not decide which controls are created.
    for (int r = 0; r < kAxisRows; ++r) {
      const QString name = QString(row.name) + "_" + QString::number(r);
      SCOPED_TRACE(name.toStdString());
      QWidget* control = main.findChild<QWidget*>(name);
      ASSERT_NE(control, nullptr);
      // For an indicator the cast itself proves the class, so its resting colour is checked
      // instead. If a "shp" control were of another class, the cast would fail and the else branch
      // would report the wrong class name.
      if (auto* indicator = dynamic_cast<ShapeIndicator*>(control)) {
        EXPECT_EQ(indicator->fillColor(), 0xE0E0E0u);
      } else {
        EXPECT_TRUE(control->inherits(row.className)) << control->metaObject()->className();
      }
      if (row.text) {
        EXPECT_EQ(qobject_cast<QAbstractButton*>(control)->text(), row.text);
      }
    }
    // Suffix _8 would be a ninth row, so this sets the upper end of each array.
    EXPECT_EQ(main.findChild<QWidget*>(QString(row.name) + "_8"), nullptr);
  }
  const MainWindowControls& c = main.controls();
  // Index 7 in the controls structure and suffix _7 in the name must lead to the same object,
  // since code may reach a control either way.
  EXPECT_EQ(c.axis[7].txtPosition, main.findChild<QLineEdit*>("txtPosition_7"));
  ASSERT_EQ(c.tpTab->count(), 3);
  EXPECT_EQ(c.tpTab->tabText(0), "Teach Pendant");
  EXPECT_EQ(c.tpTab->tabText(1), "Motor Terminal");
  EXPECT_EQ(c.tpTab->tabText(2), "Logs");
  EXPECT_EQ(c.pctTPOuter->widget(), c.pctTP);
  EXPECT_EQ(c.pctTPOuter->verticalScrollBar()->objectName(), "vsbTP");
  EXPECT_EQ(c.pctTPOuter->verticalScrollBar()->singleStep(), 5);
  // A slider clamps setValue to its range, so with limits of 0 and 100 the values 35 and 80 used
  // below come back unchanged.
  for (const QSlider* slider : {c.sldPercentageSpeed, c.sldPercentageAcceleration}) {
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
  }
  // The operations give the sliders' percentages.
  c.sldPercentageSpeed->setValue(35);
  c.sldPercentageAcceleration->setValue(80);
  // Reading through the MainWindowOperations base checks the interface that other code sees. The
  // two values differ, so swapped sliders would show.
  const MainWindowOperations& operations = main;
  EXPECT_EQ(operations.speedPercentage(), 35);
  EXPECT_EQ(operations.accelerationPercentage(), 80);
  // The motor panels come after these five keys, and mid(0, 5) leaves them out; the load test
  // compares the complete list.
  EXPECT_EQ(statusPanelKeys(*main.statusBar()).mid(0, 5),
            (QStringList{"time", "db", "port", "unit", "message"}));
}

// The value is laid out as 0xBBGGRR, the reverse of the usual web order. For example 0x8080FF has
// FF in the low byte, giving red 255, then green 128 and blue 128.
TEST(BgrColor, TheLowByteIsRed) {
  EXPECT_EQ(bgrColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(bgrColor(0xFF), QColor(255, 0, 0));
  EXPECT_EQ(bgrColor(0xC000), QColor(0, 192, 0));
  EXPECT_EQ(bgrColor(0x8080FF), QColor(255, 128, 128));
  EXPECT_EQ(bgrColor(0x800080), QColor(128, 0, 128));
  // The way back gives 0x80FF80 with the top byte zero although the colour is opaque, so alpha is
  // not part of the value.
  EXPECT_EQ(bgrValue(QColor(128, 255, 128)), 0x80FF80u);
  EXPECT_EQ(bgrValue(bgrColor(0xE0E0E0)), 0xE0E0E0u);
}

}  // namespace
}  // namespace tavlo::shell
