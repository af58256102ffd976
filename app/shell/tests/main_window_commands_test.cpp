// The windows the main window's toolbar and Configuration menu open, under their conditions, and
// the company screens, offscreen on the shell fixture's direct start with recording stand-ins in
// the window registry (the real dataset and settings windows where they exist), virtual motors
// and the motor-chain emulator for the tuning.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/program/program_classes.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "platform/ui_services.h"
#include "testsupport/logged_messages.h"
#include "testsupport/main_window_entry.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;
using Texts = std::vector<std::string>;

// How a stand-in window was made and shown.
struct Showings {
  int made = 0;
  int shown = 0;
  // At the last showing.
  bool modal = false;
  QWidget* owner = nullptr;
  // Activations of the window (the focus given to it).
  int activations = 0;
  // Runs while a modal showing is open, before the stand-in closes itself.
  std::function<void()> whileModal;
};

class RecordingWindow : public QDialog {
 public:
  RecordingWindow(Showings& showings, QWidget* owner) : QDialog(owner), showings_(showings) {
    ++showings_.made;
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    ++showings_.shown;
    showings_.modal = isModal();
    showings_.owner = parentWidget();
    if (isModal()) {
      QTimer::singleShot(0, this, [this] {
        if (showings_.whileModal) showings_.whileModal();
        reject();
      });
    }
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) ++showings_.activations;
    return QDialog::event(event);
  }

 private:
  Showings& showings_;
};

// The BCD editor: records the files it was given and answers whether the file exists.
class RecordingBcdEditor : public RecordingWindow, public BcdEditorWindow {
 public:
  RecordingBcdEditor(Showings& showings, Texts& files)
      : RecordingWindow(showings, nullptr), files_(files) {}
  void init(const std::string& fileName, bool& ok) override {
    files_.push_back(fileName);
    ok = std::filesystem::exists(fileName);
  }

 private:
  Texts& files_;
};

class RecordingMonitor : public RecordingWindow, public MotorMonitorWindow {
 public:
  RecordingMonitor(Showings& showings, std::vector<int16_t>& inits)
      : RecordingWindow(showings, nullptr), inits_(inits) {}
  void init(int16_t motorIndex) override { inits_.push_back(motorIndex); }

 private:
  std::vector<int16_t>& inits_;
};

class RecordingDatasetWindow : public RecordingWindow, public DatasetWindow {
 public:
  RecordingDatasetWindow(Showings& showings, std::vector<Application*>& inits)
      : RecordingWindow(showings, nullptr), inits_(inits) {}
  void init(std::shared_ptr<Application> application) override {
    inits_.push_back(application.get());
  }

 private:
  std::vector<Application*>& inits_;
};

// Stand-ins of every window the main window opens, registered for the scope of a test.
struct StandIns {
  std::map<std::string, Showings> showings;
  std::vector<Application*> datasetInits;
  std::vector<int16_t> monitorInits;
  Texts bcdFiles;
  std::vector<std::unique_ptr<ScopedWindowRegistration>> registrations;

  StandIns() {
    for (const WindowKind* kind :
         {&kConfigurationWindow, &kCalculatorWindow, &kTunerWindow, &kVelocityRecorderWindow,
          &kSimulationWindow, &kTambleWindow, &kZeqWindow, &kNewBcdWindow})
      add(*kind, [this, kind](QWidget* owner) {
        return new RecordingWindow(showings[kind->formName], owner);
      });
    add(kDatasetWindow, [this](QWidget*) {
      return new RecordingDatasetWindow(showings[kDatasetWindow.formName], datasetInits);
    });
    add(kBcdEditorWindow, [this](QWidget*) {
      return new RecordingBcdEditor(showings[kBcdEditorWindow.formName], bcdFiles);
    });
    add(kMotorMonitorWindow, [this](QWidget*) {
      return new RecordingMonitor(showings[kMotorMonitorWindow.formName], monitorInits);
    });
  }
  void add(const WindowKind& kind, WindowMaker maker) {
    registrations.push_back(std::make_unique<ScopedWindowRegistration>(kind.formName, maker));
  }
  // The form names of the windows made so far.
  Texts made() const {
    Texts names;
    for (const auto& [name, showing] : showings)
      if (showing.made > 0) names.push_back(name);
    return names;
  }
};

