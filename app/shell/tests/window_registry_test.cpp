// The window registry offscreen: modeless windows as single instances shown and raised again,
// modal windows made for each showing and owned by their opener, the refusal of a window without
// a maker, and the interfaces windows are reached through.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "platform/automation_error.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

constexpr WindowKind kProbeWindow{"frmProbe", "probe"};

// A modal stand-in: records how it was shown and closes itself once up.
class ModalStandIn : public QDialog {
 public:
  struct Seen {
    QWidget* owner = nullptr;
    bool modal = false;
    int shown = 0;
  };
  ModalStandIn(QWidget* owner, Seen& seen) : QDialog(owner), seen_(seen) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    seen_.owner = parentWidget();
    seen_.modal = isModal() && windowModality() != Qt::NonModal;
    ++seen_.shown;
    QTimer::singleShot(0, this, &QDialog::accept);
  }

 private:
  Seen& seen_;
};

class WindowRegistryTest : public ::testing::Test {
 protected:
  WindowRegistryTest() { fixture.setUpShellState(); }
  ShellFixture fixture;
};

TEST_F(WindowRegistryTest, AModelessWindowIsOneInstanceShownAndRaisedAgain) {
  int made = 0;
  std::vector<int16_t> inits;
  ScopedWindowRegistration registration(kMotorMonitorWindow.formName, [&](QWidget* owner) {
    EXPECT_EQ(owner, nullptr);
    ++made;
    return new testing::RecordingMotorMonitor(inits);
  });
  EXPECT_EQ(loadedWindow(kMotorMonitorWindow), nullptr);

  QWidget& first = showWindow(kMotorMonitorWindow);
  windowAs<MotorMonitorWindow>(first).init(2);
  EXPECT_TRUE(first.isVisible());
  EXPECT_EQ(first.objectName(), "frmMotorMonitor");
  const std::vector<QWidget*> loaded = loadedForms();
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), &first), loaded.end());

  // Shown again while it is up, hidden or minimised: the same window, visible and not minimised.
  first.showMinimized();
  QWidget& again = showWindow(kMotorMonitorWindow);
  EXPECT_EQ(&again, &first);
  EXPECT_TRUE(again.isVisible());
  EXPECT_FALSE(again.isMinimized());
  first.hide();
  EXPECT_EQ(&loadWindow(kMotorMonitorWindow), &first);
  windowAs<MotorMonitorWindow>(loadWindow(kMotorMonitorWindow)).init(1);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(inits, (std::vector<int16_t>{2, 1}));

  // Closed, it is unloaded: the next opening loads a new one.
  first.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(loadedWindow(kMotorMonitorWindow), nullptr);
  showWindow(kMotorMonitorWindow, false);
  EXPECT_EQ(made, 2);
  unloadWindow(kMotorMonitorWindow);
  EXPECT_EQ(loadedWindow(kMotorMonitorWindow), nullptr);
}

