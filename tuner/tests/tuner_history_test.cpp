// The history of runs in the main dialog, offscreen on an emulated chain with the clock
// injected: recording, showing, deleting, moving through the list, relabelling, New, Open, Save,
// Save As and Exit, and the faults the history must not have (runs of one second, unsaved runs
// thrown away at Exit, a damaged history replaced or runs lost after it, a relabel that rewrites
// the run, a cancelled run lost, runs beyond 1024 hidden, the working file copied onto itself).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/compound_file_check.h"
#include "testsupport/crafted_compound_file.h"
#include "testsupport/screenshot.h"
#include "tuner/history_file_bytes.h"
#include "tuner/history_record.h"
#include "tuner/ole_file_manager.h"
#include "tuner/tests/resident_memory.h"
#include "tuner/tests/tuner_chain_fixture.h"
#include "tuner/tuner_dialog.h"

namespace tuner {
namespace {

using tavlo::MessageAnswer;
using tavlo::testing::EmulatedMotor;
using testing::TunerChainFixture;

// Bit 7, value 128, of an emulated motor's statusBits. With it set a run goes straight through;
// with it clear the dialog stops first at the "Motor is NOT OFF" warning, which needs a queued
// answer.
constexpr int kMotorOffBit = 1 << 7;
// Start of the injected clock. A run's stream is named with its second in decimal, so with the
// usual step of 10 the runs are "1700000000", "1700000010" and "1700000020".
constexpr std::time_t kFirstRun = 1700000000;

// Gives an empty string for a file that cannot be opened as well as for an empty one, so comparing
// two missing files would count as equal.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Tests by opening for reading, so a link is followed to its target and a file without read
// permission counts as absent.
bool fileExists(const std::string& path) {
  return std::ifstream(path).good();
}

// The records of a history file by stream name, read with a manager of the test's own.
std::map<std::string, HistoryRecord> storedRuns(const std::string& path) {
  // Sorted by name as text. The names used here all have ten digits, so that order is also the
  // order in time, and begin() is the earliest run.
  std::map<std::string, HistoryRecord> runs;
  COleFileManager file;
  // A file that does not open and a stream that does not decode are both passed over in silence. A
  // count from this helper is therefore the number of readable runs, not the number of streams.
  if (!file.OpenFile(path)) return runs;
  if (CompoundElement* history = file.OpenSubStorage(kHistoryStorage))
    for (const CompoundElement& element : history->children)
      if (std::optional<HistoryRecord> record = decodeRecord(element.bytes))
        runs[element.name] = *record;
  return runs;
}

// Writes a history file whose History storage holds the given streams.
void writeHistory(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& streams) {
  // A failed ASSERT leaves this helper only; the calling test goes on, with the file perhaps
  // missing.
  COleFileManager file;
  ASSERT_TRUE(file.CreateFile(path));
  CompoundElement* history = file.CreateSubStorage(kHistoryStorage);
  ASSERT_NE(history, nullptr);
  // The bytes go in unchecked and in the caller's order, so a test can store a record of another
  // version, or bytes that are no record at all.
  for (const auto& [name, bytes] : streams)
    history->children.push_back({name, false, bytes, {}});
  ASSERT_TRUE(file.Commit());
}

// A record with known content: kp lands in gains[0], the place the KP edit is stored in, and
// samples = 3 gives the pairs {0, 0}, {10, 1}, {20, 2}. The other numbers are fixed, so two
// records differ only by the arguments.
HistoryRecord recordOf(int32_t kp, int32_t samples, const std::string& label = "a run") {
  HistoryRecord record;
  record.label = label;
  record.peakAcceleration = 1000;
  record.peakVelocity = 2000;
  record.samples = samples;
  record.positionOffset = 300;
  record.gains = {kp, 0, 0, 0, 1, 0, 0, 0};
  for (int32_t i = 0; i < samples; ++i)
    record.pairs.push_back({10 * i, i});
  return record;
}

// Each test gets one motor, a visible dialog and a clock that moves only when the test moves it.
// Dialogs the user would answer go to the fixture's ui(), where answers and file names must be
// queued before the call that asks for them.
class TunerHistoryTest : public ::testing::Test {
 protected:
  TunerHistoryTest() {
    fixture = std::make_unique<TunerChainFixture>(
        tavlo::testing::MotorChainEmulator::Options{.motors = 1, .addressed = true});
    // The tests count on this 5: five stored pairs per run, five position texts and five "RP"
    // commands.
    fixture->profile().setNumber(profile::kSamples, 5);
    // Changed gains go to the motor without a question.
    fixture->profile().setNumber(profile::kAutoSettuning, 1);
    // Motors are numbered from 1, so the loop runs up to and including motorCount().
    for (int m = 1; m <= fixture->chain().motorCount(); ++m)
      fixture->chain().updateMotor(m, [](EmulatedMotor& motor) {
        // Marks the motor as off, so that a run needs no answer unless a test clears the bit
        // again.
        motor.statusBits |= kMotorOffBit;
        motor.variables["E"] = "1234";
      });
    dialog = std::make_unique<CTunerDlg>(fixture->link());
    // The lambda reads the member at each call, so raising now is enough to move the dialog's
    // time. Exact stream names and labels can be expected because of it.
    dialog->setClock([this] { return now; });
    dialog->show();
  }
  // The dialog was built on the fixture's link, so it has to go while the link still exists.
  ~TunerHistoryTest() override {
    dialog.reset();
    fixture.reset();
  }