// Clicks a toolbar button or triggers a menu entry, as the user does.
void run(MainWindow& main, const char* entry) {
  testing::runMainWindowEntry(main, entry);
}

struct Box {
  std::string text;
  std::string title;
  int icon = 0;
};

std::vector<Box> boxes(ShellFixture& fixture) {
  std::vector<Box> found;
  for (const auto& call : fixture.ui().calls("messageBox"))
    found.push_back({call.text, call.title, call.icon});
  return found;
}

constexpr int kExclamation = static_cast<int>(MessageIcon::Exclamation);

// command × motors (0 or 3 virtual motors) → the window opened, modal or not and focused or not,
// or the warning logged and the box shown.
TEST(MainWindowCommands, EachOpenerOpensItsWindowUnderItsCondition) {
  struct Case {
    const char* entry;
    int motors;
    const char* window;  // null: none opens
    bool modal;
    bool focus;
    const char* warning;  // the WARNING logged, or null
    const char* boxText;  // null: no box
    const char* boxTitle;
  };
  static constexpr const char* kNoDatasets =
      "Dataset feature will not work correctly without the presence of motors.\n"
      "Run diagnostics or use virtual mode to run the program.";
  static constexpr const char* kNoTuning = "Motors can't be tuned in Simulation Mode";
  const Case cases[] = {
      {"tbDatasets", 3, "frmDatasets", false, true, nullptr, nullptr, nullptr},
      {"tbDatasets", 0, nullptr, false, false,
       "No motors are detected. Dataset feature can't be used.", kNoDatasets,
       "No motors are detected"},
      {"tbMotorMonitor", 3, "frmMotorMonitor", false, true, nullptr, nullptr, nullptr},
      {"tbMotorMonitor", 0, nullptr, false, false,
       "No motors are detected. Monitor can't be started", nullptr, nullptr},
      {"tbCalculator", 3, "frmCalculator", false, false, nullptr, nullptr, nullptr},
      {"tbCalculator", 0, nullptr, false, false,
       "No motors are detected. Unit conversion calculator can't be started", nullptr, nullptr},
      {"tbTuner", 3, nullptr, false, false, kNoTuning, kNoTuning, "Tuner warning"},
      {"mnuTuneMotors", 3, nullptr, false, false, kNoTuning, kNoTuning, "Tuner warning"},
      {"tbTuner", 0, nullptr, false, false, "No motors are detected. Tuner can't be started",
       nullptr, nullptr},
      {"mnuTuneMotors", 0, nullptr, false, false, "No motors are detected. Tuner can't be started",
       nullptr, nullptr},
      {"tbConfiguration", 3, "frmConfiguration", false, true, nullptr, nullptr, nullptr},
      {"mnuLinearSlides", 0, "frmConfiguration", false, true, nullptr, nullptr, nullptr},
      {"tbSimulation", 3, "frmSimulation", false, false, nullptr, nullptr, nullptr},
      {"tbSimulation", 0, "frmSimulation", false, false, nullptr, nullptr, nullptr},
      {"mnuDebug", 3, "frmDebugVelocityProfile", false, true, nullptr, nullptr, nullptr},
  };
  for (const int motors : {0, 3}) {
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly({.motors = motors});
    testing::LoggedMessages logged(*shellState().serviceLocator->log());
    for (const Case& c : cases) {
      if (c.motors != motors) continue;
      SCOPED_TRACE(std::string(c.entry) + " with " + std::to_string(motors) + " motors");
      StandIns standIns;
      fixture.ui().clearCalls();
      logged.clear();
      // The main window has the focus before the command; a window given the focus takes it.
      main.activateWindow();
      QApplication::processEvents();
      run(main, c.entry);
      if (c.window) {
        EXPECT_EQ(standIns.made(), Texts{c.window});
        const Showings& s = standIns.showings[c.window];
        EXPECT_EQ(s.modal, c.modal);
        ASSERT_NE(loadedWindow({c.window, ""}), nullptr);
        EXPECT_TRUE(loadedWindow({c.window, ""})->isVisible());
        // Opened again: the same window, activated again only when the command gives it focus.
        main.activateWindow();
        QApplication::processEvents();
        const int activations = s.activations;
        run(main, c.entry);
        EXPECT_EQ(s.made, 1);
        EXPECT_EQ(s.activations > activations, c.focus);
      } else {
        EXPECT_EQ(standIns.made(), Texts{});
      }
      // The one warning of a refused command; nothing else warns.
      Texts warnings;
      for (const auto& message : logged.all())
        if (message.level == korrin::LogLevel::WARNING) warnings.push_back(message.text);
      EXPECT_EQ(warnings, c.warning ? Texts{c.warning} : Texts{});
      const std::vector<Box> shown = boxes(fixture);
      if (c.boxText) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.boxText);
        EXPECT_EQ(shown[0].title, c.boxTitle);
        EXPECT_EQ(shown[0].icon, kExclamation);
      } else {
        EXPECT_EQ(shown.size(), 0u) << shown[0].text;
      }
    }
  }
}

