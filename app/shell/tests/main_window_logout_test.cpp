// The log-out dialog and the main window's closing, offscreen: the real dialog on real settings
// files (the library holding its connection, a row written just before the copy, the copies read
// back with the sqlite3 shell), and the closing of the direct start's main window for each role,
// with a program running meanwhile and with a failure inside the unload.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/program/program_classes.h"
#include "app/shell/application.h"
#include "app/shell/logout_dialog.h"
#include "app/shell/main_window.h"
#include "app/shell/program_windows.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/threaded_window.h"
#include "basic/engine.h"
#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/settings/database.h"
#include "library/settings/sql_connection.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ShellFixture;

constexpr const char* kInvalidName = "Please enter a valid database name.";

// The settings file "plant.mdb" loaded by the library while "InteractiveDatabase" names another.
class LogoutDialogTest : public ::testing::Test {
 protected:
  LogoutDialogTest() {
    fs::copy_file(fixture.database(), plant());
    fixture.setUpShellState();
    shellState().defaultDatabase = "plant.mdb";
    fixture.logInDirectly({.motors = 0});
    saveState("InteractiveDatabase", "data.mdb");
    // A row written through the library's connection just before.
    korrin::library().database()->Connection()->execute(
        "INSERT INTO Config (keyName, keyValue) VALUES ('lastRow', 'written just now');");
  }

  std::string plant() const { return fixture.file("data/plant.mdb"); }
  std::string data(const std::string& name) const { return fixture.file("data/" + name); }

  // A new dialog, shown as the main window shows it.
  std::unique_ptr<LogoutDialog> open() {
    auto dialog = std::make_unique<LogoutDialog>(nullptr, answer);
    dialog->open();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 5000));
    return dialog;
  }
  static QLineEdit& nameBox(QWidget& dialog) {
    return *ShellFixture::control<QLineEdit>(&dialog, "txtDatabase");
  }
  // Ticks "Save As", types the name into the box and presses OK.
  static void saveAs(QWidget& dialog, const QString& name) {
    QCheckBox* saveAs = ShellFixture::control<QCheckBox>(&dialog, "chkSaveAs");
    if (!saveAs->isChecked()) QTest::mouseClick(saveAs, Qt::LeftButton);
    QLineEdit& box = nameBox(dialog);
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, name);
    QTest::mouseClick(ShellFixture::control<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);
  }
  std::string dump(const std::string& file) const { return testing::sqlite3Cli(file, ".dump"); }
  size_t boxesWith(const std::string& text) {
    size_t n = 0;
    for (const auto& call : fixture.ui().calls("messageBox"))
      n += call.text == text ? 1 : 0;
    return n;
  }

  ShellFixture fixture;
  testing::LogoutAnswerRecorder answer;
};