  QTreeWidget* list() { return dialog->findChild<QTreeWidget*>("historyList"); }
  QStringList labels() {
    QStringList texts;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
      texts << list()->topLevelItem(i)->text(0);
    return texts;
  }
  // Gives -1 when no entry is current.
  int current() { return list()->indexOfTopLevelItem(list()->currentItem()); }
  std::string working() { return dialog->workingFilePath(); }
  // The edits are found by object name: "KP" leads to "editKP". setText does not send textEdited
  // or editingFinished, so the dialog has to take the value from the edit itself.
  void typeGain(const char* gain, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QString("edit") + gain);
    edit->setText(text);
  }
  QString gainShown(const char* gain) {
    return dialog->findChild<QLineEdit*>(QString("edit") + gain)->text();
  }
  // One run at the clock's time; the clock then moves on by step seconds.
  void run(std::time_t step = 10) {
    // The handler is called directly and the clock moves only after it returns, so the whole run,
    // its recording included, sees a single time. With step 0 the next run falls in the same
    // second.
    dialog->OnRunTuner();
    now += step;
  }
  std::vector<std::string> boxes() { return fixture->boxes(); }
  // aboutToShow is what Qt sends just before a menu opens. Sending it by hand lets the dialog
  // bring its actions up to date without a popup that would block the test; both menus get it
  // because the action may sit in either.
  bool enabledWhenShown(const char* action) {
    Q_EMIT dialog->findChild<QMenu*>("historyMenu")->aboutToShow();
    Q_EMIT dialog->findChild<QMenu*>("fileMenu")->aboutToShow();
    return dialog->findChild<QAction*>(action)->isEnabled();
  }

