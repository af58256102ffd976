// The external I/O window on the simulated external I/O of virtual mode and on the real module
// object with the EBC control on the simulated HEI library: loading, the point count, renaming,
// the monitor, hand switching, saving (table IO and the Config keys through the sqlite3 shell),
// discarding, refused numbers, a failing save, the network tool and the settings window's opener.
#include "app/devices/external_io_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/devices/device_windows.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "ebcio/ebc_comm.h"
#include "library/script/io_data.h"
#include "library/script/io_point.h"
#include "testsupport/screenshot.h"
#include "testsupport/simulated_hei.h"

namespace tavlo::devices {
namespace {

using testing::SimDevice;
using testing::SlideSettingsFixture;
using Start = SlideSettingsFixture::Options;
using Texts = std::vector<std::string>;

// Inputs "Start" (1) and "Part" (2); outputs "Clamp" (1) and "Lamp" (2).
const std::string kPoints =
    "DELETE FROM IO; INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Start', 1), "
    "(2, 'Part', 1), (1, 'Clamp', 2), (2, 'Lamp', 2);";
// The same four points as kPoints, as the sqlite3 shell prints them: number, name and type split
// by bars, one row to a line. Change the two together.
const std::string kStoredPoints = "1|Start|1\n2|Part|1\n1|Clamp|2\n2|Lamp|2\n";

// Deleting first leaves exactly one row for the key, whether or not the database already had one.
std::string configSql(const std::string& key, const std::string& value) {
  return "DELETE FROM Config WHERE keyName = '" + key +
         "'; INSERT INTO Config (keyName, keyValue) VALUES ('" + key + "', '" + value + "');";
}

// A module of one input block and three output blocks at 10.0.0.9.
SimDevice module() {
  SimDevice d;
  d.ip = "10.0.0.9";
  // The flag marks an output block. The position is the block number used by setStates: block 0
  // holds the inputs, and block 1 is the first output block.
  d.ioSlots = {{false, 0, 0}, {true, 0, 0}, {true, 0, 0}, {true, 0, 0}};
  return d;
}

// The settings window's world with the external I/O: virtual (the simulated I/O) or the real
// module object, configured for the address, on the simulated HEI library serving the module.
class ExternalIOFixture {
 public:
  // The ip is the address written to the settings, not the module's own, which stays 10.0.0.9. Any
  // other value therefore gives a start that finds no module. The sql runs after the standard rows
  // are written, so it can change or delete them.
  struct Options {
    bool real = false;
    std::string ip = "10.0.0.9";
    std::string sql = {};
  };
  // The simulated module is loaded before the settings world starts, so that the start can already
  // find it. The journal is emptied last, which leaves only the calls made after the start for a
  // test to count.
  explicit ExternalIOFixture(const Options& options) {
    vrel::registerEBCComm();
    EXPECT_TRUE(hei_.load({module()}));
    // The motor count makes the choice: none gives the real module object, two give virtual mode
    // with the simulated I/O.
    f_ = std::make_unique<SlideSettingsFixture>(
        Start{.motors = options.real ? 0 : 2,
              .sql = kPoints + configSql("ioIP", options.ip) + configSql("ioInBlocks", "1") +
                     configSql("ioOutBlocks", "3") + options.sql});
    hei_.clearJournal();
  }
  // The window is destroyed before the world it works on, and the simulated library goes last
  // because it is the first member.
  ~ExternalIOFixture() {
    window_.reset();
    f_.reset();
  }

  // Call this before window(), control() or any of the list helpers, since there is no window
  // until then.
  ExternalIOWindow& open() {
    window_ = std::make_unique<ExternalIOWindow>();
    window_->show();
    return *window_;
  }
  ExternalIOWindow& window() { return *window_; }
  SlideSettingsFixture& f() { return *f_; }
  testing::SimulatedHei& hei() { return hei_; }