TEST_F(WindowRegistryTest, AModalWindowIsMadeForEachShowingOwnedByItsOpener) {
  QWidget owner;
  ModalStandIn::Seen seen;
  int made = 0;
  std::vector<QPointer<QWidget>> windows;
  ScopedWindowRegistration registration(kProbeWindow.formName, [&](QWidget* windowOwner) {
    ++made;
    auto* dialog = new ModalStandIn(windowOwner, seen);
    windows.emplace_back(dialog);
    return dialog;
  });
  std::vector<std::string> prepared;
  for (int showing = 1; showing <= 2; ++showing) {
    const int result = showModal(kProbeWindow, &owner, [&](QWidget& window) {
      prepared.push_back(window.objectName().toStdString());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(made, showing);
    EXPECT_EQ(seen.shown, showing);
    EXPECT_EQ(seen.owner, &owner);
    EXPECT_TRUE(seen.modal);
    // Gone once the showing ended; never a loaded single instance.
    EXPECT_TRUE(windows.back().isNull());
    EXPECT_EQ(loadedWindow(kProbeWindow), nullptr);
  }
  EXPECT_EQ(prepared, (std::vector<std::string>{"frmProbe", "frmProbe"}));

  // A failing preparation reaches the caller and leaves no window behind.
  EXPECT_THROW(
      showModal(kProbeWindow, &owner,
                [](QWidget&) { throw AutomationError(ErrorNumber::InvalidProcedureCall); }),
      AutomationError);
  EXPECT_TRUE(windows.back().isNull());
  EXPECT_EQ(seen.shown, 2);
}

TEST_F(WindowRegistryTest, AWindowWithoutAMakerIsNotAvailableInThisVersion) {
  const auto refusal = [](const std::function<void()>& open) {
    try {
      open();
    } catch (const AutomationError& e) {
      return std::to_string(e.number()) + " " + e.description();
    }
    return std::string("no error");
  };
  EXPECT_FALSE(isWindowRegistered("frmMotorMonitor"));
  const std::string expected = "429 The motor monitor window is not available in this version.";
  EXPECT_EQ(refusal([] { loadWindow(kMotorMonitorWindow); }), expected);
  EXPECT_EQ(refusal([] { showWindow(kMotorMonitorWindow); }), expected);
  EXPECT_EQ(refusal([] { showModal(kDatasetWindow, nullptr); }),
            "429 The dataset window is not available in this version.");

  // A registration for a scope ends with the scope, and with it the loaded window.
  {
    ScopedWindowRegistration registration(
        kProbeWindow.formName, [](QWidget*) { return new QWidget(nullptr, Qt::Window); });
    EXPECT_TRUE(isWindowRegistered("frmProbe"));
    showWindow(kProbeWindow);
  }
  EXPECT_FALSE(isWindowRegistered("frmProbe"));
  EXPECT_EQ(loadedWindow(kProbeWindow), nullptr);
}

TEST_F(WindowRegistryTest, AWindowWithoutTheOpenersInterfaceIsATypeMismatch) {
  ScopedWindowRegistration registration(kMotorMonitorWindow.formName,
                                        [](QWidget*) { return new QWidget(nullptr, Qt::Window); });
  try {
    windowAs<MotorMonitorWindow>(loadWindow(kMotorMonitorWindow)).init(1);
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::TypeMismatch);
  }
  ScopedWindowRegistration modal(kDatasetWindow.formName,
                                 [](QWidget* owner) { return new QDialog(owner); });
  bool prepared = false;
  try {
    showModalAs<DatasetWindow>(kDatasetWindow, nullptr, [&](DatasetWindow&) { prepared = true; });
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::TypeMismatch);
  }
  EXPECT_FALSE(prepared);
}

// What a test does to the registry inside a scope (makers added, replaced or removed, windows
// loaded) is undone at its end: the next test of the program starts from the registry as it was.
TEST_F(WindowRegistryTest, AScopeEndsWithEveryMakerAsItWasAndNoWindowOfItLoaded) {
  int earlierMade = 0;
  int laterMade = 0;
  const auto counted = [](int& made) {
    return [&made](QWidget*) {
      ++made;
      return new QWidget(nullptr, Qt::Window);
    };
  };
  ScopedWindowRegistration earlier(kProbeWindow.formName, counted(earlierMade));
  QPointer<QWidget> monitor;
  {
    WindowRegistryScope scope;
    registerWindow(kProbeWindow.formName, counted(laterMade));
    registerWindow(kMotorMonitorWindow.formName,
                   [](QWidget*) { return new QWidget(nullptr, Qt::Window); });
    monitor = &showWindow(kMotorMonitorWindow);
  }
  EXPECT_TRUE(monitor.isNull()) << "unloaded";
  EXPECT_FALSE(isWindowRegistered(kMotorMonitorWindow.formName));
  {
    WindowRegistryScope scope;
    unregisterWindow(kProbeWindow.formName);
  }
  loadWindow(kProbeWindow);
  EXPECT_EQ(earlierMade, 1);
  EXPECT_EQ(laterMade, 0);
}

}  // namespace
}  // namespace tavlo::shell
