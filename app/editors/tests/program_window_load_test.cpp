// The load of the multi-motor program window: its registrations in order, the names a script
// reaches, refusals with their texts, addExtension's four cases, the font settings (a bad size
// left aside), the caption by role, Begin and End, and the unload's steps.
#include <gtest/gtest.h>

#include <QAction>

#include "app/editors/code_view.h"
#include "app/editors/tests/program_window_fixture.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/state_settings.h"
#include "app/shell/threaded_window.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/point.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::testing {
namespace {

using editors::EditorCommand;
using editors::MultiMotorProgramForm;
using Registrations = std::vector<std::pair<std::string, bool>>;

Registrations registered(const MultiMotorProgramForm& form, size_t from = 0) {
  Registrations list;
  const auto& all = form.registrations();
  for (size_t i = from; i < all.size(); ++i)
    list.emplace_back(all[i].prefix, all[i].taken);
  return list;
}

// The main window's interface as the window reaches it, recording the calls.
class RecordingMainWindow : public MainWindowStandIn {
 public:
  void clearMonitorAll() override { calls.push_back("clearMonitorAll"); }
  void clearDebugOutput() override { calls.push_back("clearDebugOutput"); }
  void unloadMotorMonitor() override { calls.push_back("unloadMotorMonitor"); }
  std::vector<std::string> calls;
};

korrin::DataSets& dataSets(ProgramWindowFixture& fx) {
  return *fx.shell().library().library().dataSets();
}
std::shared_ptr<korrin::DataSet> dataset(ProgramWindowFixture& fx, int key) {
  return dataSets(fx).dataSets()->itemAs<korrin::DataSet>(std::string_view(std::to_string(key)));
}

TEST(ProgramWindowLoadTest, RegistersTheScriptObjectsTheStoredDataAndTheTypesInOrder) {
  ProgramWindowFixture fx;
  fx.setRole(korrin::UserRoles::DEVELOPER);
  MultiMotorProgramForm* form = fx.open(fx.writeProgram("R.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
  const Registrations expected = {{"-tavlo.", true},
                                  {"-tavlodev.", true},
                                  {"-hmi.", true},
                                  {"-vision.", true},
                                  {"-excel.", true},
                                  {"-serial.", true},
                                  {"-external.", true},
                                  {"-Global.", true},
                                  {".Home.", true},
                                  {".Global.Home.", true},
                                  {"-L.", true},
                                  {"-Global.L.", true},
                                  {"-Pallet.", true},
                                  {".Pallet.P1.", true},
                                  {"-Pallet.Line1.", true},
                                  {"-Spare.", true},
                                  {"~", true},
                                  {"~", true},
                                  {"~", true}};
  EXPECT_EQ(registered(*form), expected);
  const auto& all = form->registrations();
  ASSERT_EQ(all.size(), expected.size());
  EXPECT_EQ(all[16].className, "MotorStatus");
  EXPECT_EQ(all[17].className, "Point");
  EXPECT_EQ(all[18].className, "Path");
  EXPECT_EQ(all[8].className, "Point");
  EXPECT_EQ(all[10].className, "Path");
  EXPECT_EQ(all[12].className, "DataSet");
  EXPECT_FALSE(fx.logged("Error Adding"));
  // The start timer is armed by the load, the position looked up under the file's path.
  EXPECT_TRUE(fx.logged("Couldn't get window state for " + form->programFile() + " in registry"));
}

// Refusals are logged with their texts and the next registration follows: a dataset name that is
// no identifier, a global point named like a script object (its full name is taken).
TEST(ProgramWindowLoadTest, RefusedNamesAreLoggedAndTheRestIsRegistered) {
  ProgramWindowFixture fx(
      "INSERT INTO Dataset (datasetKey, datasetName) VALUES (4, 'Next'), (5, 'Pallet 2');"
      "INSERT INTO Node (nodeKey, nodeName, p1, pathKey, datasetKey, orderNumber) VALUES "
      "(7, 'tavlo', 0, 0, 1, 2), (8, 'Q', 0, 0, 5, 1);");
  MultiMotorProgramForm* form = fx.open(fx.writeProgram("R.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
  const Registrations data = registered(*form, 7);
  const auto taken = [&](const std::string& prefix) {
    for (const auto& [p, ok] : data)
      if (p == prefix) return ok;
    ADD_FAILURE() << "never registered: " << prefix;
    return false;
  };
  EXPECT_FALSE(taken(".tavlo."));
  EXPECT_TRUE(taken(".Global.tavlo."));
  EXPECT_FALSE(taken("-Pallet 2."));
  EXPECT_FALSE(taken(".Pallet 2.Q."));
  // A reserved word is a name the engine takes when a dot follows it (Next.x).
  EXPECT_TRUE(taken("-Next."));
  EXPECT_TRUE(fx.logged("Error Adding point tavlo to Basic Programming Environment."));
  EXPECT_TRUE(fx.logged("Error Adding Dataset Pallet 2 to Basic Programming Environment."));
  EXPECT_TRUE(fx.logged("Error Adding point Pallet 2.Q to Basic Programming Environment."));
  EXPECT_EQ(form->registrations().back().className, "Path") << "the types follow all the same";
}

TEST(ProgramWindowLoadTest, AddExtensionByItsFourCases) {
  ProgramWindowFixture fx;
  MultiMotorProgramForm* form = fx.open(fx.writeProgram("R.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
  const auto global = dataset(fx, 1);
  const auto pallet = dataset(fx, 2);
  const auto home = global->nodes()->itemAs<korrin::Node>(1);
  const auto line = global->paths()->itemAs<korrin::NodePath>(1);
  const auto p1 = pallet->nodes()->itemAs<korrin::Node>(1);
  struct Case {
    const char* name;
    std::shared_ptr<korrin::DataSet> dataset;
    std::shared_ptr<korrin::NodePath> path;
    std::shared_ptr<korrin::Node> point;
    Registrations expected;
  };
  const Case table[] = {
      {"dataset only", pallet, nullptr, nullptr, {{"-Pallet.", true}}},
      {"a global path", global, line, nullptr, {{"-L.", true}, {"-Global.L.", true}}},
      {"a global point", global, nullptr, home, {{".Home.", true}, {".Global.Home.", true}}},
      {"a point of another dataset", pallet, nullptr, p1, {{".Pallet.P1.", true}}},
      {"path and point", global, line, home, {}},
      {"no dataset", nullptr, line, nullptr, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const size_t before = form->registrations().size();
    form->addExtension(c.dataset, c.path, c.point);
    EXPECT_EQ(registered(*form, before), c.expected);
  }
  // A renamed point is registered under its new name; the old name stays.
  home->setName("Base");
  form->addExtension(global, nullptr, home);
  fx.writeProgram(
      "Names.mmp",
      "Sub Main\r\n  Debug.Print TypeName(Home) & \" \" & TypeName(Base)\r\nEnd Sub\r\n");
  form->init(fx.shell().file("programs/Names.mmp"), false);
  ASSERT_TRUE(form->editor().run());
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  ASSERT_TRUE(fx.waitFor([&] { return !form->editor().outputPane().toPlainText().isEmpty(); }, 5s));
  EXPECT_EQ(form->editor().outputPane().toPlainText(), "Point Point");
}

// Fault mended: a font setting that cannot be used is left aside with a warning; the window
// still registers everything and starts its program.
TEST(ProgramWindowLoadTest, TheFontSettings) {
  struct Case {
    const char* size;
    double applied;  // 0: the design size stays
    bool warned;
  };
  const Case table[] = {
      {"", 0, false}, {"9.75", 10, false}, {"12", 12, false}, {"abc", 0, true}, {"99999", 0, true}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.size);
    ProgramWindowFixture fx;
    fx.configuration().storeConfigValue("mmp.font.name", "DejaVu Sans Mono");
    fx.configuration().storeConfigValue("mmp.font.size", c.size);
    const std::string file = fx.writeProgram("F.mmp", "Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
    MultiMotorProgramForm* form = fx.open(file, true);
    EXPECT_EQ(form->engine().font().name, "DejaVu Sans Mono");
    if (c.applied > 0) {
      EXPECT_EQ(form->engine().font().size, c.applied);
      EXPECT_EQ(form->editor().codeView().font().pointSizeF(), c.applied);
    }
    EXPECT_EQ(fx.logged("The configuration value mmp.font.size (\"" + std::string(c.size) +
                        "\") is not a usable font size"),
              c.warned);
    EXPECT_EQ(form->registrations().size(), 19u);
    ASSERT_TRUE(fx.waitFor([&] {
      return form->engine().lastResult().outcome == basic::RunResult::Outcome::Completed;
    }));
  }
}

// A failing load step (no configuration) ends the load: no registrations, no start.
TEST(ProgramWindowLoadTest, AFailedLoadStepSkipsTheRestAndTheStart) {
  ProgramWindowFixture fx;
  const std::string file = fx.writeProgram("S.mmp", "Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
  const auto locator = shell::shellState().serviceLocator;
  shell::shellState().serviceLocator.reset();
  MultiMotorProgramForm* form = fx.open(file, true);
  shell::shellState().serviceLocator = locator;
  EXPECT_TRUE(fx.logged("Error loading MMP Programming Environment ->"));
  EXPECT_TRUE(form->registrations().empty());
  EXPECT_FALSE(form->startTimer().isActive());
  fx.waitFor([] { return false; }, 300ms);
  EXPECT_EQ(form->engine().lastResult().outcome, basic::RunResult::Outcome::None);
}

TEST(ProgramWindowLoadTest, TheCaptionShowsTheSuffixToTheDeveloperRoleOnly) {
  ProgramWindowFixture fx;
  const std::string file = fx.writeProgram("C.mmp", "Sub Main\r\nEnd Sub\r\n");
  for (int16_t role :
       {korrin::UserRoles::DEVELOPER, korrin::UserRoles::EXPERT, korrin::UserRoles::OPERATOR}) {
    SCOPED_TRACE(role);
    fx.setRole(role);
    MultiMotorProgramForm* form = fx.open(file, false);
    const std::string base = std::string(MultiMotorProgramForm::kCaption) + " - C.mmp";
    EXPECT_EQ(form->windowTitle().toStdString(),
              role == korrin::UserRoles::DEVELOPER ? base + form->captionSuffix() : base);
    form->close();
  }
}

TEST(ProgramWindowLoadTest, BeginReachesTheMainWindowWithRealMotorsOnly) {
  for (int virtualMotors : {0, 1}) {
    SCOPED_TRACE(virtualMotors);
    ProgramWindowFixture fx({}, virtualMotors);
    RecordingMainWindow main;
    MultiMotorProgramForm* form =
        fx.open(fx.writeProgram("B.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
    form->setMainWindowFinder([&main] { return &main; });
    ASSERT_TRUE(form->editor().run());
    ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
    const std::vector<std::string> expected =
        virtualMotors
            ? std::vector<std::string>()
            : std::vector<std::string>{"clearMonitorAll", "clearDebugOutput", "unloadMotorMonitor"};
    EXPECT_EQ(main.calls, expected);
  }
}

// Without motors every Commands.Reset logs its one warning: End resets once, File > Exit twice
// (its own and the unload's).
TEST(ProgramWindowLoadTest, EndResetsOnceAndFileExitTwice) {
  ProgramWindowFixture fx;
  const std::string reset = "Can't perform the reset.";
  MultiMotorProgramForm* form = fx.open(fx.writeProgram("E.mmp", "Sub Main\r\nEnd Sub\r\n"), false);
  ASSERT_TRUE(form->editor().run());
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(form); }));
  EXPECT_EQ(fx.loggedCount(reset), 1u);
  QPointer<QWidget> alive = form;
  form->editor().runCommand(EditorCommand::FileExit);
  EXPECT_EQ(fx.loggedCount(reset), 3u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// The unload: the font stored as text with its fraction, the position under the file's path,
// the owner told (and the owner's reference dropped).
TEST(ProgramWindowLoadTest, TheUnloadStoresTheFontAndThePositionAndReleasesTheOwner) {
  ProgramWindowFixture fx;
  const std::string file = fx.writeProgram("U.mmp", "Sub Main\r\nEnd Sub\r\n");
  fx.setRole(korrin::UserRoles::DEVELOPER);
  editors::registerMultiMotorProgramWindow();
  auto owner = std::make_shared<shell::ThreadedWindow>();
  owner->Initialize(nullptr, file, false, false);
  auto* form = dynamic_cast<MultiMotorProgramForm*>(owner->window());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->threadedWindow(), owner);
  form->editor().applyFont({"DejaVu Sans Mono", 8.75});
  ShellFixture::control<QAction>(form, "mnuFormatLarger")->trigger();
  EXPECT_EQ(form->editor().codeView().font().pointSizeF(), 9.75);
  form->move(40, 60);
  form->resize(500, 300);
  QPointer<QWidget> alive = form;
  owner->unloadMMPForm();
  EXPECT_EQ(owner->window(), nullptr);
  EXPECT_EQ(form->threadedWindow(), nullptr);
  EXPECT_EQ(fx.configuration().getConfigValue("mmp.font.name"), "DejaVu Sans Mono");
  EXPECT_EQ(fx.configuration().getConfigValue("mmp.font.size"), "9.75");
  EXPECT_TRUE(fx.logged("Saving window state for " + file + " in registry"));
  EXPECT_TRUE(shell::isStateSaved(file + "WindowHeight"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());

  // The next window of the file comes back there, at the stored size.
  MultiMotorProgramForm* again = fx.open(file, false);
  EXPECT_EQ(again->size(), QSize(500, 300));
  EXPECT_EQ(again->engine().font().size, 10) << "read back as a whole number";
}

// What a batch start does through ThreadedWindow: the window shows minimised and its program
// starts 200 ms later; bringing a window to the top lifts it once without keeping it on top.
TEST(ProgramWindowLoadTest, ABatchStartShowsTheWindowMinimisedAndRunsTheProgram) {
  ProgramWindowFixture fx;
  editors::registerMultiMotorProgramWindow();
  const std::string file =
      fx.writeProgram("Batch.mmp", "Sub Main\r\n  Debug.Print \"batch\"\r\nEnd Sub\r\n");
  auto owner = std::make_shared<shell::ThreadedWindow>();
  owner->Initialize(nullptr, file, true, true);
  auto* form = dynamic_cast<MultiMotorProgramForm*>(owner->window());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  EXPECT_FALSE(form->engine().running()) << "the start comes from the window's timer";
  ASSERT_TRUE(fx.waitFor(
      [&] { return form->engine().lastResult().outcome == basic::RunResult::Outcome::Completed; }));

  form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  form->showNormal();
  form->repaint();
  ASSERT_TRUE(fx.waitFor([&] { return !(form->windowFlags() & Qt::WindowStaysOnTopHint); }, 5s));
  EXPECT_TRUE(form->isVisible());
  // The run's thread may still be ending: the window then closes on its retry timer.
  owner->unloadMMPForm();
  EXPECT_TRUE(fx.waitFor([&] { return owner->window() == nullptr; }));
}

}  // namespace
}  // namespace tavlo::testing
