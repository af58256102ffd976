// The library's program requests reaching Application from Basic programs: programs in stand-in
// windows with real engines call the library's Commands ("tavlo."), whose StartProgram opens and
// runs another program in a window of its own while the caller goes on, and whose StopProgram
// ends every running program, those inside waits included.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "app/shell/application.h"
#include "app/shell/main_program.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "library/context/library.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {
namespace {

class ApplicationRequestsTest : public ::testing::Test {
 protected:
  ApplicationRequestsTest() {
    fixture.setUpShellState();
    fixture.logAsDeveloper();
    shell::registerShellClasses();
    openGuiThreadCalls();
    setMainEventLoopLevel(1);
    commands = shell::shellState().serviceLocator->commands();
    programs = korrin::Library::current().folders().programs;
    shell::setMultiMotorWindowMaker([this]() -> shell::MultiMotorProgramWindow* {
      auto* window = new StandInProgramWindow(probe, sources);
      window->extensions["-tavlo."] = commands;
      windows.emplace_back(window);
      return window;
    });
    // Created once the shell's services exist, as Main creates it: it listens to the requests.
    application = std::make_shared<shell::Application>();
  }
  ~ApplicationRequestsTest() override {
    for (const auto& w : application->threadedWindows())
      w->stopProgram();
    application->shutDownPrograms(10s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<StandInProgramWindow>& w : windows)
      delete w.data();
    application.reset();
    shell::setMultiMotorWindowMaker(nullptr);
    openGuiThreadCalls();
  }

  // A program file in the programs folder (StartProgram checks that it exists) and its text for
  // the stand-in windows.
  std::string program(const std::string& name, const std::string& text) {
    const std::string path = programs + "/" + name;
    std::filesystem::create_directories(programs);
    std::ofstream(path) << text;
    sources[path] = text;
    return path;
  }
  bool ended(size_t index) {
    return index < windows.size() && windows[index] && !windows[index]->engine().running();
  }

  ShellFixture fixture;
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  std::shared_ptr<Dispatch> commands;
  std::string programs;
  std::map<std::string, std::string> sources;
  std::vector<QPointer<StandInProgramWindow>> windows;
  std::shared_ptr<shell::Application> application;
};

TEST_F(ApplicationRequestsTest, StartProgramRunsTheChildAlongsideAndStopProgramEndsEveryProgram) {
  const std::string parent = program("parent.mmp",
                                     "Sub Main\n"
                                     "  tavlo.StartProgram \"child.mmp\"\n"
                                     "  probe.note \"parent goes on\"\n"
                                     "  probe.waitFor \"parent\"\n"
                                     "  probe.note \"parent after\"\n"
                                     "End Sub\n");
  const std::string child = program("child.mmp",
                                    "Sub Main\n"
                                    "  probe.note \"child runs\"\n"
                                    "  probe.waitFor \"child\"\n"
                                    "  probe.note \"child after\"\n"
                                    "End Sub\n");
  const std::string stopper = program("stopper.mmp", "Sub Main\n  tavlo.StopProgram\nEnd Sub\n");

  application->spawnMMP(parent, true, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("parent"); }));
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("child"); }));
  EXPECT_TRUE(probe->has("parent goes on"));
  ASSERT_EQ(application->threadedWindows().size(), 2u);
  EXPECT_EQ(application->threadedWindows()[1]->getFileName(), child) << "its own window";

  // A third program asks for the general stop: both waits end with their programs.
  application->spawnMMP(stopper, true, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return ended(0) && ended(1) && ended(2); }));
  EXPECT_EQ(windows[0]->engine().lastResult().outcome, basic::RunResult::Outcome::Stopped);
  EXPECT_EQ(windows[1]->engine().lastResult().outcome, basic::RunResult::Outcome::Stopped);
  EXPECT_FALSE(probe->has("parent after"));
  EXPECT_FALSE(probe->has("child after"));
  EXPECT_TRUE(korrin::Library::current().flags().programStop);
}

}  // namespace
}  // namespace tavlo::testing