  template <class T>
  T* control(const QString& name) {
    return testing::ShellFixture::control<T>(window_.get(), name);
  }
  QTreeWidget* list() { return control<QTreeWidget>("ioList"); }
  // The rows as "name/number".
  QStringList rows() {
    QStringList texts;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
      texts << list()->topLevelItem(i)->text(0) + "/" + list()->topLevelItem(i)->text(1);
    return texts;
  }
  // The rows' colours: G green, R red, B black (or the list's own text colour).
  QString colours() {
    QString text;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
      const QColor c = list()->topLevelItem(i)->foreground(0).color();
      // The match is exact, so any other shade counts as B. A row with no colour of its own
      // reports black and is B as well.
      text += c == QColor(0, 255, 0) ? "G" : c == QColor(255, 0, 0) ? "R" : "B";
    }
    return text;
  }
  QString ticks() {
    QString text;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
      text += list()->topLevelItem(i)->checkState(0) == Qt::Checked ? "1" : "0";
    return text;
  }
  void chooseType(int position) { control<QComboBox>("cmbIO")->setCurrentIndex(position); }
  // Setting the text alone does not commit it; the Return key stands for the user finishing the
  // entry.
  void enterCount(const QString& count) {
    auto* box = control<QLineEdit>("txtIONumber");
    box->setText(count);
    QTest::keyClick(box, Qt::Key_Return);
  }
  // The user's in-place edit of row i's name, ended with Enter.
  void rename(int row, const QString& name) {
    // The editor of an earlier edit is gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTreeWidgetItem* item = list()->topLevelItem(row);
    list()->setCurrentItem(item);
    list()->editItem(item, 0);
    // This takes the first line edit found under the list, which is why a leftover editor would be
    // mistaken for the new one.
    auto* editor = list()->findChild<QLineEdit*>();
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter commits the edit through a queued call, so the new name reaches the item only once
    // events have run. Deferred deletions need the separate call that follows.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::string storedPoints() {
    return f_->sql("SELECT ioNumber, ioName, ioType FROM IO ORDER BY ioKey;");
  }
  std::string stored(const std::string& key) {
    std::string value = f_->sql("SELECT keyValue FROM Config WHERE keyName = '" + key + "';");
    while (!value.empty() && value.back() == '\n')
      value.pop_back();
    return value;
  }
  // The reference cast throws if the service is of another kind, so a wrong set-up shows at once
  // instead of as a null pointer.
  korrin::IIOData& io() {
    return dynamic_cast<korrin::IIOData&>(*shell::shellState().serviceLocator->ioData());
  }

 private:
  testing::SimulatedHei hei_;
  std::unique_ptr<SlideSettingsFixture> f_;
  std::unique_ptr<ExternalIOWindow> window_;
};

TEST(ExternalIOWindow, LoadsTheSettingsAndTellsWhetherTheModuleWasFound) {
  for (const bool found : {true, false}) {
    ExternalIOFixture x({.real = true, .ip = found ? "10.0.0.9" : "10.0.0.8"});
    x.open();
    EXPECT_EQ(x.window().windowTitle(), "Configure External Device IO");
    auto* types = x.control<QComboBox>("cmbIO");
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0) + "," + types->itemText(1), "Digital Input,Digital Output");
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(x.control<QLabel>("lblIONumber")->text(), "Number of Digital Inputs");
    EXPECT_EQ(x.rows(), QStringList({"Start/1", "Part/2"}));
    EXPECT_EQ(x.control<QLineEdit>("txtIONumber")->text(), "2");
    EXPECT_EQ(x.control<QLineEdit>("txtIP")->text(), found ? "10.0.0.9" : "10.0.0.8");
    EXPECT_EQ(x.control<QLineEdit>("txtIOInputBlocks")->text(), "1");
    EXPECT_EQ(x.control<QLineEdit>("txtIOOutputBlocks")->text(), "3");
    EXPECT_EQ(x.control<QCheckBox>("chkMonitorIO")->isEnabled(), found);
    EXPECT_EQ(x.control<QLabel>("lblIPAddress")->text(),
              found ? "IP Address" : "IP Address (invalid)");
    EXPECT_EQ(x.window().findChild<QTimer*>("tmrIO")->interval(), 500);
    // The timer exists from the start but runs only while monitoring. Other tests call
    // monitorTick() directly, so none has to wait out the 500 ms.
    EXPECT_FALSE(x.window().findChild<QTimer*>("tmrIO")->isActive());
    x.chooseType(1);
    EXPECT_EQ(x.control<QLabel>("lblIONumber")->text(), "Number of Digital Outputs");
    EXPECT_EQ(x.rows(), QStringList({"Clamp/1", "Lamp/2"}));
    EXPECT_EQ(x.ticks(), "00");
  }
}

