// The fixture of Application's tests on stand-in program windows with real engines: the shell's
// state set up with a developer logged in, program threads ready with the GUI thread in its main
// loop, and Application's window makers making stand-ins. At the end every program is stopped and
// shut down, and the windows are deleted.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/program/program_classes.h"
#include "app/shell/application.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

class StandInApplicationTest : public ::testing::Test {
 protected:
  // Made before the shell's services exist, Application hears no program requests of the
  // library; made after them, as Main makes it, it listens to them.
  enum class ApplicationMade { BeforeServices, AfterServices };

  explicit StandInApplicationTest(ApplicationMade made) {
    if (made == ApplicationMade::BeforeServices)
      application = std::make_shared<shell::Application>();
    fixture.setUpShellState();
    fixture.logAsDeveloper();
    program::registerProgramClasses();
    openGuiThreadCalls();
    setMainEventLoopLevel(1);
    shell::setMultiMotorWindowMaker([this]() -> shell::MultiMotorProgramWindow* {
      auto* window = new StandInProgramWindow(probe, sources);
      for (const auto& [prefix, object] : windowExtensions)
        window->extensions[prefix] = object;
      windows.emplace_back(window);
      return window;
    });
    shell::setSingleMotorWindowMaker([this]() -> shell::SingleMotorProgramWindow* {
      auto* window = new StandInSingleMotorWindow;
      singleWindows.emplace_back(window);
      return window;
    });
    if (made == ApplicationMade::AfterServices)
      application = std::make_shared<shell::Application>();
  }
  ~StandInApplicationTest() override {
    if (application) {
      for (const auto& w : application->threadedWindows())
        w->stopProgram();
      application->shutDownPrograms(10s);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<StandInProgramWindow>& w : windows)
      delete w.data();
    for (const QPointer<StandInSingleMotorWindow>& w : singleWindows)
      delete w.data();
    application.reset();
    shell::setMultiMotorWindowMaker(nullptr);
    shell::setSingleMotorWindowMaker(nullptr);
    openGuiThreadCalls();
  }

  ShellFixture fixture;
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  // The program texts of the stand-in windows, by file name.
  std::map<std::string, std::string> sources;
  // Objects registered in every multi-motor window made from now on, by prefix.
  std::map<std::string, std::shared_ptr<Dispatch>> windowExtensions;
  std::vector<QPointer<StandInProgramWindow>> windows;
  std::vector<QPointer<StandInSingleMotorWindow>> singleWindows;
  std::shared_ptr<shell::Application> application;
};

}  // namespace tavlo::testing