  // Declared before the dialog, so that the reverse order of destruction also takes the dialog
  // first.
  std::unique_ptr<TunerChainFixture> fixture;
  std::unique_ptr<CTunerDlg> dialog;
  std::time_t now = kFirstRun;
};

TEST_F(TunerHistoryTest, EveryRunIsRecordedAtOnceAndListed) {
  EXPECT_EQ(working(), fixture->userFolders().dataFolder() + "/Tuner/History.tnh");
  for (int kp : {11, 22, 33}) {
    typeGain("KP", QString::number(kp));
    run();
  }
  // The gains change before each run, yet no question appears, because kAutoSettuning is 1.
  ASSERT_TRUE(boxes().empty()) << boxes().front();
  EXPECT_EQ(labels(), (QStringList{QString::fromStdString(runLabel(kFirstRun)),
                                   QString::fromStdString(runLabel(kFirstRun + 10)),
                                   QString::fromStdString(runLabel(kFirstRun + 20))}));
  EXPECT_EQ(current(), 2);
  // The runs are already on disk in the working file; modified() means that they are not yet in a
  // file the user has chosen.
  EXPECT_TRUE(dialog->modified());
  const auto runs = storedRuns(working());
  ASSERT_EQ(runs.size(), 3u);
  const int kps[] = {11, 22, 33};
  for (int i = 0; i < 3; ++i) {
    // at() throws when the name is missing, so a run stored under another second fails the test
    // here.
    const HistoryRecord& record = runs.at(std::to_string(kFirstRun + 10 * i));
    EXPECT_EQ(record.label, runLabel(kFirstRun + 10 * i));
    EXPECT_EQ(record.gains[0], kps[i]);
    EXPECT_EQ(record.samples, 5);
    // No line of this test sets an offset; 500 is the value in force from the start, which later
    // tests tell apart from 800 and 450.
    EXPECT_EQ(record.positionOffset, 500);
    ASSERT_EQ(record.pairs.size(), 5u);
    EXPECT_EQ(record.pairs[0].time, 0);
  }
  // A picture of the list with a label being edited.
  dialog->resize(980, 560);
  // The list puts its in-place editor inside the viewport, which is where the next line looks for
  // it. Escape then drops the typed text, so the label stays as recorded.
  dialog->OnEdit();
  if (auto* editor = list()->viewport()->findChild<QLineEdit*>()) {
    editor->selectAll();
    editor->insert("Best so far");
    tavlo::testing::keepScreenshot(*dialog, "tuner-history-label-edit");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
  }
  // The shown run is the stored one.
  const HistoryRecord& last = runs.at(std::to_string(kFirstRun + 20));
  for (size_t i = 0; i < last.pairs.size(); ++i)
    EXPECT_EQ(dialog->positionTexts()[i], std::to_string(last.pairs[i].position));
}

TEST_F(TunerHistoryTest, ShowingAnOlderEntryPutsItsRunInForce) {
  typeGain("KP", "10");
  run();
  // Set on the dialog alone, not in the profile, which is what lets the later check of the
  // profile's 5 samples mean something.
  dialog->settings().samples = 7;
  dialog->settings().positionOffset = 800;
  dialog->settings().autoScale = true;
  typeGain("KP", "20");
  run();
  ASSERT_EQ(list()->topLevelItemCount(), 2);
  EXPECT_EQ(dialog->positionTexts().size(), 7u);

  dialog->OnPrevious();
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(gainShown("KP"), "10");
  EXPECT_EQ(dialog->settings().samples, 5);
  EXPECT_EQ(dialog->settings().positionOffset, 500);
  EXPECT_FALSE(dialog->settings().autoScale);
  EXPECT_EQ(dialog->positionTexts().size(), 5u);
  // Showing a run changes the settings in force for this session only.
  EXPECT_EQ(fixture->profile().number(profile::kSamples), 5) << "the profile is not written";
  // The next run takes the shown run's settings.
  const size_t earlier = fixture->commands(1).size();
  run();
  // Copied once, because both ends of the range below must come from the same vector.
  const auto all = fixture->commands(1);
  const std::vector<std::string> commands(all.begin() + static_cast<std::ptrdiff_t>(earlier),
                                          all.end());
  // 500 is the shown run's offset, where the run before it used 800. One "RP" goes out per sample,
  // so five of them show that 5 samples are in force and not 7.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "P=500"), commands.end());
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RP"), 5);

  // The setup dialog's Cancel puts the profile's values back in force.
  fixture->profile().setNumber(profile::kPositionOffset, 450);
  list()->setCurrentItem(list()->topLevelItem(1));
  ASSERT_EQ(dialog->settings().samples, 7);
  // Queued before the trigger, because the setup dialog is modal and trigger() returns only when
  // it has closed. The timer fires inside the dialog's own event loop and rejects it.
  QTimer::singleShot(0, [] {
    if (QWidget* setup = QApplication::activeModalWidget()) static_cast<QDialog*>(setup)->reject();
  });
  dialog->findChild<QAction*>("setupAction")->trigger();
  EXPECT_EQ(dialog->settings().samples, 5);
  EXPECT_EQ(dialog->settings().positionOffset, 450);
}

TEST_F(TunerHistoryTest, PreviousNextLastDeleteAndDeleteAllMoveAndKeepTheFile) {
  EXPECT_FALSE(enabledWhenShown("deleteAction"));
  for (int kp : {1, 2, 3}) {
    typeGain("KP", QString::number(kp));
    run();
  }
  for (const char* action : {"previousAction", "nextAction", "lastAction", "deleteAction",
                             "deleteAllAction", "editAction", "saveAction", "saveAsAction"})
    EXPECT_TRUE(enabledWhenShown(action)) << action;
  // Entry to start from and entry expected afterwards. Previous at 0 and Next at 2 stay where they
  // are: the ends do not wrap round.
  const struct {
    const char* action;
    int from;
    int to;
  } moves[] = {{"previousAction", 2, 1},
               {"previousAction", 0, 0},
               {"nextAction", 0, 1},
               {"nextAction", 2, 2},
               {"lastAction", 0, 2}};
  for (const auto& move : moves) {
    list()->setCurrentItem(list()->topLevelItem(move.from));
    dialog->findChild<QAction*>(move.action)->trigger();
    EXPECT_EQ(current(), move.to) << move.action << " from " << move.from;
    // The KP values 1, 2, 3 were recorded in list order, so entry i must show i + 1. This catches
    // a selection that moves without loading its record.
    EXPECT_EQ(gainShown("KP"), QString::number(move.to + 1)) << "its record is shown";
  }

  // Deleting the last of three selects the new last; deleting the first selects the next.
  dialog->findChild<QAction*>("deleteAction")->trigger();
  EXPECT_EQ(list()->topLevelItemCount(), 2);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(gainShown("KP"), "2");
  // Selecting entry 0 and deleting it removes KP 1. The KP 2 run moves up to entry 0, and its
  // stream, kFirstRun + 10, is the one left in the file.
  list()->setCurrentItem(list()->topLevelItem(0));
  dialog->OnDelete();
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(gainShown("KP"), "2");
  const auto runs = storedRuns(working());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs.begin()->first, std::to_string(kFirstRun + 10));
  // One run is left, so there is nothing before it to go to.
  EXPECT_FALSE(enabledWhenShown("previousAction"));

