// The main window's load and its shaping by profile and role, offscreen on the shell fixture's
// direct start (the real library with virtual motors or the motor-chain emulator on a
// pseudo-terminal): one row per case of motors, company, profile and role.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <map>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "library/foundation/user.h"
#include "platform/member_table.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;
using Texts = std::vector<std::string>;

constexpr int16_t kOperator = korrin::UserRoles::OPERATOR;
constexpr int16_t kDeveloper = korrin::UserRoles::DEVELOPER;

// Turns Qt strings into UTF-8 std::strings so that a list from the window can be compared in one
// step with the expected Texts, order included.
Texts texts(const QStringList& list) {
  Texts out;
  for (const QString& text : list)
    out.push_back(utf8(text));
  return out;
}

// The visible entries of a menu, by name.
Texts visibleEntries(const QMenu& menu) {
  // Separators are actions too and stay in the list, which is why homingEntries() includes
  // mnuViewSeparator3.
  Texts out;
  for (const QAction* action : menu.actions())
    if (action->isVisible()) out.push_back(utf8(action->objectName()));
  return out;
}

// The jog captions of the visible axis rows, "-X/+X".
Texts jogCaptions(const MainWindow& main) {
  // isVisibleTo the parent tells whether the row would show once its parent does. Plain
  // isVisible() would also depend on the current tab and on the window being shown, so a row on a
  // tab in the background would be missed.
  Texts out;
  for (const AxisRow& row : main.controls().axis)
    if (row.frmInnerAxis->isVisibleTo(row.frmInnerAxis->parentWidget()))
      out.push_back(utf8(row.cmdNegative->text() + "/" + row.cmdPositive->text()));
  return out;
}

// "(none)" keeps a missing panel apart from an empty one. With virtual motors the "port" text is
// expected to be empty, and a panel that did not exist would then fail instead of passing.
QString panelText(const MainWindow& main, const char* key) {
  const QLabel* panel = statusPanel(*main.controls().statusBar, key);
  return panel ? panel->text() : "(none)";
}

QString panelTip(const MainWindow& main, const char* key) {
  const QLabel* panel = statusPanel(*main.controls().statusBar, key);
  return panel ? panel->toolTip() : "(none)";
}

// One row of the test table: start is what the fixture is given, name labels failures, and the
// fields from message to calibration are the expected results. toolbar, panels, jogs and homing
// are compared whole, so their order matters.
struct LoadCase {
  const char* name;
  ShellFixture::DirectStart start;
  const char* message;
  Texts toolbar;
  Texts panels;
  Texts jogs;
  Texts homing;
  bool calibration;
  const char* scene;  // screenshot, or null
};

// The toolbar of the complete profile with virtual motors and no company. Emulated motors lose the
// simulation button and its separator, so that case writes its list out.
const Texts kCompleteToolbar = {"tbConfiguration",
                                "tbConfigSeparator",
                                "tbDatasets",
                                "tbPrograms",
                                "tbProgramsSeparator",
                                "tbSimulation",
                                "tbSimulationSeparator",
                                "tbDiagnostics",
                                "tbMotorMonitor",
                                "tbTuner",
                                "tbCalculator",
                                "tbStop"};
const Texts kFixedPanels = {"time", "db", "port", "unit", "message"};

