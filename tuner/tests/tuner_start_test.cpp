// The tuner's start in-process, offscreen on an emulated chain: the first start's profile
// values and defaults, the working file left by an earlier run, the window's place kept over
// Exit, the automatic initialization once the window shows (also on a silent chain), the history
// list's column, and the single instance held by another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "platform/window_messages.h"
#include "testsupport/temp_folder.h"
#include "tuner/history_record.h"
#include "tuner/link_clock.h"
#include "tuner/ole_file_manager.h"
#include "tuner/serial_device.h"
#include "tuner/tests/tuner_chain_fixture.h"
#include "tuner/tuner_app.h"
#include "tuner/tuner_dialog.h"

namespace tuner {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using testing::TunerChainFixture;

// What a start showed: the dialog's state, read while it ran.
struct Shown {
  // Stays false when InitInstance returns without running the dialog, which is how a refused start
  // is told from one that ran.
  bool ran = false;
  QString caption;
  QStringList motors;
  int entries = 0;
  // Read after the test's own action, unlike the fields above, so it shows a resize made there.
  QSize size;
  TunerSettings settings;
};

// Runs a whole start and blocks until the dialog has closed. InitInstance calls the lambda from
// the dialog's event loop, after the automatic initialization has ended. When the instance lock is
// refused the lambda is not called and the result keeps its default values.
Shown startAndExit(const TunerLink& link, const std::function<void(CTunerDlg&)>& act = {}) {
  Shown shown;
  CTunerApp::InitInstance(link, [&](CTunerDlg& dialog) {
    shown.ran = true;
    shown.caption = dialog.windowTitle();
    auto* combo = dialog.findChild<QComboBox*>("motorCombo");
    for (int i = 0; i < combo->count(); ++i)
      shown.motors << combo->itemText(i);
    shown.entries = dialog.findChild<QTreeWidget*>("historyList")->topLevelItemCount();
    shown.settings = dialog.settings();
    // The caption, motors, entries and settings above are the state before the action; only the
    // size below includes what the action changed.
    if (act) act(dialog);
    shown.size = dialog.size();
    // Ends the dialog's exec loop; without it InitInstance would go on waiting for a user.
    dialog.close();
  });
  return shown;
}

TEST(TunerStartTest, AFirstStartWritesTheStartValuesAndUsesTheDefaults) {
  tavlo::testing::ScopedSettingsFolders folders;
  testing::ScopedUserFolders userFolders;
  SteadyLinkClock clock;
  CSerialDevice device(clock);
  TunerProfile profile;
  const Shown shown = startAndExit(TunerLink{device, profile, {}});
  ASSERT_TRUE(shown.ran);
  EXPECT_EQ(profile.number(profile::kVersion), 1011);
  EXPECT_EQ(profile.number(profile::kDefaultMotor), 1);
  // Asks only whether a value is there, since number without a fallback gives an optional. The
  // figure itself depends on the style's size hint.
  EXPECT_TRUE(profile.number(profile::kWindowMinWidth));
  EXPECT_TRUE(profile.number(profile::kWindowMinHeight));
  EXPECT_EQ(shown.caption, "Drivon Tuning Utility");
  EXPECT_EQ(shown.motors, QStringList{"unknown"});
  EXPECT_EQ(shown.settings.portName, "COM1");
  EXPECT_EQ(shown.settings.baudIndex, 2);
  EXPECT_EQ(shown.settings.samples, 100);
  EXPECT_EQ(shown.settings.positionOffset, 500);
  EXPECT_EQ(shown.settings.maxMotors, 5);
  // Leaving the dialog stores the window's width, so it must equal the size read just before the
  // close.
  EXPECT_EQ(profile.number(profile::kWindowWidth), shown.size.width());
  // An existing DefaultMotor is kept.
  profile.setNumber(profile::kDefaultMotor, 3);
  // OnInitDialog writes the start value 1 only where the profile has none, so the 3 has to survive
  // this second start.
  startAndExit(TunerLink{device, profile, {}});
  EXPECT_EQ(profile.number(profile::kDefaultMotor), 3);
}

TEST(TunerStartTest, AWorkingFileLeftByAnEarlierRunIsLoadedAndTheWindowKeepsItsSize) {
  TunerChainFixture fixture({.motors = 1});
  // An entry is put in beforehand, so that the check after the start proves it was cleared and not
  // merely missing.
  fixture.profile().setText(profile::kMruFile1, "/somewhere/old.tnh");
  const std::string working = fixture.userFolders().dataFolder() + "/Tuner/History.tnh";
  std::filesystem::create_directories(fixture.userFolders().dataFolder() + "/Tuner");
  {
    // The block ends this object's life before the start, so that the dialog is the only one to
    // work on the file.
    COleFileManager file;
    ASSERT_TRUE(file.CreateFile(working));
    CompoundElement* history = file.CreateSubStorage(kHistoryStorage);
    ASSERT_NE(history, nullptr);
    for (int i = 0; i < 2; ++i) {
      HistoryRecord record;
      record.label = "run " + std::to_string(i);
      record.samples = 3;
      // The two records get distinct names, 1700000000 and 1700000001, and each becomes one entry
      // of the history list, hence the two entries expected below.
      history->children.push_back(
          {std::to_string(1700000000 + i), false, encodeRecord(record), {}});
    }
    ASSERT_TRUE(file.Commit());
  }
  // The size lies above the 900 by 480 that the dialog starts from, because a resize below the
  // window's minimum would be clamped and the second start would then show another size.
  const Shown first =
      startAndExit(fixture.link(), [](CTunerDlg& dialog) { dialog.resize(1010, 630); });
  EXPECT_EQ(first.entries, 2);
  EXPECT_EQ(first.caption, "Drivon Tuning Utility");
  EXPECT_EQ(fixture.profile().text(profile::kMruFile1), "");
  EXPECT_FALSE(std::filesystem::exists(working)) << "Exit deletes the working file";
  EXPECT_TRUE(fixture.boxes().empty());

  const Shown second = startAndExit(fixture.link());
  EXPECT_EQ(second.size, QSize(1010, 630));
  EXPECT_EQ(second.entries, 0);
}

TEST(TunerStartTest, AutomaticInitializationAtStartAndItsErrorsDoNotStopTheStart) {
  TunerChainFixture fixture({.motors = 2});
  fixture.profile().setNumber(profile::kAutoInitialize, 1);
  fixture.profile().setNumber(profile::kDefaultMotor, 2);
  const Shown shown = startAndExit(fixture.link());
  // "all" comes first, so that the place of a motor in the list is also its address: entry 2 is
  // motor 2.
  EXPECT_EQ(shown.motors, (QStringList{"all", "#1  24576/416", "#2  24576/416"}));
  EXPECT_TRUE(fixture.boxes().empty());

  for (int m = 1; m <= 2; ++m)
    fixture.chain().updateMotor(m, [](EmulatedMotor& motor) { motor.mute = true; });
  // The profile still asks for the automatic initialization, so this start addresses motors that
  // no longer answer.
  const Shown silent = startAndExit(fixture.link());
  EXPECT_TRUE(silent.ran);
  // InitChain empties the selector before it asks the chain; "unknown" shows that the failure
  // filled it again.
  EXPECT_EQ(silent.motors, QStringList{"unknown"});
  EXPECT_EQ(fixture.boxes().back(),
            "Communications timeout.\nCheck the connections to the motor(s).");
}

TEST(TunerStartTest, TheWindowShowsBeforeTheAutomaticInitializationWithItsWaitWindow) {
  TunerChainFixture fixture({.motors = 1});
  fixture.profile().setNumber(profile::kAutoInitialize, 1);
  // What the user saw when the chain's port was opened for the initialization.
  bool opened = false;
  bool windowShown = false;
  bool waitShown = false;
  fixture.beforeOpen([&] {
    // Only the first opening is judged; a later one must not overwrite what was seen then.
    if (opened) return;
    opened = true;
    // The dialog is a local variable of InitInstance, so its windows can be found only by their
    // object names.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "tunerDialog") windowShown = widget->isVisible();
      if (widget->objectName() == "waitWindow") waitShown = widget->isVisible();
    }
  });
  const Shown shown = startAndExit(fixture.link());
  EXPECT_EQ(shown.motors, (QStringList{"all", "#1  24576/416"}));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(windowShown) << "the window shows first";
  EXPECT_TRUE(waitShown) << "the wait window tells the user why the window does not answer";
  bool waitLeftShown = false;
  for (QWidget* widget : QApplication::topLevelWidgets())
    waitLeftShown |= widget->objectName() == "waitWindow" && widget->isVisible();
  EXPECT_FALSE(waitLeftShown);
  EXPECT_TRUE(fixture.boxes().empty());
}