  dialog->OnDeleteAll();
  EXPECT_EQ(list()->topLevelItemCount(), 0);
  EXPECT_TRUE(dialog->positionTexts().empty());
  // Emptying the list removes the working file itself instead of leaving a history without runs.
  EXPECT_FALSE(fileExists(working()));
  EXPECT_TRUE(dialog->modified());
  EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(TunerHistoryTest, SaveSaveAsNewAndOpenCarryTheRunsBetweenFiles) {
  run();
  run();
  const std::string target = fixture->userFolders().dataFolder() + "/runs.tnh";
  // Save without a file asks for one; cancelled, nothing changes.
  dialog->OnSave();
  EXPECT_TRUE(dialog->modified());
  auto dialogs = fixture->ui().calls("saveFileName");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].args,
            (std::vector<std::string>{"", "Tuner History files (*.tnh)|*.tnh||", "tnh"}));

  fixture->ui().queueFileName(target);
  EXPECT_TRUE(dialog->OnSave());
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility - [runs.tnh]");
  EXPECT_EQ(fixture->profile().text(profile::kMruFile1), target);
  EXPECT_EQ(dialog->currentFile(), target);
  EXPECT_FALSE(dialog->modified());
  // Save copies the working file as it stands, so the two agree byte for byte.
  EXPECT_EQ(fileBytes(target), fileBytes(working()));

  // With a file, Save asks for none; Save As always does.
  run();
  fixture->ui().clearCalls();
  EXPECT_TRUE(dialog->OnSave());
  EXPECT_TRUE(fixture->ui().calls("saveFileName").empty());
  EXPECT_EQ(storedRuns(target).size(), 3u);
  const std::string other = fixture->userFolders().dataFolder() + "/other.tnh";
  fixture->ui().queueFileName(other);
  EXPECT_TRUE(dialog->OnSaveAs());
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility - [other.tnh]");
  EXPECT_EQ(fixture->profile().text(profile::kMruFile1), other);

  // Everything has just been saved, so New goes through without a question. It also forgets the
  // current file, its name in the title and the profile's most recent file.
  dialog->OnNew();
  EXPECT_EQ(list()->topLevelItemCount(), 0);
  EXPECT_FALSE(fileExists(working()));
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility");
  EXPECT_EQ(dialog->currentFile(), "");
  EXPECT_EQ(fixture->profile().text(profile::kMruFile1), "");

  // Open copies the file over the working file and lists it.
  fixture->ui().queueFileName(target);
  dialog->OnOpen();
  // Three, because the second Save wrote the third run into this target before Save As moved on to
  // the other file.
  EXPECT_EQ(list()->topLevelItemCount(), 3);
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(fileBytes(working()), fileBytes(target));
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility - [runs.tnh]");
  EXPECT_FALSE(dialog->modified());
  EXPECT_TRUE(boxes().empty()) << boxes().front();
  tavlo::testing::keepScreenshot(*dialog, "tuner-history-opened-file");
}

TEST_F(TunerHistoryTest, OpenAsksWhenModifiedAndStopsAtARecordOfAnOlderVersion) {
  run();
  const std::string file = fixture->userFolders().dataFolder() + "/mixed.tnh";
  std::string old = encodeRecord(recordOf(2, 3));
  // 1001 is 0x3E9, so the first byte becomes 0xE9. The bytes after it stay as encodeRecord wrote
  // them.
  old[0] = static_cast<char>(1001 & 0xFF);  // version 1001
  // Stored in the order 3, 1, 2 but read in the order of their names: "first" is listed, the
  // second record stops the reading, and "third" is not reached. Reading in file order would have
  // listed "third".
  writeHistory(file, {{"1600000003", encodeRecord(recordOf(3, 3, "third"))},
                      {"1600000001", encodeRecord(recordOf(1, 3, "first"))},
                      {"1600000002", old}});
  // The answers are used in the order of asking: No to saving the changes, then the file name. The
  // version message comes last and has no answer queued.
  fixture->ui().queueMessageAnswer(MessageAnswer::No);
  fixture->ui().queueFileName(file);
  dialog->OnOpen();
  const auto shown = fixture->ui().calls("messageBox");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Do you want to save changes?");
  EXPECT_EQ(shown[0].buttons, static_cast<int>(tavlo::MessageButtons::YesNoCancel));
  EXPECT_EQ(shown[1].text, "Incorrect file version.");
  EXPECT_EQ(labels(), QStringList{"first"});

  // Cancel at the question keeps everything.
  fixture->ui().clearCalls();
  // Added to the history just opened, which makes the two entries expected at the end: "first" and
  // this run.
  run();
  fixture->ui().queueMessageAnswer(MessageAnswer::Cancel);
  dialog->OnOpen();
  // The question about changes comes before the file dialog, so Cancel means that no name is ever
  // asked for.
  EXPECT_TRUE(fixture->ui().calls("openFileName").empty());
  EXPECT_EQ(list()->topLevelItemCount(), 2);
}

TEST_F(TunerHistoryTest, ExitDeletesTheWorkingFileAndAsksOnlyForUnsavedRuns) {
  run();
  // Leaves the dialog modified but without runs, the one state in which a modified history must
  // not bring up the question.
  dialog->OnDeleteAll();
  dialog->move(40, 50);
  dialog->resize(910, 520);
  ASSERT_TRUE(dialog->modified());
  dialog->findChild<QAction*>("exitAction")->trigger();
  EXPECT_TRUE(boxes().empty()) << "an empty list never asks";
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(fixture->profile().number(profile::kWindowWidth), 910);
  EXPECT_EQ(fixture->profile().number(profile::kWindowHeight), 520);
  // Compared with the window's own position and not with 40, since the window system may place the
  // window elsewhere.
  EXPECT_EQ(fixture->profile().number(profile::kWindowLeft), dialog->x());

  // No: the runs are left and the working file goes.
  dialog->show();
  run();
  fixture->ui().queueMessageAnswer(MessageAnswer::No);
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(fileExists(working()));
}

TEST_F(TunerHistoryTest, YesAtExitWithACancelledSaveKeepsTheProgramAndItsRuns) {
  run();
  fixture->ui().queueMessageAnswer(MessageAnswer::Yes);
  dialog->close();  // the save dialog is cancelled: no file name queued
  // A cancelled save turns the Yes into a refusal to close; otherwise the working file would be
  // removed with its run saved nowhere.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(fileExists(working()));
  EXPECT_EQ(storedRuns(working()).size(), 1u);
  EXPECT_EQ(fixture->ui().calls("saveFileName").size(), 1u);

  // Yes with a file: saved, then the program ends.
  const std::string target = fixture->userFolders().dataFolder() + "/kept.tnh";
  // The refused close left the run unsaved, so closing again asks again and needs its own answer.
  fixture->ui().queueMessageAnswer(MessageAnswer::Yes);
  fixture->ui().queueFileName(target);
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(storedRuns(target).size(), 1u);
  EXPECT_FALSE(fileExists(working()));
}