// The first list is taken by value and extended as a copy, so the shared constants stay unchanged.
// with(kFixedPanels, {"motor1"}) gives the five fixed keys followed by motor1.
Texts with(Texts first, const Texts& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The negative entries come first, then the positive ones: two motors give Negative_0, Negative_1,
// Positive_0, Positive_1 after the three general entries.
Texts homingEntries(int motors) {
  Texts out = {"mnuHomeAllNegative", "mnuHomeAllPositive", "mnuViewSeparator3"};
  // Without motors the entries of row 0 still remain in the menu, so zero counts as one here. The
  // user cannot reach them, because the Calibration menu is disabled in that case.
  for (int r = 0; r < std::max(motors, 1); ++r)
    out.push_back("mnuHomeMotorNegative_" + std::to_string(r));
  for (int r = 0; r < std::max(motors, 1); ++r)
    out.push_back("mnuHomeMotorPositive_" + std::to_string(r));
  return out;
}

TEST(MainWindowLoad, EachCaseOfMotorsCompanyProfileAndRoleLoadsItsShape) {
  // The rows mix the settings instead of trying every combination. Under profile "1" the company
  // button is expected even where no company is given, and there three motors jog as X, Y and Z
  // while four jog as X1 to X4.
  const LoadCase cases[] = {
      {"no motors, operator",
       {.motors = 0, .role = kOperator},
       "0 Motor found.",
       kCompleteToolbar,
       kFixedPanels,
       {},
       homingEntries(0),
       false,
       "main-0-motors"},
      {"one motor, developer, company zeq",
       {.motors = 1, .role = kDeveloper, .company = "zeq"},
       "1 Motor found.",
       with({"tbCompany", "tbCompanySeparator"}, kCompleteToolbar),
       with(kFixedPanels, {"motor1"}),
       {"-X/+X"},
       homingEntries(1),
       true,
       nullptr},
      {"three emulated motors, operator",
       {.motors = 3, .emulated = true, .types = {1, 2, 4}, .role = kOperator},
       "3 Motors found.",
       Texts{"tbConfiguration", "tbConfigSeparator", "tbDatasets", "tbPrograms",
             "tbProgramsSeparator", "tbDiagnostics", "tbMotorMonitor", "tbTuner", "tbCalculator",
             "tbStop"},
       with(kFixedPanels, {"motor1", "motor2", "motor3"}),
       {"-X/+X", "-Y/+Y", "-Z/+Z"},
       homingEntries(3),
       true,
       "main-3-motors-operator"},
      {"three motors, developer",
       {.motors = 3, .role = kDeveloper},
       "3 Motors found.",
       kCompleteToolbar,
       with(kFixedPanels, {"motor1", "motor2", "motor3"}),
       {"-X/+X", "-Y/+Y", "-Z/+Z"},
       homingEntries(3),
       true,
       "main-3-motors-developer"},
      {"four motors, Vandry/Oskel, developer, company brenik",
       {.motors = 4, .role = kDeveloper, .company = "brenik", .profile = "1"},
       "4 Motors found.",
       Texts{"tbCompany", "tbCompanySeparator", "tbConfiguration", "tbConfigSeparator",
             "tbSimulation", "tbSimulationSeparator", "tbDiagnostics", "tbMotorMonitor", "tbStop"},
       with(kFixedPanels, {"motor1", "motor2", "motor3", "motor4"}),
       {"-X1/+X1", "-X2/+X2", "-X3/+X3", "-X4/+X4"},
       homingEntries(4),
       true,
       nullptr},
      {"two motors, operator, a company without a picture",
       {.motors = 2, .role = kOperator, .company = "ACME works"},
       "2 Motors found.",
       with({"tbCompany", "tbCompanySeparator"}, kCompleteToolbar),
       with(kFixedPanels, {"motor1", "motor2"}),
       {"-X/+X", "-Y/+Y"},
       homingEntries(2),
       true,
       nullptr},
      {"three motors, Vandry/Oskel, operator",
       {.motors = 3, .types = {2, 2, 4}, .role = kOperator, .profile = "1"},
       "3 Motors found.",
       Texts{"tbCompany", "tbCompanySeparator", "tbConfiguration", "tbConfigSeparator",
             "tbSimulation", "tbSimulationSeparator", "tbDiagnostics", "tbMotorMonitor", "tbStop"},
       with(kFixedPanels, {"motor1", "motor2", "motor3"}),
       {"-X/+X", "-Y/+Y", "-Z/+Z"},
       homingEntries(3),
       true,
       "main-vandry-oskel"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own fixture, destroyed at the end of the pass, so main and controls must
    // not be kept beyond the loop body.
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly(c.start);
    const MainWindowControls& controls = main.controls();
    const bool developer = c.start.role == kDeveloper;
    // The profile is given as text, hence the comparison with a string. This flag drives the
    // expected menus and company below.
    const bool tamble = c.start.profile == "1";
    const int n = c.start.motors;
    // The emulator's chain is asked for its port just in the emulated case; with virtual motors
    // the expected port is empty.
    const std::string port = c.start.emulated ? fixture.chain().portName() : "";

    // The message uses "Motor" for 0 and 1 and "Motors" from 2 on, so its wording is in the table.
    // The port tip says "Motors" for any count, and with an empty port it has two spaces before
    // "serial".
    EXPECT_EQ(utf8(panelText(main, "message")), c.message);
    EXPECT_EQ(utf8(panelText(main, "port")), port);
    EXPECT_EQ(utf8(panelTip(main, "port")),
              std::to_string(n) + " Motors are connected to " + port + " serial port.");
    EXPECT_EQ(texts(main.toolbarKeys()), c.toolbar);
    EXPECT_EQ(texts(statusPanelKeys(*controls.statusBar)), c.panels);
    EXPECT_EQ(jogCaptions(main), c.jogs);
    EXPECT_EQ(visibleEntries(*controls.mnuHome), c.homing);
    EXPECT_EQ(controls.mnuCalibration->menuAction()->isEnabled(), c.calibration);
    // The teach pendant and the terminal only with motors; the logs always.
    EXPECT_EQ(controls.tpTab->isTabEnabled(kTeachPendantTab), n > 0);
    EXPECT_EQ(controls.tpTab->isTabEnabled(kMotorTerminalTab), n > 0);
    EXPECT_TRUE(controls.tpTab->isTabEnabled(kLogsTab));
    // With no motors the first two tabs are disabled, so the window has to open on the logs.
    EXPECT_EQ(controls.tpTab->currentIndex(), n > 0 ? kTeachPendantTab : kLogsTab);

    // The developer's title carries the id of the thread that loaded the window. It can be
    // compared with gettid() here because the load runs on the test's own thread.
    EXPECT_EQ(utf8(main.windowTitle()),
              developer
                  ? "Tavlo Operating Software v1.9.1[Thread=" + std::to_string(::gettid()) + "]"
                  : "Tavlo Operating Software");
    EXPECT_EQ(controls.mnuDebug->isVisible(), developer);
    // Exactly one of the two Help menus is visible, depending on the profile.
    EXPECT_EQ(controls.mnuFullHelp->menuAction()->isVisible(), !tamble);
    EXPECT_EQ(controls.mnuTBHelp->menuAction()->isVisible(), tamble);
    // These entries are hidden one by one by their own flags. That also holds for the ones inside
    // mnuFullHelp, whose menu is already hidden under profile "1".
    for (const char* entry : {"mnuNewProgram", "mnuOpenProgram", "mnuImport", "mnuTuneMotors",
                              "mnuSMPRef", "mnuSamplePrograms", "mnuHelpSeparator3"})
      EXPECT_EQ(ShellFixture::control<QAction>(&main, entry)->isVisible(), !tamble) << entry;

    // The company button: Vandry/Oskel makes every user's company "bcd".
    const std::string company = tamble ? "bcd" : c.start.company;
    // The profile wins over the given company: the four-motor case starts with "brenik" and must
    // still end with "bcd".
    EXPECT_EQ(fixture.library().library().user()->userCompany(), company);
    // Without a company there is no button to examine; the toolbar list compared above already
    // shows that it is absent.
    if (!company.empty()) {
      auto* button = ShellFixture::control<QAction>(&main, "tbCompany");
      // The caption capitalises each word and lowers the rest, so "ACME works" becomes "Acme
      // Works". at() throws for a company that is not in this map, so a new company in the table
      // needs an entry here.
      const std::map<std::string, QString> captions = {
          {"bcd", "Bcd"}, {"zeq", "Zeq"}, {"brenik", "Brenik"}, {"ACME works", "Acme Works"}};
      const QString caption = captions.at(company);
      EXPECT_EQ(button->text(), caption);
      EXPECT_EQ(button->toolTip(), caption + " Programming");
      // A company without a picture of its own shows none.
      const bool known = company != "ACME works";
      EXPECT_EQ(utf8(button->property("pictureKey").toString()), known ? company : "");
      EXPECT_EQ(button->icon().isNull(), !known);
    }
    // The load's own settings.
    EXPECT_EQ(main.selectedDatasetKey(), "1");
    EXPECT_TRUE(main.servoClickEnabled());
    EXPECT_FALSE(main.jogContinuous());
    EXPECT_FALSE(controls.chkVisualTrace->isEnabled());
    EXPECT_TRUE(controls.optAll->isChecked());
    EXPECT_TRUE(controls.tmrMultithreadStartHack->isActive());
    // The login time is read back from the library's user, not taken from the clock, so the
    // comparison does not depend on when the test runs.
    EXPECT_EQ(utf8(panelTip(main, "time")), c.start.userName + " logged in at " +
                                                fixture.library().library().user()->connectTime());
    // Rows beyond the motor count are not examined, and with no motors the loop does nothing.
    for (int r = 0; r < n; ++r)
      EXPECT_FALSE(controls.axis[r].chkAutoBrake->isEnabled()) << r;
    if (c.scene) {
      testing::keepScreenshot(main, c.scene);
      // The Configuration menu as the user opens it (with "Debug" for the developer).
      QMenu& configuration = *controls.mnuConfiguration;
      // popup() returns at once, whereas exec() would wait for the user, so the open menu can be
      // captured and then hidden. It expects screen coordinates, hence mapToGlobal.
      configuration.popup(main.mapToGlobal(QPoint(40, 20)));
      testing::keepScreenshot(configuration, QString(c.scene) + "-configuration-menu");
      configuration.hide();
    }
  }
}

TEST(MainWindowLoad, AProfileThatIsNoWholeNumberTakesTheCompleteProfileWithAWarning) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .profile = "x"});
  // The two Help menus tell the profiles apart, so their visibility shows that "x" was handled
  // like the complete profile.
  EXPECT_TRUE(main.controls().mnuFullHelp->menuAction()->isVisible());
  EXPECT_FALSE(main.controls().mnuTBHelp->menuAction()->isVisible());
  EXPECT_NE(fixture.logText().find("The stored profile \"x\" is not a whole number; the complete "
                                   "profile is used."),
            std::string::npos)
      << fixture.logText();
}