TEST(ExternalIOWindow, TheCountAddsPointsAtTheEndAndDropsThemFromTheEnd) {
  // The extra statement removes the two inputs and leaves the outputs, so one type starts empty
  // and the other with two points.
  ExternalIOFixture x({.sql = "DELETE FROM IO WHERE ioType = 1;"});
  x.open();
  EXPECT_EQ(x.control<QLineEdit>("txtIONumber")->text(), "0");
  EXPECT_EQ(x.list()->topLevelItemCount(), 0);
  x.chooseType(1);
  x.enterCount("4");
  // Going from 2 to 4 keeps the existing names and adds points 3 and 4, each named from the prefix
  // and its number.
  EXPECT_EQ(x.rows(), QStringList({"Clamp/1", "Lamp/2", "EBC_OUT3/3", "EBC_OUT4/4"}));
  const auto outputs = x.io().ios(2);
  ASSERT_EQ(outputs->count(), 4);
  // Collection items count from 1, unlike the list's rows, so item 4 is the last of the four.
  const auto added = outputs->itemAs<korrin::IO>(4);
  EXPECT_EQ(
      added->name() + " " + std::to_string(added->number()) + " " + std::to_string(added->ioType()),
      "EBC_OUT4 4 2");
  // Entering the current count again must add nothing.
  x.enterCount("4");
  EXPECT_EQ(x.rows().size(), 4);
  x.enterCount("1");
  // From 4 down to 1, Lamp goes along with the two added points; only the first is left.
  EXPECT_EQ(x.rows(), QStringList({"Clamp/1"}));
  x.chooseType(0);
  x.enterCount("2");
  EXPECT_EQ(x.rows(), QStringList({"EBC_IN1/1", "EBC_IN2/2"}));
  x.enterCount("0");
  EXPECT_EQ(x.rows(), QStringList());
  EXPECT_EQ(x.io().ios(1)->count(), 0);
  EXPECT_TRUE(x.f().boxes().empty());
}

// Outer blanks are ignored by the check but kept in the name: " Pusher " is accepted and stored
// with both blanks. A blank inside, a leading digit, a hyphen and a dot are refused, while an
// underscore and a later digit pass.
TEST(ExternalIOWindow, NamesAreCheckedWithoutTheirOuterBlanks) {
  ExternalIOFixture x({});
  x.open();
  struct Case {
    QString typed;
    bool taken;
  };
  for (const Case& c : {Case{" Pusher ", true}, Case{"Two words", false}, Case{"1st", false},
                        Case{"in-1", false}, Case{"in.1", false}, Case{"Part_2", true}}) {
    // The recorded boxes are emptied for each case, so a refusal is not counted again in the next
    // one.
    x.f().ui().clearCalls();
    // The name is read afresh because the cases build on each other: after the first one, a
    // refused name must fall back to " Pusher ", not to "Part".
    const std::string before = x.io().ios(1)->itemAs<korrin::IO>(2)->name();
    x.rename(1, c.typed);
    const std::string after = x.io().ios(1)->itemAs<korrin::IO>(2)->name();
    if (c.taken) {
      EXPECT_EQ(after, c.typed.toStdString());
      EXPECT_EQ(x.list()->topLevelItem(1)->text(0), c.typed);
      EXPECT_TRUE(x.f().boxes().empty()) << c.typed.toStdString();
    } else {
      EXPECT_EQ(after, before) << c.typed.toStdString();
      EXPECT_EQ(x.list()->topLevelItem(1)->text(0).toStdString(), before);
      EXPECT_EQ(x.f().boxTexts(), Texts{"IO name is invalid."}) << c.typed.toStdString();
    }
  }
}

TEST(ExternalIOWindow, TheMonitorShowsTheModulesStatesAndSwitchesNothing) {
  ExternalIOFixture x({.real = true});
  x.open();
  auto* monitor = x.control<QCheckBox>("chkMonitorIO");
  monitor->click();
  EXPECT_TRUE(x.window().findChild<QTimer*>("tmrIO")->isActive());
  // Input 2 on (block 0, point 1).
  x.hei().setStates(0, 0, 0x02, 0);
  x.window().monitorTick();
  // Start is off and red, Part is on and green. In the mask 0x02, bit 1 is point 1, which is input
  // 2.
  EXPECT_EQ(x.colours(), "RG");
  // Switching to the outputs unticks the monitor; the rows are black.
  x.chooseType(1);
  EXPECT_FALSE(monitor->isChecked());
  EXPECT_FALSE(x.window().findChild<QTimer*>("tmrIO")->isActive());
  EXPECT_EQ(x.colours(), "BB");
  monitor->click();
  // Output 1 on (block 1, point 0): the tick marks it and writes nothing.
  x.hei().setStates(0, 1, 0x01, 0);
  // Cleared after the states are set, so the journal can only hold what the tick itself calls.
  x.hei().clearJournal();
  x.window().monitorTick();
  EXPECT_EQ(x.colours(), "GR");
  EXPECT_EQ(x.ticks(), "10");
  // Ticking a row from code raises the same change signal as a user's tick. The empty journal
  // proves that the monitor's own marks are not taken for hand switching and sent back to the
  // module.
  EXPECT_TRUE(x.hei().calls("PASCAL_HEIWriteIO").empty());
  testing::keepScreenshot(x.window(), "external-io-monitoring-outputs");
  x.hei().setStates(0, 1, 0, 0);
  x.window().monitorTick();
  EXPECT_EQ(x.ticks(), "00");
  EXPECT_TRUE(x.hei().calls("PASCAL_HEIWriteIO").empty());
  // The user's tick writes exactly that output.
  QTreeWidgetItem* lamp = x.list()->topLevelItem(1);
  // Outside a tick, the same change counts as the user's. All outputs were just set off, so the
  // resulting 0x02 is output 2 alone.
  lamp->setCheckState(0, Qt::Checked);
  EXPECT_EQ(x.hei().calls("PASCAL_HEIWriteIO").size(), 1u);
  EXPECT_EQ(x.hei().states(0, 1), 0x02);
  monitor->click();
  EXPECT_EQ(x.colours(), "BB");
}