TEST_F(TunerHistoryTest, TwoRunsInOneSecondAreBothKept) {
  typeGain("KP", "5");
  run(0);
  typeGain("KP", "6");
  run(0);
  ASSERT_EQ(list()->topLevelItemCount(), 2);
  const QString label = QString::fromStdString(runLabel(kFirstRun));
  EXPECT_EQ(labels(), (QStringList{label, label})) << "each label keeps the real time";
  // The stream name, unlike the label, must be unique. The second run finds "1700000000" taken and
  // is stored as "1700000001", one second later than it really ran.
  const auto runs = storedRuns(working());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs.at(std::to_string(kFirstRun)).gains[0], 5);
  EXPECT_EQ(runs.at(std::to_string(kFirstRun + 1)).gains[0], 6);
  list()->setCurrentItem(list()->topLevelItem(0));
  // The two labels are equal, so this only works if an entry finds its record by stream name and
  // not by its text.
  EXPECT_EQ(gainShown("KP"), "5");
  dialog->OnDelete();
  EXPECT_EQ(gainShown("KP"), "6") << "deleting one leaves the other's run";
}

// Qt's log (the Tuner's log) while the object lives: the warnings, in order.
class LoggedWarnings {
 public:
  LoggedWarnings() {
    // Set before the handler is installed, so that a message arriving at once finds an object to
    // write to.
    current() = this;
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type == QtWarningMsg) current()->texts.push_back(text.toStdString());
        });
  }
  ~LoggedWarnings() {
    // The earlier handler comes back first; clearing the pointer before that would let a late
    // warning go through null.
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  std::vector<std::string> texts;

 private:
  static LoggedWarnings*& current() {
    static LoggedWarnings* logged = nullptr;
    return logged;
  }
  QtMessageHandler previous_ = nullptr;
};

TEST_F(TunerHistoryTest, ADamagedWorkingFileIsKeptUnderANewNameAndTheRunRecordedInANewOne) {
  // No run has been made yet, so the folder of the working file may not exist for the first case
  // to write into.
  std::filesystem::create_directories(fixture->userFolders().dataFolder() + "/Tuner");
  const std::string folder = fixture->userFolders().dataFolder() + "/Tuner/";
  // The cases build on each other and must stay in this order: each spoils the working file that
  // the one before it started anew, and the number in the kept name goes up from 1 to 3.
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string fault;
    std::string keptAs;
  } cases[] = {
      {"a text", [this] { std::ofstream(working(), std::ios::binary) << "earlier runs, damaged"; },
       "it is not a compound file", folder + "History.damaged-1.tnh"},
      // A name already taken is not replaced.
      {"another text", [this] { std::ofstream(working(), std::ios::binary) << "damaged again"; },
       "it is not a compound file", folder + "History.damaged-2.tnh"},
      {"a link to /dev/zero",
       [this] {
         // The case before left a regular file here, and create_symlink fails on a path that
         // exists.
         std::filesystem::remove(working());
         std::filesystem::create_symlink("/dev/zero", working());
       },
       "it is a device", folder + "History.damaged-3.tnh"},
  };
  int recorded = 0;
  for (const auto& c : cases) {
    c.damage();
    fixture->ui().clearCalls();
    // Made afresh for each case, so that its texts hold this case's warnings alone.
    LoggedWarnings logged;
    run();
    ++recorded;
    // The same text must reach both the message box and the log, once each.
    const std::string text = "Error OPENING Root Storage File\nThe file " + working() +
                             " cannot be read: " + c.fault + ".\nIt was kept as " + c.keptAs +
                             ", and a new history file was started with this run.";
    EXPECT_EQ(boxes(), std::vector<std::string>{text}) << c.what;
    EXPECT_EQ(logged.texts, std::vector<std::string>{text}) << c.what;
    // The link has to be tested as a link: is_regular_file follows it to the device and would say
    // no.
    EXPECT_TRUE(std::filesystem::is_symlink(c.keptAs) || std::filesystem::is_regular_file(c.keptAs))
        << c.what;
    // The new file starts with this run alone; nothing is carried over from the damaged one.
    EXPECT_EQ(storedRuns(working()).size(), 1u) << c.what;
    EXPECT_EQ(list()->topLevelItemCount(), 1) << c.what << ": the new file's one run";
    EXPECT_TRUE(dialog->modified());
  }
  EXPECT_EQ(fileBytes(folder + "History.damaged-1.tnh"), "earlier runs, damaged");
  EXPECT_EQ(fileBytes(folder + "History.damaged-2.tnh"), "damaged again");
  // The link itself was renamed. Nothing was read from the endless device behind it.
  EXPECT_EQ(std::filesystem::read_symlink(folder + "History.damaged-3.tnh"), "/dev/zero");
  EXPECT_EQ(recorded, 3);
}

