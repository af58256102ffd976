// The "State" section and the saved window state, on the real per-user settings file.
#include <gtest/gtest.h>

#include <QSettings>
#include <QWidget>

#include "app/shell/state_settings.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// Values go in through saveState or saveWindowState and are checked by reading them back through
// getState, isStateSaved or restoreWindowState on real widgets; the last test also opens the
// settings file itself. googletest builds a new object for each test, so the fixture is set up and
// logged in before each body runs.
class StateSettingsTest : public ::testing::Test {
 protected:
  StateSettingsTest() {
    fixture.setUpShellState();
    fixture.logAsDeveloper();
  }
  ShellFixture fixture;
};

TEST_F(StateSettingsTest, GetStateGivesTheDefaultUntilAKeyHoldsAText) {
  EXPECT_EQ(getState("InteractiveDatabase", "data.mdb"), "data.mdb");
  EXPECT_EQ(getState("InteractiveDatabase"), "");
  EXPECT_FALSE(isStateSaved("InteractiveDatabase"));
  saveState("InteractiveDatabase", "");
  EXPECT_EQ(getState("InteractiveDatabase", "data.mdb"), "");
  // A stored empty text replaces the caller's default but still counts as not saved, so
  // isStateSaved can't tell it from a missing key.
  EXPECT_FALSE(isStateSaved("InteractiveDatabase"));
  saveState("InteractiveDatabase", "plant.mdb");
  // Key lookup ignores case.
  EXPECT_EQ(getState("interactivedatabase", "data.mdb"), "plant.mdb");
  EXPECT_TRUE(isStateSaved("InteractiveDatabase"));
  saveState("file1", int64_t{42});
  EXPECT_EQ(getState("file1"), "42");
}

TEST_F(StateSettingsTest, RestoreWindowStateTable) {
  struct Case {
    const char* name;
    const char* top;
    const char* left;
    const char* height;
    const char* width;
    QPoint position;
    QSize size;
    // Null means the log isn't checked for that row, not that it must stay silent.
    const char* logged;
  };
  QWidget probe;
  // Expected pixels depend on the screen, so they are computed at run time, per axis; at 96 dots
  // per inch, 1500 twips make 100 pixels.
  auto px = [&](double twips, Qt::Orientation o) { return pixelsFromTwips(twips, &probe, o); };
  // The texts run top, left, height, width, while QPoint and QSize take the horizontal value
  // first. A negative or malformed position becomes 0, and a height of 0 or a width of -20 becomes
  // 100 twips.
  const Case cases[] = {
      {"Plain", "1500", "3000", "4500", "6000",
       QPoint(px(3000, Qt::Horizontal), px(1500, Qt::Vertical)),
       QSize(px(6000, Qt::Horizontal), px(4500, Qt::Vertical)), nullptr},
      {"Above", "-300", "150", "4500", "6000", QPoint(px(150, Qt::Horizontal), 0),
       QSize(px(6000, Qt::Horizontal), px(4500, Qt::Vertical)),
       "WindowTop for Above is -300. Setting to 0"},
      {"Left", "150", "-45.5x", "4500", "6000", QPoint(0, px(150, Qt::Vertical)),
       QSize(px(6000, Qt::Horizontal), px(4500, Qt::Vertical)),
       "WindowLeft for Left is -45.5x. Setting to 0"},
      {"Flat", "0", "0", "0", "-20", QPoint(0, 0),
       QSize(px(100, Qt::Horizontal), px(100, Qt::Vertical)), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name prefixes the keys, so no row reads another row's values.
    const std::string n = c.name;
    saveState(n + "WindowTop", c.top);
    saveState(n + "WindowLeft", c.left);
    saveState(n + "WindowHeight", c.height);
    saveState(n + "WindowWidth", c.width);
    QWidget window;
    restoreWindowState(n, window);
    EXPECT_EQ(window.pos(), c.position);
    EXPECT_EQ(window.size(), c.size);
    if (c.logged) {
      EXPECT_NE(fixture.logText().find(c.logged), std::string::npos);
    }
  }
}

TEST_F(StateSettingsTest, AWindowNeverSavedKeepsItsDesignAndGetsTheNormalState) {
  QWidget window;
  window.setGeometry(40, 50, 300, 200);
  // Maximized first, so that the reset to the normal state shows even when no values are stored.
  window.setWindowState(Qt::WindowMaximized);
  restoreWindowState("Never", window);
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_NE(fixture.logText().find("Couldn't get window state for Never in registry"),
            std::string::npos);
}

TEST_F(StateSettingsTest, AProgramPathAsWindowNameIsOneKeyAndRoundTrips) {
  // QSettings takes a slash in a key as a group separator, and the literal %2F must not come back
  // as a slash.
  for (const std::string& name :
       {std::string("/home/op/programs/pick place.mmp"), std::string("C:\\programs\\a%2F.smp")}) {
    SCOPED_TRACE(name);
    QWidget saved;
    saved.move(60, 90);
    saved.resize(420, 310);
    saveWindowState(name, saved);
    QWidget restored;
    restoreWindowState(name, restored);
    EXPECT_EQ(restored.pos(), QPoint(60, 90));
    EXPECT_EQ(restored.size(), QSize(420, 310));
    EXPECT_TRUE(isStateSaved(name + "WindowHeight"));
  }
  // Every value sits in the one section: no group was made of a path's folders.
  SettingsKey key = SettingsStore::create(kStateKeyPath, SettingsScope::User);
  QSettings file(QString::fromStdString(key.filePath()), QSettings::IniFormat);
  EXPECT_EQ(file.childGroups(), QStringList{"State"});
  file.beginGroup("State");
  // Two names times four values each: top, left, height and width.
  EXPECT_EQ(file.childKeys().size(), 8);
  // childKeys leaves out keys in nested groups, so a split path would show up here.
  EXPECT_TRUE(file.childGroups().isEmpty());
  EXPECT_NE(fixture.logText().find("Saving window state for /home/op/programs/pick place.mmp in "
                                   "registry"),
            std::string::npos);
}

}  // namespace
}  // namespace tavlo::shell
