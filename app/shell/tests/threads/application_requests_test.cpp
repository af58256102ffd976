// The library's program requests reaching Application from Basic programs: programs in stand-in
// windows with real engines call the library's Commands ("tavlo."), whose StartProgram opens and
// runs another program in a window of its own while the caller goes on, and whose StopProgram
// ends every running program, those inside waits included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/threads/stand_in_application_test.h"
#include "library/context/library.h"

namespace tavlo::testing {
namespace {

class ApplicationRequestsTest : public StandInApplicationTest {
 protected:
  ApplicationRequestsTest() : StandInApplicationTest(ApplicationMade::AfterServices) {
    commands = shell::shellState().serviceLocator->commands();
    windowExtensions["-tavlo."] = commands;
    programs = korrin::Library::current().folders().programs;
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

  std::shared_ptr<Dispatch> commands;
  std::string programs;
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