TEST(ExternalIOWindow, SaveStoresEverythingAndTellsOfANewAddress) {
  struct Case {
    QString ip;
    bool told;
  };
  for (const Case& c :
       {Case{"10.0.0.9", false}, Case{"10.0.0.9 ", true}, Case{"10.0.0.10", true}}) {
    ExternalIOFixture x({.real = true});
    x.open();
    x.control<QLineEdit>("txtIP")->setText(c.ip);
    x.control<QLineEdit>("txtIOInputBlocks")->setText("2");
    x.control<QLineEdit>("txtIOOutputBlocks")->setText("1");
    x.rename(0, "Go");
    // The rename was made on the inputs and the new count is entered on the outputs, so the save
    // must cover both types, not just the one on show.
    x.chooseType(1);
    x.enterCount("3");
    QTest::mouseClick(x.control<QPushButton>("cmdOK"), Qt::LeftButton);
    const std::string restart =
        "Any change in IP address will not be effective till application is restarted.";
    EXPECT_EQ(x.f().boxTexts(), c.told ? Texts{restart} : Texts{}) << c.ip.toStdString();
    if (c.told) {
      EXPECT_EQ(x.f().boxes()[0].title, "Restart application");
    }
    EXPECT_FALSE(x.window().isVisible());
    EXPECT_EQ(x.storedPoints(), "1|Go|1\n2|Part|1\n1|Clamp|2\n2|Lamp|2\n3|EBC_OUT3|2\n");
    EXPECT_EQ(x.stored("ioIP"), c.ip.toStdString());
    EXPECT_EQ(x.stored("ioInBlocks"), "2");
    EXPECT_EQ(x.stored("ioOutBlocks"), "1");
    // The running object takes the new block count at once, whereas a new address waits for the
    // restart.
    EXPECT_EQ(x.io().ioInBlocks(), 2);
  }
}