TEST_F(LogoutDialogTest, TheDialogNamesTheLoadedDatabaseAndTheBoxFollowsSaveAs) {
  auto dialog = open();
  EXPECT_EQ(dialog->windowTitle(), "Logout");
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  QCheckBox* saveAs = ShellFixture::control<QCheckBox>(dialog.get(), "chkSaveAs");
  QLineEdit& box = nameBox(*dialog);
  EXPECT_FALSE(saveAs->isChecked());
  EXPECT_EQ(box.text(), "plant");
  EXPECT_FALSE(box.isEnabled());
  QTest::mouseClick(saveAs, Qt::LeftButton);
  EXPECT_TRUE(box.isEnabled());
  box.setText("other");
  QTest::mouseClick(&box, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(box.selectedText(), "other") << "the focus selects the whole name";
  QTest::mouseClick(saveAs, Qt::LeftButton);
  EXPECT_FALSE(box.isEnabled());
  EXPECT_EQ(box.text(), "plant");
  box.setText("copy1");
  QTest::mouseClick(saveAs, Qt::LeftButton);
  testing::keepScreenshot(*dialog, "logout-dialog-save-as");
  // Cancel: no log-out.
  answer.logout = true;
  QTest::mouseClick(ShellFixture::control<QPushButton>(dialog.get(), "cmdCancel"), Qt::LeftButton);
  EXPECT_FALSE(answer.logout);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LogoutDialogTest, ANewNameGetsAConsistentCopyOfTheDatabaseInUse) {
  auto dialog = open();
  saveAs(*dialog, " copy1 ");
  EXPECT_TRUE(answer.logout);
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_TRUE(fs::exists(data("copy1.mdb")));
  EXPECT_EQ(testing::sqlite3Cli(data("copy1.mdb"), "PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(dump(data("copy1.mdb")), dump(plant()));
  EXPECT_NE(dump(data("copy1.mdb")).find("written just now"), std::string::npos);
  EXPECT_NE(
      fixture.logText().find("Copying current database " + plant() + " as " + data("copy1.mdb")),
      std::string::npos);
  // Nothing else is left in the data folder.
  std::vector<std::string> files;
  for (const auto& file : fs::directory_iterator(data("")))
    files.push_back(file.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"copy1.mdb", "data.mdb", "plant.mdb", "smp_syntax.txt"}));
}

TEST_F(LogoutDialogTest, ANameOfTheLongestLegalLengthIsCopiedToo) {
  // 250 bytes and ".mdb": 254 of the 255 bytes a file name may have.
  const std::string name(250, 'n');
  auto dialog = open();
  saveAs(*dialog, QString::fromStdString(name));
  EXPECT_TRUE(answer.logout);
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_TRUE(fs::exists(data(name + ".mdb")));
  EXPECT_EQ(dump(data(name + ".mdb")), dump(plant()));
  EXPECT_EQ(fixture.ui().calls("messageBox").size(), 0u);
  for (const auto& file : fs::directory_iterator(data("")))
    EXPECT_EQ(file.path().string().find(".part"), std::string::npos) << file.path();
}

TEST_F(LogoutDialogTest, TheSameNameCopiesNothingAndAnotherCaseIsAnotherFile) {
  auto dialog = open();
  saveAs(*dialog, "plant");
  EXPECT_TRUE(answer.logout);
  EXPECT_NE(fixture.logText().find("Can't save to the same database as " + plant()),
            std::string::npos);
  EXPECT_EQ(fixture.logText().find("Copying current database"), std::string::npos);

  auto second = open();
  saveAs(*second, "PLANT");
  ASSERT_TRUE(fs::exists(data("PLANT.mdb")));
  EXPECT_EQ(dump(data("PLANT.mdb")), dump(plant()));
}

TEST_F(LogoutDialogTest, ANameThatIsNoPlainFileNameIsRefused) {
  for (const char* name : {"../x", "a/b", "", "  ", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    fixture.ui().clearCalls();
    auto dialog = open();
    saveAs(*dialog, name);
    EXPECT_GE(boxesWith(kInvalidName), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer.logout);
    EXPECT_EQ(QApplication::focusWidget(), &nameBox(*dialog));
  }
  EXPECT_FALSE(fs::exists(fixture.file("x.mdb")));
  EXPECT_FALSE(fs::exists(data("a")));
  EXPECT_FALSE(fs::exists(data("..mdb")));
}

TEST_F(LogoutDialogTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  std::ofstream(data("kept.mdb")) << "an older file";
  auto dialog = open();
  fixture.ui().queueMessageAnswer(MessageAnswer::No);
  saveAs(*dialog, "kept");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(answer.logout);
  EXPECT_EQ(boxesWith("The database kept.mdb already exists. Do you want to replace it?"), 1u);
  std::ifstream old(data("kept.mdb"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an older file");

  fixture.ui().queueMessageAnswer(MessageAnswer::Yes);
  QTest::mouseClick(ShellFixture::control<QPushButton>(dialog.get(), "cmdOK"), Qt::LeftButton);
  EXPECT_TRUE(answer.logout);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dump(data("kept.mdb")), dump(plant()));
}

TEST_F(LogoutDialogTest, AFailedCopyIsShownAndTheDialogStays) {
  // A folder of the target's name cannot be replaced by the copy (also for root).
  fs::create_directories(data("busy.mdb/inside"));
  auto dialog = open();
  fixture.ui().queueMessageAnswer(MessageAnswer::Yes);
  saveAs(*dialog, "busy");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(answer.logout);
  const auto boxes = fixture.ui().calls("messageBox");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().title, "Copy failed");
  EXPECT_EQ(boxes.back().text.rfind(
                "Can't copy the database " + plant() + " to " + data("busy.mdb") + " -> ", 0),
            0u)
      << boxes.back().text;
  EXPECT_NE(fixture.logText().find("Can't copy the database "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(data("busy.mdb/inside")));
  // No part-written file stays behind.
  for (const auto& file : fs::directory_iterator(data("")))
    EXPECT_EQ(file.path().string().find(".part"), std::string::npos) << file.path();
}

// The closing of the direct start's main window.

// A program window whose program cannot be reached once armed: the unload fails part-way.
class FailingProgramWindow : public QWidget, public MultiMotorProgramWindow {
 public:
  explicit FailingProgramWindow(bool& armed) : armed_(armed) {}
  QWidget& widget() override { return *this; }
  void init(const std::string&, bool) override {}
  void RunProgram() override {}
  void addExtension(const std::shared_ptr<korrin::DataSet>&,
                    const std::shared_ptr<korrin::NodePath>&,
                    const std::shared_ptr<korrin::Node>&) override {}
  basic::Engine& engine() override {
    if (armed_) throw std::runtime_error("the program window is gone");
    return engine_;
  }
  std::shared_ptr<basic::EngineListener> engineListener() override { return nullptr; }
  void setThreadedWindow(std::shared_ptr<ThreadedWindow> owner) override { owner_ = owner; }
  std::shared_ptr<ThreadedWindow> threadedWindow() const override { return owner_; }
  void setCaptionSuffix(const std::string&) override {}
  std::string captionSuffix() const override { return {}; }

 protected:
  // Never closes while the test runs.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

 private:
  bool& armed_;
  basic::Engine engine_;
  std::shared_ptr<ThreadedWindow> owner_;
};

// Runs the main loop until the condition holds (at most the time-out). Not a yield of the
// library: a close that comes meanwhile is one from the main loop.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() >= timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(MainWindowClosing, TheDeveloperClosesWithoutTheDialog) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .role = korrin::UserRoles::DEVELOPER});
  main.close();
  EXPECT_EQ(ShellFixture::findWindow("frmLogout"), nullptr);
  EXPECT_EQ(fixture.mainWindow(), nullptr);
}

TEST(MainWindowClosing, ARunningProgramGoesOnWhileTheDialogIsUpAndOkStopsItAskingOnce) {
  ShellFixture fixture;
  program::registerProgramClasses();
  const std::string file = fixture.file("programs/Loop.mmp");
  std::ofstream(file) << "Sub Main\r\n  Do\r\n    DoEvents\r\n  Loop\r\nEnd Sub\r\n";
  MainWindow& main = fixture.startDirectly({.motors = 1, .role = korrin::UserRoles::OPERATOR});
  fixture.setProgramShutDownTimeout(10s);
  const std::weak_ptr<Application> application = main.application();
  main.application()->spawnMMP(file, true, false);
  ASSERT_EQ(main.application()->threadedWindows().size(), 1u);
  const std::shared_ptr<ThreadedWindow> program = main.application()->threadedWindows()[0];
  const auto running = [&] {
    MultiMotorProgramWindow* w = program->window();
    return w && w->engine().running();
  };
  ASSERT_TRUE(waitFor(running));

  // Cancel: the window and the program stay.
  main.close();
  QWidget* dialog = ShellFixture::findWindow("frmLogout");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isModal());
  waitFor([] { return false; }, 200ms);
  EXPECT_TRUE(running()) << "the run goes on while the dialog is up";
  QTest::mouseClick(ShellFixture::control<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
  waitFor([] { return false; }, 100ms);
  ASSERT_EQ(fixture.mainWindow(), &main);
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(running());
  EXPECT_FALSE(main.isLogout());

  // Asked again: one dialog however often the close comes; OK stops the program and closes.
  main.close();
  main.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int dialogs = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    dialogs += w->objectName() == "frmLogout" && w->isVisible() ? 1 : 0;
  EXPECT_EQ(dialogs, 1);
  QPointer<QWidget> programWindow = &program->window()->widget();
  ShellFixture::confirmLogout();
  ASSERT_TRUE(waitFor([&] { return fixture.mainWindow() == nullptr; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(programWindow.isNull());
  EXPECT_TRUE(application.expired()) << "the Application ended";
}

TEST(MainWindowClosing, AFailureInsideTheUnloadStillLeavesTheChainAt9600) {
  ShellFixture fixture;
  bool armed = false;
  program::registerProgramClasses();
  setMultiMotorWindowMaker([&armed] { return new FailingProgramWindow(armed); });
  MainWindow& main =
      fixture.startDirectly({.motors = 2, .emulated = true, .role = korrin::UserRoles::DEVELOPER});
  fixture.setProgramShutDownTimeout(100ms);
  main.application()->spawnMMP(fixture.file("programs/any.mmp"), false, false);
  ASSERT_EQ(main.application()->threadedWindows().size(), 1u);
  QPointer<QWidget> stuck = &main.application()->threadedWindows()[0]->window()->widget();
  // A faster rate meanwhile: the end brings the chain back to 9600.
  shellState().linearSlides->getCommunication()->setBaudRate(38400);
  fixture.chain().clearReceived();
  armed = true;
  main.close();
  EXPECT_EQ(fixture.mainWindow(), nullptr);
  const std::string log = fixture.logText();
  EXPECT_NE(log.find("Got error while unloading frmMain -> the program window is gone"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Terminating Application"), std::string::npos);
  EXPECT_NE(fixture.chain().receivedBytes().find("BAUD9600\r"), std::string::npos);
  for (int i = 1; i <= 2; ++i)
    EXPECT_EQ(fixture.chain().motor(i).baudRate, 9600) << i;
  armed = false;
  setMultiMotorWindowMaker(nullptr);
  delete stuck.data();
}

// A main window whose unload failed midway stays loaded, and so does its progress window, a Qt
// child of it that is a loaded window of its own: the fixture's end deletes each of them once.
// (Deleted through a list of plain pointers, the progress window went with the main window and
// was then deleted again.)
TEST(MainWindowClosing, AMainWindowLeftLoadedWithItsProgressWindowGoesOnceWithTheFixture) {
  QPointer<QWidget> mainLeft;
  QPointer<QWidget> progressLeft;
  {
    ShellFixture fixture;
    bool armed = false;
    program::registerProgramClasses();
    setMultiMotorWindowMaker([&armed] { return new FailingProgramWindow(armed); });
    MainWindow& main = fixture.startDirectly({.motors = 1, .role = korrin::UserRoles::DEVELOPER});
    fixture.setProgramShutDownTimeout(100ms);
    shellState().progressWait = 0ms;
    main.displayProgressBar(true, 5, "Importing", 0, 10);
    main.application()->spawnMMP(fixture.file("programs/any.mmp"), false, false);
    ASSERT_EQ(main.application()->threadedWindows().size(), 1u);
    QPointer<QWidget> stuck = &main.application()->threadedWindows()[0]->window()->widget();
    armed = true;
    main.close();
    armed = false;
    setMultiMotorWindowMaker(nullptr);
    delete stuck.data();
    mainLeft = &main;
    progressLeft = main.findChild<QWidget*>("frmProgressBar");
    ASSERT_NE(progressLeft, nullptr);
    const std::vector<QWidget*> loaded = loadedForms();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), mainLeft.data()), loaded.end());
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), progressLeft.data()), loaded.end());
  }
  EXPECT_TRUE(mainLeft.isNull());
  EXPECT_TRUE(progressLeft.isNull());
}

}  // namespace
}  // namespace tavlo::shell