// Holds a lock file in a process of its own until it is killed.
class LockHolder {
 public:
  // The path contains spaces, so it goes in as an argument of its own and not as part of the
  // script. Mode 'a' creates the file when it is missing and does not empty it.
  explicit LockHolder(const std::string& path) {
    // One process that holds the lock itself, so that killing it frees the lock.
    process_.start("/usr/bin/python3", {"-c",
                                        "import fcntl, sys, time\n"
                                        "f = open(sys.argv[1], 'a')\n"
                                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                        "time.sleep(600)\n",
                                        QString::fromStdString(path)});
  }
  // Also runs when an ASSERT leaves the test early, so no process stays behind asleep with the
  // lock.
  ~LockHolder() { kill(); }
  // Says only that the process runs; whether it has the lock yet is for heldElsewhere to find out.
  bool started() { return process_.waitForStarted(30000); }
  void kill() {
    // A process that has ended has the id 0, and a kill of 0 would signal the test's own process
    // group. The check also lets the destructor follow an explicit kill.
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    // Waits for the real end, since the lock is free only once the process is gone.
    process_.waitForFinished(30000);
  }

 private:
  QProcess process_;
};

// True once another process holds the lock (bounded: a loaded machine may start it slowly).
bool heldElsewhere(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened without O_CREAT: until the holder has made the file this fails, and the loop tries
    // again.
    tavlo::FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return true;
    // When the probe got the lock itself, it must give it up before sleeping, or the holder's
    // blocking flock could not go on.
    fd.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(TunerStartTest, ASecondInstanceSaysSoAndEndsUntilTheFirstIsGone) {
  TunerChainFixture fixture({.motors = 1});
  // The call also creates the folder, which the holder needs in order to open the file there.
  const std::string lock = instanceLockPath();
  EXPECT_EQ(lock, fixture.userFolders().runtimeFolder() + "/Tuner InitInstance Mutex.lock");
  LockHolder holder(lock);
  ASSERT_TRUE(holder.started());
  // Without this wait the start below could win the lock and show the dialog.
  ASSERT_TRUE(heldElsewhere(lock));

  tavlo::WindowMessageRecorder messages;
  const Shown refused = startAndExit(fixture.link());
  EXPECT_FALSE(refused.ran);
  EXPECT_EQ(fixture.boxes(),
            std::vector<std::string>{"An Instance of the Tuner is already running!"});
  EXPECT_EQ(messages.sentNames(), std::vector<std::string>{"DRIFocusWindowMsg"});

  // The system frees the lock of a process that is killed.
  holder.kill();
  // The lock file still lies on the disk; what counts is the flock on it, not the file.
  EXPECT_TRUE(startAndExit(fixture.link()).ran);
}

TEST(TunerStartTest, WithoutARuntimeFolderTheLockLiesWithTheSettings) {
  tavlo::testing::ScopedSettingsFolders folders;
  testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(instanceLockPath(), folders.userFolder() + "/Marrek/Tuner InitInstance Mutex.lock");
}

}  // namespace
}  // namespace tuner