// Both ways out must undo edits that have already reached the points in memory: by then there are
// three inputs and the first is called "Go". The database was never written, so reading it back
// restores two inputs and "Start".
TEST(ExternalIOWindow, DiscardAndTheCloseBoxReadThePointsBack) {
  for (const bool closeBox : {false, true}) {
    ExternalIOFixture x({});
    x.open();
    x.rename(0, "Go");
    x.enterCount("3");
    if (closeBox)
      x.window().close();
    else
      QTest::mouseClick(x.control<QPushButton>("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(x.window().isVisible());
    EXPECT_EQ(x.storedPoints(), kStoredPoints);
    EXPECT_EQ(x.io().ios(1)->count(), 2);
    EXPECT_EQ(x.io().ios(1)->itemAs<korrin::IO>(1)->name(), "Start");
  }
}

// The limits are 0 and 32767, so 70000 and -1 fail as surely as text does. The message names the
// field by its label, which for the count depends on the chosen type.
TEST(ExternalIOWindow, NumbersOutsideTheirRangeAreRefused) {
  struct Case {
    const char* box;
    QString text;
    std::string field;
  };
  for (const Case& c :
       {Case{"txtIONumber", "x", "Number of Digital Inputs"},
        Case{"txtIONumber", "70000", "Number of Digital Inputs"},
        Case{"txtIONumber", "-1", "Number of Digital Inputs"},
        Case{"txtIOInputBlocks", "x", "Input Blocks (nearest to power)"},
        Case{"txtIOOutputBlocks", "70000", "Output Blocks (chained to input blocks)"}}) {
    ExternalIOFixture x({});
    x.open();
    x.control<QLineEdit>(c.box)->setText(c.text);
    // The point count is submitted with Return in its box, the block counts with the OK button.
    if (std::string(c.box) == "txtIONumber")
      QTest::keyClick(x.control<QLineEdit>(c.box), Qt::Key_Return);
    else
      QTest::mouseClick(x.control<QPushButton>("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(x.f().boxTexts(), Texts{c.field + " must be a whole number from 0 to 32767."});
    EXPECT_TRUE(x.window().isVisible());
    // A refused number changes nothing: both inputs are still listed and the stored block counts
    // keep their starting values.
    EXPECT_EQ(x.rows().size(), 2);
    EXPECT_EQ(x.stored("ioInBlocks"), "1");
    EXPECT_EQ(x.stored("ioOutBlocks"), "3");
  }
}

TEST(ExternalIOWindow, AFailedSaveIsShownAndTheWindowStaysOpen) {
  // The trigger is created after the four points are inserted, so the set-up succeeds and the
  // first insert made by the save fails.
  ExternalIOFixture x({.sql = "CREATE TRIGGER refuse BEFORE INSERT ON IO BEGIN "
                              "SELECT RAISE(ABORT, 'no new points'); END;"});
  x.open();
  x.rename(0, "Go");
  QTest::mouseClick(x.control<QPushButton>("cmdOK"), Qt::LeftButton);
  ASSERT_EQ(x.f().boxes().size(), 1u);
  EXPECT_NE(x.f().boxes()[0].text.find("Can't save the external IO settings -> "),
            std::string::npos);
  EXPECT_NE(x.f().boxes()[0].text.find("no new points"), std::string::npos)
      << x.f().boxes()[0].text;
  EXPECT_TRUE(x.window().isVisible());
  // The failed save must leave all four old rows in place, with the first still called "Start".
  EXPECT_EQ(x.storedPoints(), kStoredPoints);
  // The settings stored before the failure stay stored.
  EXPECT_EQ(x.stored("ioOutBlocks"), "3");
  // The list keeps the unsaved name, so the user's edit is not lost with the failure.
  EXPECT_EQ(x.list()->topLevelItem(0)->text(0), "Go");
}

TEST(ExternalIOWindow, WithoutTheNetworkToolTheLauncherSaysSoAndTheWindowStaysUsable) {
  testing::ShellFixture fixture;
  // The plain shell fixture is used here because the launcher's message appears in the main
  // window's status bar.
  shell::MainWindow& main = fixture.startDirectly({.motors = 2});
  ExternalIOWindow window;
  window.show();
  QTest::mouseClick(testing::ShellFixture::control<QPushButton>(&window, "cmdNetedit"),
                    Qt::LeftButton);
  QLabel* message = shell::statusPanel(*main.controls().statusBar, "message");
  ASSERT_NE(message, nullptr);
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(message->text().isEmpty());
  EXPECT_TRUE(window.isVisible());
  auto* count = testing::ShellFixture::control<QLineEdit>(&window, "txtIONumber");
  count->setText("1");
  QTest::keyClick(count, Qt::Key_Return);
  // Entering a count of 1 must leave one row, which shows that the window still reacts after the
  // failed launch.
  EXPECT_EQ(testing::ShellFixture::control<QTreeWidget>(&window, "ioList")->topLevelItemCount(), 1);
}

TEST(ExternalIOWindow, TheSettingsWindowOpensItModally) {
  SlideSettingsFixture f(Start{.motors = 2});
  f.open();
  registerDeviceWindows();
  QString seen;
  // The timer is set before the click because the click does not return while the modal window is
  // open; the shot fires inside that window's event loop.
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<ExternalIOWindow*>(QApplication::activeModalWidget());
    // With no such window, seen stays empty and the comparison below fails.
    if (!window) return;
    seen = window->objectName() + (window->isModal() ? " modal" : "") +
           (window->parentWidget() == f.window() ? " owned" : "");
    // Rejecting the window ends its modal loop and lets the click return.
    window->reject();
  });
  QTest::mouseClick(f.control<QPushButton>("cmdExternalIO"), Qt::LeftButton);
  EXPECT_EQ(seen, "frmExternalIO modal owned");
  // The registry is shared by the whole process, so the kinds registered above are taken out again
  // before the next test.
  for (const auto& kind : {shell::kConfigurationWindow, shell::kMotorMonitorWindow,
                           shell::kZeqWindow, shell::kExternalIOWindow})
    shell::unregisterWindow(kind.formName);
}

}  // namespace
}  // namespace tavlo::devices