TEST(MainWindowCommands, TheDatasetWindowGetsTheApplicationAndTheMonitorMotorOne) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  StandIns standIns;
  run(main, "tbDatasets");
  EXPECT_EQ(standIns.datasetInits, std::vector<Application*>{main.application().get()});
  run(main, "tbMotorMonitor");
  EXPECT_EQ(standIns.monitorInits, std::vector<int16_t>{1});
  // Motor 3 chosen in the monitor by a double click on its panel: the button still shows motor 1.
  QTest::mouseDClick(statusPanel(*main.controls().statusBar, "motor3"), Qt::LeftButton);
  run(main, "tbMotorMonitor");
  EXPECT_EQ(standIns.monitorInits, (std::vector<int16_t>{1, 3, 1}));
}

// A window that does not exist in this build: the toolbar shows the failure in its box, a menu
// entry logs it.
TEST(MainWindowCommands, AnUnregisteredWindowFailsTheCommand) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  testing::LoggedMessages logged(*shellState().serviceLocator->log());
  for (const WindowKind* kind : {&kCalculatorWindow, &kVelocityRecorderWindow})
    unregisterWindow(kind->formName);
  run(main, "tbCalculator");
  const std::vector<Box> shown = boxes(fixture);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "Can't execute the command. -> The unit calculator window is not available in this "
            "version.");
  EXPECT_EQ(shown[0].title, "Command failed.");
  EXPECT_EQ(shown[0].icon, static_cast<int>(MessageIcon::None));

  run(main, "mnuDebug");
  EXPECT_EQ(boxes(fixture).size(), 1u);
  using Message = testing::LoggedMessages::Message;
  const std::vector<Message> expected = {
      {"Can't execute the command. -> The velocity recorder window is not available in this "
       "version.",
       korrin::LogLevel::Error}};
  EXPECT_EQ(logged.containing("Can't execute the command."), expected);
}

// With real motors the servo gain window is shown modal, owned by the main window, with the motor
// parts taken down around it; they come back when it closes.
TEST(MainWindowCommands, TuningTakesTheMotorPartsDownAroundTheModalServoGainWindow) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  StandIns standIns;
  Showings& tuner = standIns.showings[kTunerWindow.formName];
  Texts panelsWhileOpen;
  bool teachTabWhileOpen = true;
  tuner.whileModal = [&] {
    for (const QString& key : statusPanelKeys(*main.controls().statusBar))
      panelsWhileOpen.push_back(utf8(key));
    teachTabWhileOpen = main.controls().tpTab->isTabEnabled(kTeachPendantTab);
  };
  for (const char* entry : {"tbTuner", "mnuTuneMotors"}) {
    SCOPED_TRACE(entry);
    panelsWhileOpen.clear();
    const int shown = tuner.shown;
    run(main, entry);
    EXPECT_EQ(tuner.shown, shown + 1);
    EXPECT_TRUE(tuner.modal);
    EXPECT_EQ(tuner.owner, &main);
    EXPECT_EQ(panelsWhileOpen, (Texts{"time", "db", "port", "unit", "message"}));
    EXPECT_FALSE(teachTabWhileOpen);
    Texts after;
    for (const QString& key : statusPanelKeys(*main.controls().statusBar))
      after.push_back(utf8(key));
    EXPECT_EQ(after, (Texts{"time", "db", "port", "unit", "message", "motor1", "motor2"}));
    EXPECT_TRUE(main.controls().tpTab->isTabEnabled(kTeachPendantTab));
  }
  EXPECT_EQ(tuner.made, 2) << "one window per showing";
  EXPECT_TRUE(boxes(fixture).empty());

  // Without the servo gain window the motor parts come back before the failure is shown.
  unregisterWindow(kTunerWindow.formName);
  run(main, "tbTuner");
  const std::vector<Box> shown = boxes(fixture);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0].text,
      "Can't execute the command. -> The servo gain window is not available in this version.");
  EXPECT_EQ(statusPanelKeys(*main.controls().statusBar).size(), 7);
  EXPECT_TRUE(main.controls().tpTab->isTabEnabled(kTeachPendantTab));
}

