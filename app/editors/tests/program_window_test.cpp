// The multi-motor program window on the real widgets, offscreen, with the real Basic engine and
// library: the file (open, edit, save), runs started from the menu and by the start timer, the
// close refused while the program runs, the registrations and the editor's commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <fstream>

#include "app/editors/basic_highlighter.h"
#include "app/editors/code_view.h"
#include "app/editors/tests/program_window_fixture.h"
#include "library/foundation/library_flags.h"
#include "library/foundation/library_links.h"
#include "testsupport/screenshot.h"
#include "testsupport/small_file_system.h"

namespace tavlo::testing {
namespace {

using editors::BasicEditor;
using editors::EditorCommand;
using editors::MultiMotorProgramForm;

// Looks an entry of the window's menu up by its object name, so that trigger() takes the same path
// as a user's click. The callers use the result at once, so the name must exist in the window.
QAction* menuAction(QWidget* window, const char* name) {
  return ShellFixture::control<QAction>(window, name);
}

// Base of the tests that need neither extra stored data nor virtual motors. A test that does need
// them builds its own ProgramWindowFixture, because the SQL has to run before the library loads
// the settings file.
class ProgramWindowTest : public ::testing::Test {
 protected:
  // Built anew for each test, so thread numbers start at 1 again and no window carries over. Its
  // destructor deletes the windows that a test leaves open.
  ProgramWindowFixture fx;
};

TEST_F(ProgramWindowTest, OpensEditsAndSavesWithCrLf) {
  // LF line ends open as lines; the save writes CR LF and reads back the same text.
  fx.setRole(korrin::UserRoles::DEVELOPER);
  // LF only, unlike the programs of the other tests, so that the CR LF found after the save can
  // only come from the save itself.
  const std::string file = fx.writeProgram("Edit.mmp", "Sub Main\n  Debug.Print 1\nEnd Sub\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  auto* text = ShellFixture::control<editors::CodeView>(form, "txtProgram");
  ASSERT_NE(text, nullptr);
  // Three lines, plus the empty block after the last line end. The text typed at the end further
  // down goes into that fourth block.
  EXPECT_EQ(text->blockCount(), 4);
  EXPECT_EQ(text->document()->findBlockByNumber(1).text(), "  Debug.Print 1");
  // The suffix carries number 1 because this is the first window the fixture opened.
  EXPECT_EQ(form->windowTitle().toStdString(),
            std::string(MultiMotorProgramForm::kCaption) + " - Edit.mmp (ThreadID=1)")
      << "the developer role shows the suffix";

  text->moveCursor(QTextCursor::End);
  QTest::keyClicks(text, "' changed");
  EXPECT_TRUE(form->engine().modified());
  // The engine knows of the change at once, but the star in the caption is given time to appear,
  // so the event loop has to run here.
  ASSERT_TRUE(fx.waitFor([&] { return form->windowTitle().contains(" *"); }, 5s));
  menuAction(form, "mnuFileSave")->trigger();
  // The typed line has no line end of its own and the save adds none.
  EXPECT_EQ(ProgramWindowFixture::readFile(file),
            "Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n' changed");
  EXPECT_FALSE(form->engine().modified());

  // Read back through a second window: the same text.
  MultiMotorProgramForm* again = fx.open(file, false);
  // The engine keeps its source with LF alone, whatever the file holds. CR LF is turned into LF on
  // loading and back on saving.
  EXPECT_EQ(again->engine().source(), "Sub Main\n  Debug.Print 1\nEnd Sub\n' changed");
  // Saving text that came from a CR LF file must not double the CR, so the bytes are compared once
  // more after a full round.
  again->editor().save();
  EXPECT_EQ(ProgramWindowFixture::readFile(file),
            "Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n' changed");
}

TEST_F(ProgramWindowTest, SaveAsStartsInTheProgramsFolderAndTakesTheNewName) {
  const std::string file = fx.writeProgram("First.mmp", "Sub Main\r\nEnd Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  // The name is given without an extension; the save has to add .mmp itself, as the expected file
  // name below shows.
  const std::string second = fx.shell().file("programs/Second");
  // Queued before the trigger, because the file dialog is answered from this queue while trigger()
  // is still running.
  fx.ui().queueFileName(second);
  menuAction(form, "mnuFileSaveAs")->trigger();
  const auto calls = fx.ui().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, "saveFileName");
  // The first argument of the recorded call is the folder in which the dialog starts.
  EXPECT_EQ(calls.back().args.at(0), fx.shell().file("programs"));
  EXPECT_EQ(ProgramWindowFixture::readFile(second + ".mmp"), "Sub Main\r\nEnd Sub\r\n");
  // After a successful Save As the engine works on the new file, so a later plain save goes there
  // and no longer to First.mmp.
  EXPECT_EQ(form->engine().fileName(), second + ".mmp");
  EXPECT_TRUE(fx.waitFor([&] { return form->windowTitle().contains("Second.mmp"); }, 5s));
}

TEST_F(ProgramWindowTest, ASaveOntoAFullDiskKeepsTheOldFileAndSaysWhy) {
  // A separate small file system gives a real "no space" error without filling the machine's own
  // disk. Where it can't be mounted the test is skipped, not failed.
  SmallFileSystem disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.failure();
  const std::string target = disk.file("Kept.mmp");
  // The old program must be written before fill() takes the remaining room. The save then meets an
  // existing file on a full disk, where truncating the target first would lose the old text.
  std::ofstream(target, std::ios::binary) << "' the old program";
  disk.fill();
  MultiMotorProgramForm* form =
      fx.open(fx.writeProgram("New.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
  fx.ui().queueFileName(target);
  menuAction(form, "mnuFileSaveAs")->trigger();
  EXPECT_EQ(ProgramWindowFixture::readFile(target), "' the old program");
  const auto boxes = fx.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't save the program " + target + " -> No space left on device");
  // The failed save leaves the window on its former file, so the engine's name and the text it
  // stands for still belong together.
  EXPECT_EQ(form->engine().fileName(), fx.shell().file("programs/New.mmp"));
}

TEST_F(ProgramWindowTest, RunsFromTheMenuPrintsAndEnds) {
  const std::string file = fx.writeProgram(
      "Print.mmp", "Sub Main\r\n  Debug.Print \"hello \" & TypeName(tavlo)\r\nEnd Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  menuAction(form, "mnuRunStart")->trigger();
  // The run goes on beside the GUI thread, so its end is awaited in the event loop before the
  // result is read.
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  EXPECT_EQ(form->engine().lastResult().outcome, basic::RunResult::Outcome::Completed)
      << form->engine().lastResult().description;
  auto* output = ShellFixture::control<QPlainTextEdit>(form, "txtOutput");
  // Awaited separately from the end of the run: printed text may reach the pane later than the
  // engine reports that it has ended.
  ASSERT_TRUE(fx.waitFor([&] { return output->toPlainText().contains("hello"); }, 5s));
  // TypeName(tavlo) gives "Commands", which shows that the registered script object was reached.
  // The exact comparison also rules out a line break after the last output.
  EXPECT_EQ(output->toPlainText(), "hello Commands");
}

// A program with a line of 30,000 characters opens with that line in rows, read-only, says so in
// its output pane, runs as written and is saved byte for byte.
TEST_F(ProgramWindowTest, AProgramWithAVeryLongLineOpensInRowsRunsAndSavesAsItIs) {
  const std::string program =
      "' " + std::string(30'000, 'x') + "\r\nSub Main\r\n  Debug.Print \"done\"\r\nEnd Sub\r\n";
  const std::string file = fx.writeProgram("Long.mmp", program);
  MultiMotorProgramForm* form = fx.open(file, false);
  editors::CodeView& view = form->editor().codeView();
  // 30 full rows of 1000 characters hold 30,000, and the last 2 characters take row 31. The other
  // 4 blocks are the three program lines and the empty one after the last line end.
  EXPECT_EQ(view.document()->blockCount(), 31 + 4)
      << "the long line (30,002 characters) in 31 rows";
  // The row breaks exist in the view only. Editing is barred because text typed between the rows
  // would have no clear place in the real line.
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_TRUE(form->editor().outputPane().toPlainText().contains(
      "Lines longer than 10000 characters are shown in rows of 1000 characters; the program "
      "cannot be edited here."));
  keepScreenshot(*form, "multi_motor_program_window_long_line");
  // The long line is a comment to the engine. If the row breaks reached the source, rows 2 to 31
  // would be read as statements and the program would not compile.
  menuAction(form, "mnuRunStart")->trigger();
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  EXPECT_EQ(form->engine().lastResult().outcome, basic::RunResult::Outcome::Completed)
      << form->engine().lastResult().description;
  ASSERT_TRUE(
      fx.waitFor([&] { return form->editor().outputPane().toPlainText().contains("done"); }, 5s));
  const std::string copy = fx.shell().file("programs/Copy.mmp");
  // Saves to a second file, so the comparison can't succeed merely because the original was left
  // untouched.
  ASSERT_TRUE(form->editor().saveTo(copy));
  std::ifstream in(copy, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, program);
}

TEST_F(ProgramWindowTest, ARunTimeErrorSelectsItsLineAndIsLogged) {
  const std::string file =
      fx.writeProgram("Fails.mmp", "Sub Main\r\n  Dim a\r\n  a = 1 / 0\r\nEnd Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  form->editor().run();
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  auto& text = form->editor().codeView();
  // currentLine() counts from 1, as the error text does, while findBlockByNumber() in the other
  // tests counts from 0.
  EXPECT_EQ(text.currentLine(), 3);
  // The selection covers the whole line with its leading blanks, but not its line end.
  EXPECT_EQ(text.textCursor().selectedText(), "  a = 1 / 0");
  EXPECT_TRUE(form->editor().outputPane().toPlainText().contains("Line 3: run-time error 11"));
  EXPECT_TRUE(fx.logged("Program " + file + " stopped at line 3 with error 11 -> "));

  // A compile error: the same, without a run.
  const std::string bad = fx.writeProgram("Bad.mmp", "Sub Main\r\n  If Then\r\nEnd Sub\r\n");
  MultiMotorProgramForm* other = fx.open(bad, false);
  // run() itself reports the compile error by returning false, so there is no end of a run to wait
  // for.
  EXPECT_FALSE(other->editor().run());
  EXPECT_EQ(other->editor().codeView().currentLine(), 2);
  EXPECT_TRUE(fx.logged("Program " + bad + " does not compile: line 2"));
}

// The start request: run True starts 200 ms after the load, without the caller waiting; run
// False never; RunProgram later starts it the same way.
TEST_F(ProgramWindowTest, TheStartTimerStartsARequestedProgramLater) {
  const std::string file =
      fx.writeProgram("Timed.mmp", "Sub Main\r\n  Debug.Print \"ran\"\r\nEnd Sub\r\n");
  QElapsedTimer clock;
  // Started before the window opens, so the measured time includes the load. Only the lower bound
  // is checked later, since a busy machine may take longer.
  clock.start();
  MultiMotorProgramForm* started = fx.open(file, true);
  // The caller did not wait: the program has neither run nor started when the load returns.
  EXPECT_FALSE(started->engine().running());
  // Together with running() being false, this rules out a short program that had already started
  // and finished inside open().
  EXPECT_EQ(started->engine().lastResult().outcome, basic::RunResult::Outcome::None);
  EXPECT_TRUE(started->startTimer().isActive());
  EXPECT_EQ(started->startTimer().interval(), 200);
  // An inactive timer means that it has fired; the run it starts is awaited separately below.
  ASSERT_TRUE(fx.waitFor([&] { return !started->startTimer().isActive(); }, 5s));
  EXPECT_GE(clock.elapsed(), 200);
  ASSERT_TRUE(fx.waitFor([&] {
    return started->engine().lastResult().outcome == basic::RunResult::Outcome::Completed;
  }));

  const std::string idleFile = fx.writeProgram("Idle.mmp", "Sub Main\r\nEnd Sub\r\n");
  MultiMotorProgramForm* idle = fx.open(idleFile, false);
  // The timer is armed even when no run was requested, and the request decides what happens when
  // it fires. The test therefore waits for it to fire before it checks that nothing started.
  ASSERT_TRUE(fx.waitFor([&] { return !idle->startTimer().isActive(); }, 5s));
  // A condition that never holds makes waitFor a fixed pause with the event loop running. Its
  // result is false by design and is ignored.
  fx.waitFor([] { return false; }, 50ms);
  EXPECT_EQ(idle->engine().lastResult().outcome, basic::RunResult::Outcome::None);

  idle->RunProgram();
  EXPECT_FALSE(idle->engine().running());
  // RunProgram only records the request and returns; the start follows later from the event loop.
  EXPECT_TRUE(idle->startRequested());
  ASSERT_TRUE(fx.waitFor(
      [&] { return idle->engine().lastResult().outcome == basic::RunResult::Outcome::Completed; }));
}

// Fault mended: a Stop pressed while no wait ran (the library's stop flag left set) does not
// end the first wait of a program started later; the window's own stop still ends it.
TEST(ProgramWindowVirtualTest, AnEarlierStopDoesNotEndTheFirstWaitOfALaterProgram) {
  // The input In1 must be stored before the library loads, and one virtual motor opens a simulated
  // connection, so the wait has something to poll.
  ProgramWindowFixture fx("INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'In1', 1);", 1);
  fx.setRole(korrin::UserRoles::DEVELOPER);
  // Set before the window opens, so the flag is already up when the program begins. The log line
  // awaited next shows that the wait was really reached.
  korrin::libraryFlags()->programStop = true;
  const std::string file = fx.writeProgram(
      "Waits.mmp", "Sub Main\r\n  tavlo.WaitForSwitch 0, \"In1\", 1, 0\r\nEnd Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, true);
  ASSERT_TRUE(fx.waitFor([&] { return fx.logged("WaitForSwitch command started"); }, 10s))
      << fx.logText();
  // Several polls of the wait pass meanwhile.
  fx.waitFor([] { return false; }, 150ms);
  // Had the old flag ended the wait, the program would have run on to End Sub within these 150 ms
  // and would no longer be running.
  EXPECT_TRUE(form->engine().running()) << fx.logText();
  EXPECT_FALSE(fx.logged("Exiting WaitForSwitch command."));
  EXPECT_TRUE(menuAction(form, "mnuRunStop")->isEnabled());
  menuAction(form, "mnuRunStop")->trigger();
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }, 3s)) << fx.logText();
  // Stopped, not Completed, shows that the program was broken off and did not reach its end by
  // itself.
  EXPECT_EQ(form->engine().lastResult().outcome, basic::RunResult::Outcome::Stopped);
}

// Both cases begin with a refused close, which arms a single retry after 100 ms. They differ in
// whether the program has ended by the time that retry fires.
TEST_F(ProgramWindowTest, ClosingIsRefusedWhileTheProgramRuns) {
  const std::string file =
      fx.writeProgram("Loop.mmp", "Sub Main\r\n  Do\r\n    DoEvents\r\n  Loop\r\nEnd Sub\r\n");
  struct Case {
    const char* name;
    bool endsBeforeRetry;
  };
  for (const Case c :
       {Case{"ended 100 ms later: closes", true}, Case{"still running: stays", false}}) {
    SCOPED_TRACE(c.name);
    MultiMotorProgramForm* form = fx.open(file, false);
    // Turns null when the window is deleted, so it can be asked after the close, when form itself
    // may no longer be used.
    QPointer<QWidget> alive = form;
    ASSERT_TRUE(form->editor().run());
    form->close();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->closeRetryTimer().isActive());
    EXPECT_EQ(form->closeRetryTimer().interval(), 100);
    // The timer is halted first, because the retry comes only once: if it fired while the program
    // was still ending, the window would stay open for good and the wait below would time out.
    if (c.endsBeforeRetry) {
      // The retry waits until the program has ended (a loaded machine may take longer than the
      // retry's 100 ms to end it), then fires.
      form->closeRetryTimer().stop();
      form->engine().stop();
      ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
      form->closeRetryTimer().start();
      ASSERT_TRUE(fx.waitFor([&] { return alive.isNull(); }, 10s));
    } else {
      // The timer has fired and found the program still running. The pause after it gives a
      // wrongly accepted close time to take effect.
      ASSERT_TRUE(fx.waitFor([&] { return !form->closeRetryTimer().isActive(); }, 5s));
      fx.waitFor([] { return false; }, 50ms);
      EXPECT_TRUE(alive);
      EXPECT_TRUE(form->isVisible());
      // The endless loop ends only when it is stopped, so this also leaves no running program
      // behind for the fixture's destructor, which deletes the window.
      form->engine().stop();
      ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
      EXPECT_TRUE(alive) << "nothing is retried";
    }
  }
}

TEST_F(ProgramWindowTest, TheSaveQuestionOnClose) {
  const std::string file = fx.writeProgram("Ask.mmp", "Sub Main\r\nEnd Sub\r\n");
  struct Case {
    MessageAnswer answer;
    bool closes;
    std::string fileAfter;
  };
  // The order matters, as all cases share one file: Cancel and No leave it unchanged, and Yes
  // changes it last. With Yes first, the next window would already open with "' x" in its text.
  for (const Case& c : {Case{MessageAnswer::Cancel, false, "Sub Main\r\nEnd Sub\r\n"},
                        Case{MessageAnswer::No, true, "Sub Main\r\nEnd Sub\r\n"},
                        Case{MessageAnswer::Yes, true, "Sub Main\r\nEnd Sub\r\n' x"}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    MultiMotorProgramForm* form = fx.open(file, false);
    QPointer<QWidget> alive = form;
    form->editor().codeView().moveCursor(QTextCursor::End);
    // The question depends on a modified text, so each case types something before closing.
    QTest::keyClicks(&form->editor().codeView(), "' x");
    fx.ui().queueMessageAnswer(c.answer);
    form->close();
    EXPECT_EQ(fx.ui().calls().back().text, "Save changes to Ask.mmp?");
    // A closed window is deleted by a posted event. Sending those events here settles whether it
    // is gone without running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alive.isNull(), c.closes);
    EXPECT_EQ(ProgramWindowFixture::readFile(file), c.fileAfter);
    if (alive) {
      // After Cancel the window is still open and modified. Clearing the mark lets the second
      // close pass without another question, for which no answer is queued.
      form->engine().setModified(false);
      form->close();
    }
  }
}

// The commands of the editor that the window cancels, with their boxes, and those that run.
TEST_F(ProgramWindowTest, TheMenuCommandHook) {
  const std::string file = fx.writeProgram("Menu.mmp", "Sub Main\r\nEnd Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  struct Case {
    EditorCommand command;
    const char* box;  // "" when none
    const char* title;
  };
  const Case table[] = {
      {EditorCommand::FileNew, "To create a program, use File menu in the main window.",
       "Create program..."},
      {EditorCommand::FileOpen, "To open a program, use File menu in the main window.",
       "Open program..."},
      {EditorCommand::HelpTopic, "", ""},
      {EditorCommand::FileNewCodeModule, "", ""},
      {EditorCommand::FileNewObjectModule, "", ""},
      {EditorCommand::FileNewClassModule, "", ""},
      {EditorCommand::ShowSplashScreen, "", ""},
      {EditorCommand::FileProperties, "Change properties", "Tavlo Operating Software"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(static_cast<int>(c.command));
    // Forgets the boxes of the previous command, so the count of 1 below belongs to this command
    // alone.
    fx.ui().clearCalls();
    form->editor().runCommand(c.command);
    const auto calls = fx.ui().calls();
    if (std::string(c.box).empty()) {
      // Stricter than "no message box": a command without a box may not call the user interface
      // services in any way, file dialogs included.
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, c.box);
    EXPECT_EQ(calls[0].title, c.title);
    EXPECT_EQ(calls[0].buttons, static_cast<int>(MessageButtons::Ok));
    EXPECT_EQ(calls[0].icon, static_cast<int>(c.command == EditorCommand::FileProperties
                                                  ? MessageIcon::None
                                                  : MessageIcon::Information));
  }
  // Checked once after the whole table: none of these commands may have started the program.
  EXPECT_FALSE(form->engine().running());
  // Save runs.
  form->editor().codeView().moveCursor(QTextCursor::End);
  QTest::keyClicks(&form->editor().codeView(), "'s");
  form->editor().runCommand(EditorCommand::FileSave);
  EXPECT_EQ(ProgramWindowFixture::readFile(file), "Sub Main\r\nEnd Sub\r\n's");
}

// The window as a user sees it after a run that printed and then failed (with
// TAVLO_SCREENSHOT_DIR set, saved as multi_motor_program_window.png).
TEST_F(ProgramWindowTest, LooksLikeAProgramEditor) {
  fx.setRole(korrin::UserRoles::DEVELOPER);
  const std::string file =
      fx.writeProgram("Pallet run.mmp",
                      "' Runs the pallet's line and reports the points.\r\n"
                      "Sub Main\r\n"
                      "  Dim p As New Point\r\n"
                      "  Dim i As Integer\r\n"
                      "  For i = 1 To 3\r\n"
                      "    p.x = i * 10\r\n"
                      "    Debug.Print \"Point \" & i & \": x = \" & p.x\r\n"
                      "  Next i\r\n"
                      "  If TypeName(Pallet) = \"DataSet\" Then Debug.Print \"Pallet is there\"\r\n"
                      "  p.x = 1 / 0\r\n"
                      "End Sub\r\n");
  MultiMotorProgramForm* form = fx.open(file, false);
  form->resize(760, 520);
  ASSERT_TRUE(form->editor().run());
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  ASSERT_TRUE(fx.waitFor(
      [&] { return form->editor().outputPane().toPlainText().contains("run-time error"); }, 5s));
  EXPECT_EQ(form->editor().codeView().currentLine(), 10);
  // Keywords take the keyword colour, comments their own.
  const QTextBlock comment = form->editor().codeView().document()->findBlockByNumber(0);
  // The highlighter's colours are kept in the block's layout, not in the text's own formats. The
  // check also guards front(), which needs a list that is not empty.
  ASSERT_FALSE(comment.layout()->formats().isEmpty());
  EXPECT_EQ(comment.layout()->formats().front().format.foreground().color(),
            editors::BasicHighlighter::commentColor());
  // Block 2 is the third line, "Dim p As New Point". Its leading blanks carry no format, so the
  // first format belongs to Dim.
  const QTextBlock dim = form->editor().codeView().document()->findBlockByNumber(2);
  ASSERT_FALSE(dim.layout()->formats().isEmpty());
  EXPECT_EQ(dim.layout()->formats().front().format.foreground().color(),
            editors::BasicHighlighter::keywordColor());
  keepScreenshot(*form, "multi_motor_program_window");
}

}  // namespace
}  // namespace tavlo::testing