TEST(MainWindowLoad, MorphWritesTheCurrentProfileBackAndIgnoresOtherValues) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .profile = "1"});
  Profile& profile = *shellState().profile;
  // morph takes this variable by reference. Starting from kProfileNotGiven asks for the current
  // profile, which is TB_PROFILE because the window was started with "1".
  int16_t requested = kProfileNotGiven;
  profile.morph("frmMain", requested);
  EXPECT_EQ(requested, ProfileConstants::TB_PROFILE);

  // A value outside 0 to 3 changes nothing.
  const QStringList panels = statusPanelKeys(*main.controls().statusBar);
  // The 7 has to come back as it was, not replaced by the current profile. The panel keys saved
  // beforehand and the still enabled Calibration menu show that the window kept its shape.
  requested = 7;
  profile.morph("frmMain", requested);
  EXPECT_EQ(requested, 7);
  EXPECT_EQ(statusPanelKeys(*main.controls().statusBar), panels);
  EXPECT_TRUE(main.controls().mnuCalibration->menuAction()->isEnabled());

  // Through the member table, as a program calls it: the variable is written back.
  std::vector<Variant> args{Variant(std::string("frmMain")), Variant(kProfileNotGiven)};
  // The arguments live in a named vector because the result is written back into args[1] and is
  // read from there after the call.
  invokeMember(profile, "morph", MemberKind::Method, args);
  EXPECT_EQ(args[1].toInteger(), ProfileConstants::TB_PROFILE);
}

// The "db" tip names the file the library loaded, also when "InteractiveDatabase" names another.
TEST(MainWindowLoad, TheDatabaseTipNamesTheLoadedFile) {
  ShellFixture fixture;
  // Saved before the start so that the setting is already in place while the window loads. The tip
  // must still name data.mdb and not plant.mdb.
  saveState("InteractiveDatabase", "plant.mdb");
  MainWindow& main = fixture.startDirectly({.motors = 1});
  EXPECT_EQ(utf8(panelTip(main, "db")), "Database = data.mdb");
}

}  // namespace
}  // namespace tavlo::shell