TEST(MainWindowCommands, TheCompanyChoosesItsScreen) {
  struct Case {
    const char* company;
    bool customerProgram;  // a brenik.cus in programs/
    const char* window;    // null: none shown
    bool modal;
  };
  const Case cases[] = {
      {"brenik", true, "frmBCDProgramming", false},
      {"brenik", false, nullptr, false},
      {"ulvo", false, "frmTamble", false},
      {"zeq", false, "frmZEQ", false},
      {"bcd", false, "frmBCD", true},
      {"Brenik", true, nullptr, false},
      {"acme", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.company) + (c.customerProgram ? " with" : " without") +
                 " a customer program");
    ShellFixture fixture;
    const std::string program = fixture.file("programs/brenik.cus");
    if (c.customerProgram) std::ofstream(program) << "1nodes.1dataset.root\n";
    MainWindow& main = fixture.startDirectly({.motors = 3, .company = c.company});
    StandIns standIns;
    run(main, "tbCompany");
    // The customer program is asked for exactly when the company is "brenik".
    EXPECT_EQ(standIns.bcdFiles, std::string(c.company) == "brenik" ? Texts{program} : Texts{});
    Texts shown;
    for (const auto& [name, showing] : standIns.showings)
      if (showing.shown > 0) shown.push_back(name);
    EXPECT_EQ(shown, c.window ? Texts{c.window} : Texts{});
    if (!c.window) continue;
    const Showings& s = standIns.showings[c.window];
    EXPECT_EQ(s.modal, c.modal);
    EXPECT_EQ(s.owner, c.modal ? &main : nullptr);
    // Clicked again: a modeless screen stays the one instance, a modal one is made anew.
    run(main, "tbCompany");
    EXPECT_EQ(s.made, c.modal ? 2 : 1);
  }
}

// The real dataset and settings windows, as the program registers them.
TEST(MainWindowCommands, TheRealDatasetAndSettingsWindowsOpen) {
  ShellFixture fixture;
  program::registerProgramClasses();
  const auto unregister = qScopeGuard([] {
    unloadWindow(kDatasetWindow);
    unloadWindow(kConfigurationWindow);
    unregisterWindow(kDatasetWindow.formName);
    unregisterWindow(kConfigurationWindow.formName);
  });
  MainWindow& main = fixture.startDirectly({.motors = 2, .types = {1, 1}});
  run(main, "tbDatasets");
  QWidget* datasets = loadedWindow(kDatasetWindow);
  ASSERT_NE(datasets, nullptr);
  EXPECT_TRUE(datasets->isVisible());
  EXPECT_EQ(datasets->windowTitle(), "Create Datasets");
  run(main, "mnuLinearSlides");
  QWidget* settings = loadedWindow(kConfigurationWindow);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->windowTitle(), "Application Configuration");
  run(main, "tbConfiguration");
  EXPECT_EQ(loadedWindow(kConfigurationWindow), settings) << "one settings window";
  EXPECT_TRUE(boxes(fixture).empty());
}

}  // namespace
}  // namespace tavlo::shell