TEST_F(TunerHistoryTest, AWorkingFileHeldByAnotherProgramIsLeftAndTheRunNotRecordedSaysSo) {
  run();
  const std::string before = fileBytes(working());
  // A flock belongs to the open file and not to the process, so this second opening within the
  // test shuts the dialog out just as another program would.
  const int other = ::open(working().c_str(), O_RDWR | O_CLOEXEC);
  // LOCK_NB makes this fail at once instead of hanging if the first run had kept its own lock on
  // the file.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  fixture->ui().clearCalls();
  run();
  ::close(other);
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"Error OPENING Root Storage File\nThe file " + working() +
                                     " cannot be read: another program holds it.\n"
                                     "This run was not recorded."});
  // Compared inside EXPECT_TRUE, so that a failure does not print the binary content.
  EXPECT_TRUE(fileBytes(working()) == before);
  EXPECT_EQ(list()->topLevelItemCount(), 1);
  // A file that is held is not a damaged one, so it must not be renamed out of the other program's
  // hands.
  EXPECT_FALSE(std::filesystem::exists(fixture->userFolders().dataFolder() +
                                       "/Tuner/History.damaged-1.tnh"));
}

// Files that are no history file: a link to a device, a FIFO, a folder, a sparse file over the
// size cap, crafted compound files (40,000 entries chained as siblings; 4,096 or 2,048 streams
// sharing one 512 KB chain), a text, an empty file and a file cut short. Through File > Open and as
// the working file at start, each ends in the error naming the file and what is wrong, with the
// working file as it was and memory as it was.
struct HostileFile {
  const char* what;
  // Creates the object at the given path, where nothing may exist yet.
  std::function<void(const std::string&)> make;
  // The words between "cannot be read: " and the closing full stop of the message.
  std::string fault;
};

// Returns recipes only; nothing touches the disk until make is called, so both tests can build the
// same objects at paths of their own.
std::vector<HostileFile> hostileFiles() {
  // The bytes are captured by copy, because the returned function outlives this call.
  const auto holding = [](std::string bytes) {
    return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  const std::string sound = tavlo::testing::craftedHistoryFile(9, 20000);
  // The two shared-chain files fail at different checks. With 4,096 streams the directory is
  // already over the limit of 4096 entries; 2,048 streams pass that limit and are stopped when a
  // second stream claims sector 0. The FIFO matters too, as a plain open for reading would wait
  // for a writer.
  return {
      {"a link to /dev/zero",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "it is a device"},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "it is a FIFO"},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
       "it is a folder"},
      {"a sparse file over the cap",
       [](const std::string& path) {
         // Creates an empty file and closes it at once, since resize_file needs one that exists.
         std::ofstream{path};
         // 1 << 20 is one megabyte, so the file measures 257 MB against the cap of 256 while
         // taking up next to no disk space.
         std::filesystem::resize_file(path, kMaxHistoryFileBytes + (1 << 20));
       },
       "it holds 257 MB, more than the 256 MB a history file may hold"},
      {"40,000 entries chained as siblings", holding(tavlo::testing::siblingEntriesFile(40000)),
       "its directory holds more than 4096 entries"},
      {"4,096 streams sharing one 512 KB chain",
       holding(tavlo::testing::sharedChainFile(4096, 512 << 10)),
       "its directory holds more than 4096 entries"},
      {"2,048 streams sharing one 512 KB chain",
       holding(tavlo::testing::sharedChainFile(2048, 512 << 10)),
       "its sector 0 belongs both to the stream \"1700000000\" and to the stream "
       "\"1700000001\""},
      {"a text", holding("earlier runs, damaged"), "it is not a compound file"},
      {"an empty file", holding(""), "it is empty"},
      {"a file cut short", holding(sound.substr(0, sound.size() / 2)),
       "the sector table lies beyond its end (it is cut short or damaged)"},
  };
}

// 64 MB, a quarter of the size a history file may have. Reading the sparse file whole, or copying
// a 512 KB chain for each of 2,048 streams (1 GB), would go far beyond it.
constexpr int64_t kMemoryBound = 64 << 20;

TEST_F(TunerHistoryTest, HostileFilesThroughOpenLeaveTheWorkingFileAsItWas) {
  run();
  const std::string before = fileBytes(working());
  int n = 0;
  for (const HostileFile& hostile : hostileFiles()) {
    const std::string path =
        fixture->userFolders().dataFolder() + "/hostile" + std::to_string(++n) + ".tnh";
    hostile.make(path);
    fixture->ui().clearCalls();
    // The run made at the start is never saved, so every Open first asks about it.
    fixture->ui().queueMessageAnswer(MessageAnswer::No);
    fixture->ui().queueFileName(path);
    // Only the opening is measured; building the crafted files needs memory of its own.
    const int64_t grown = testing::peakResidentGrowth([&] { dialog->OnOpen(); });
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"Do you want to save changes?",
                                        "Error OPENING Root Storage File\nThe file " + path +
                                            " cannot be read: " + hostile.fault + "."}))
        << hostile.what;
    EXPECT_EQ(fileBytes(working()), before) << hostile.what;
    EXPECT_EQ(list()->topLevelItemCount(), 1) << hostile.what;
    EXPECT_LT(grown, kMemoryBound) << hostile.what;
  }
}

TEST_F(TunerHistoryTest, HostileWorkingFilesAtStartAreReportedAndLeftAsTheyAre) {
  std::filesystem::create_directories(fixture->userFolders().dataFolder() + "/Tuner");
  for (const HostileFile& hostile : hostileFiles()) {
    // The object before may have been a folder, which needs remove_all. A link is removed itself,
    // not what it points to.
    std::filesystem::remove_all(working());
    hostile.make(working());
    // symlink_status looks at the link and not at its target, so a link replaced by something else
    // would show below.
    const auto kind = std::filesystem::symlink_status(working()).type();
    fixture->ui().clearCalls();
    int64_t grown = 0;
    {
      // A second dialog on the same link plays the program's start. It is gone again before the
      // messages are checked.
      CTunerDlg started(fixture->link());
      grown = testing::peakResidentGrowth([&] { started.OnInitDialog(); });
      EXPECT_EQ(started.findChild<QTreeWidget*>("historyList")->topLevelItemCount(), 0);
    }
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Error OPENING Root Storage File\nThe file " + working() +
                                       " cannot be read: " + hostile.fault + "."})
        << hostile.what;
    // At start a bad file is only reported and stays in place; it is moved aside only when a run
    // has to be recorded.
    EXPECT_EQ(std::filesystem::symlink_status(working()).type(), kind) << hostile.what;
    EXPECT_LT(grown, kMemoryBound) << hostile.what;
  }
}

TEST_F(TunerHistoryTest, ARelabelChangesOnlyTheLabel) {
  typeGain("KP", "7");
  run();
  const HistoryRecord before = storedRuns(working()).begin()->second;
  // The edit and the settings now differ from the stored run. A relabel that wrote the values in
  // force would put 99 and 9 into the record, and the comparison below would find them.
  typeGain("KP", "99");
  dialog->settings().samples = 9;
  dialog->OnEdit();
  auto* editor = list()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "the label is edited in place";
  editor->selectAll();
  editor->insert("Réglage fin");
  // The list takes the edited text when the event loop runs after Enter.
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(labels(), QStringList{"Réglage fin"});
  HistoryRecord after = storedRuns(working()).begin()->second;
  // The file holds the letter as the single byte 0xE9, while the list shows it as Unicode text.
  // The escape ends before the g, which is no hexadecimal digit.
  EXPECT_EQ(after.label, "R\xe9glage fin");
  // With the old label put back, one comparison covers every other field of the record.
  after.label = before.label;
  EXPECT_EQ(after, before) << "gains, settings and samples as stored";
  EXPECT_TRUE(boxes().empty()) << boxes().front();

  // An edit that ends without text changes nothing.
  dialog->OnEdit();
  // Looked up again, since the list makes a new editor for each edit.
  editor = list()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(labels(), QStringList{"Réglage fin"});
}

TEST_F(TunerHistoryTest, ARunCancelledAtTheMotorOffWarningIsRecordedWithTheSamplesOnDisplay) {
  fixture->chain().updateMotor(1, [](EmulatedMotor& motor) { motor.statusBits &= ~kMotorOffBit; });
  // Cancelled before any run was shown: a record without samples.
  fixture->ui().queueMessageAnswer(MessageAnswer::Cancel);
  run();
  // Off again for the middle run, which therefore asks nothing and puts five samples on display.
  fixture->chain().updateMotor(1, [](EmulatedMotor& motor) { motor.statusBits |= kMotorOffBit; });
  run();
  fixture->chain().updateMotor(1, [](EmulatedMotor& motor) { motor.statusBits &= ~kMotorOffBit; });
  fixture->ui().queueMessageAnswer(MessageAnswer::Cancel);
  run();
  EXPECT_EQ(list()->topLevelItemCount(), 3);
  EXPECT_EQ(current(), 2);
  const auto runs = storedRuns(working());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs.at(std::to_string(kFirstRun)).pairs.empty());
  const HistoryRecord& sampled = runs.at(std::to_string(kFirstRun + 10));
  ASSERT_EQ(sampled.pairs.size(), 5u);
  // The cancelled run measured nothing, so it takes over the samples still displayed from the run
  // before it.
  EXPECT_EQ(runs.at(std::to_string(kFirstRun + 20)).pairs, sampled.pairs);
  // Two warnings for three runs, one for each run made with the bit clear.
  EXPECT_EQ(boxes(),
            (std::vector<std::string>(
                2, "WARNING: Motor is NOT OFF!\nContinuing will disrupt motor functioning!")));
}

TEST_F(TunerHistoryTest, EveryRunOfALargeFileIsListed) {
  std::vector<std::pair<std::string, std::string>> streams;
  // KP is i % 100, so that an entry can be recognised: the last, 1099, shows 99 and entry 1050
  // shows 50.
  for (int i = 0; i < 1100; ++i)
    streams.push_back({std::to_string(kFirstRun + i), encodeRecord(recordOf(i % 100, 2))});
  std::filesystem::create_directories(fixture->userFolders().dataFolder() + "/Tuner");
  writeHistory(working(), streams);
  // The dialog was built before this file existed, so it has to be told to load it.
  dialog->loadHistoryFile(working());
  EXPECT_EQ(list()->topLevelItemCount(), 1100);
  EXPECT_EQ(current(), 1099);
  EXPECT_EQ(gainShown("KP"), "99");
  list()->setCurrentItem(list()->topLevelItem(1050));
  EXPECT_EQ(gainShown("KP"), "50");
  dialog->OnDelete();
  EXPECT_EQ(storedRuns(working()).size(), 1099u);
}

TEST_F(TunerHistoryTest, AHistoryAtTheMostEntriesAFileMayHoldRefusesTheNextRunWithAMessage) {
  // The root, "History" and 4093 runs: one more run makes the 4096 entries a file may hold.
  std::vector<std::pair<std::string, std::string>> streams;
  // 4096 - 3 gives 4093 streams, and 4095 entries with the root and the storage. Their content,
  // "r", is no record: they count as entries but are never listed. Their names stay below
  // kFirstRun, so they cannot collide with a new run.
  for (int i = 0; i < static_cast<int>(tavlo::kMaxCompoundEntries) - 3; ++i)
    streams.push_back({std::to_string(1600000000 + i), "r"});
  std::filesystem::create_directories(fixture->userFolders().dataFolder() + "/Tuner");
  writeHistory(working(), streams);
  run();
  ASSERT_TRUE(boxes().empty()) << boxes().front();
  // The dialog has not loaded the file, so the list shows the new run alone although the file
  // holds 4094.
  EXPECT_EQ(list()->topLevelItemCount(), 1);
  const std::string full = fileBytes(working());
  run();
  EXPECT_EQ(boxes(), std::vector<std::string>{"The history file " + working() +
                                              " holds the most runs a history file may hold; "
                                              "this run was not recorded. Save the history, "
                                              "then start a new one with File > New."});
  EXPECT_EQ(list()->topLevelItemCount(), 1);
  EXPECT_TRUE(fileBytes(working()) == full) << "the file as it was";
  // Exactly 4096 entries must still be accepted by the reader; otherwise the last run let in would
  // have made the whole history unreadable.
  COleFileManager file;
  ASSERT_TRUE(file.OpenFile(working())) << "the file reads again";
  // 4094 runs: the 4096 entries less the root and the storage itself.
  EXPECT_EQ(file.OpenSubStorage(kHistoryStorage)->children.size(), tavlo::kMaxCompoundEntries - 2);
}

TEST_F(TunerHistoryTest, AFileOfAnotherWriterListsItsRuns) {
  // gsf createole makes the file from a folder "HISTORY" of record files.
  const QString tree = QString::fromStdString(fixture->userFolders().dataFolder() + "/tree");
  // The folder becomes the storage, so its name in capitals must still be found as the history
  // storage.
  ASSERT_TRUE(QDir().mkpath(tree + "/HISTORY"));
  // Written out of order, and with a label "run 10" that would come before "run 2" if sorted as
  // text. The expected 1, 2, 10 is the order of the stream names.
  for (int i : {2, 10, 1}) {
    std::ofstream((tree + "/HISTORY/" + QString::number(1600000000 + i)).toStdString(),
                  std::ios::binary)
        << encodeRecord(recordOf(i, 4, "run " + std::to_string(i)));
  }
  const std::string file = fixture->userFolders().dataFolder() + "/made.tnh";
  QProcess gsf;
  // gsf takes the folder relative to its working directory, so the storage is called "HISTORY"
  // without any path before it.
  gsf.setWorkingDirectory(tree);
  gsf.start("gsf", {"createole", QString::fromStdString(file), "HISTORY"});
  // False also when gsf cannot be started, so the test needs that program installed. The limit is
  // two minutes.
  ASSERT_TRUE(gsf.waitForFinished(120000));
  ASSERT_EQ(gsf.exitCode(), 0);
  // A long run's settings: loading shows the wait window.
  dialog->settings().samples = 26;
  auto* waitWindow = dialog->findChild<QWidget*>("waitWindow");
  bool waited = false;
  // The wait window is shown and hidden again within OnOpen, so looking at it afterwards would
  // miss it. The filter notes the Show event as it passes and returns false, so the window still
  // handles it.
  struct ShowSpy : QObject {
    bool* seen;
    explicit ShowSpy(bool* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) *seen = true;
      return false;
    }
  } spy(&waited);
  waitWindow->installEventFilter(&spy);
  fixture->ui().queueFileName(file);
  dialog->OnOpen();
  waitWindow->removeEventFilter(&spy);
  EXPECT_EQ(labels(), (QStringList{"run 1", "run 2", "run 10"}));
  EXPECT_EQ(gainShown("KP"), "10");
  EXPECT_TRUE(waited);
  EXPECT_FALSE(waitWindow->isVisible());
  EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(TunerHistoryTest, OpeningTheWorkingFileItselfLeavesItWhole) {
  run();
  run();
  // Copying a file onto itself can empty it before it is read; equal bytes afterwards show that
  // this did not happen.
  const std::string before = fileBytes(working());
  fixture->ui().queueMessageAnswer(MessageAnswer::No);
  fixture->ui().queueFileName(working());
  dialog->OnOpen();
  EXPECT_EQ(fileBytes(working()), before);
  EXPECT_EQ(list()->topLevelItemCount(), 2);
  // The working file does not become the user's file: the title names none and currentFile() stays
  // empty.
  EXPECT_EQ(dialog->windowTitle(), "Drivon Tuning Utility");
  EXPECT_EQ(dialog->currentFile(), "");
}

}  // namespace
}  // namespace tuner
