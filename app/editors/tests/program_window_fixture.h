// The multi-motor program window in process: the shell state as Main sets it up, a settings
// file with a small plant of stored data (global dataset "Global" with point Home and path L;
// dataset Pallet with point P1 and path Line1; an empty dataset Spare), written in process (no
// child process: these tests also run under ThreadSanitizer), program files in the programs
// folder, and windows opened as ThreadedWindow opens them.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/editors/basic_editor.h"
#include "app/editors/multi_motor_program_form.h"
#include "app/shell/program_threads.h"
#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "library/settings/sql_connection.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/headless_ui_services.h"
#include "platform/long_operation_gate.h"
#include "testsupport/main_loop.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

using namespace std::chrono_literals;

inline constexpr const char* kPlantData = R"(
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet'), (3, 'Spare');
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES (10, 'L', 1, 1), (11, 'Line1', 1, 2);
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (1, 'Home', 1000, 2000, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10, 0),
  (2, 'P1', 4000, 8000, 0, 0, 0, 0, 0, 0, 0, 2, 1, 10, 10, 0),
  (3, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 1, 10, 10, 0),
  (4, 'b', 2000, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 10, 10, 0),
  (5, 's', 0, 0, 0, 0, 0, 0, 0, 0, 11, 2, 1, 10, 10, 0),
  (6, 'e', 2000, 2000, 0, 0, 0, 0, 0, 0, 11, 2, 2, 10, 10, 0);
)";

class ProgramWindowFixture {
 public:
  // extraSql runs on the settings file before the library loads it.
  explicit ProgramWindowFixture(const std::string& extraSql = {}, int virtualMotors = 0) {
    shell_.setUpShellState();
    openGuiThreadCalls();
    prepareGuiThreadCalls();
    setMainEventLoopLevel(1);
    const auto connection = korrin::sql::Connection::open(shell_.database());
    connection->execute(std::string(kPlantData) + extraSql);
    if (virtualMotors > 0)
      connection->execute("UPDATE Config SET keyValue = '" + std::to_string(virtualMotors) +
                          "' WHERE keyName = 'softwareMotors';");
    slides().databaseRelatedInit("data.mdb");
    if (virtualMotors > 0) {
      slides().setIsSimulation(true);
      slides().setIsSimulationMute(true);
      slides().openConnection(9600, "COM1");
    }
  }
  ~ProgramWindowFixture() {
    for (QPointer<editors::MultiMotorProgramForm>& form : forms_)
      if (form) delete form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openGuiThreadCalls();
  }

  ShellFixture& shell() { return shell_; }
  HeadlessUiServices& ui() { return shell_.ui(); }
  korrin::LinearSlides& slides() { return *shell_.library().library().linearSlides(); }
  korrin::Configuration& configuration() { return *shell_.library().library().configuration(); }
  void setRole(int16_t role) { shell_.library().library().user()->setUserRole(role); }
  std::string logText() const { return shell_.logText(); }
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
  size_t loggedCount(const std::string& text) const {
    const std::string log = logText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }

  // Writes a program file (bytes as given) into the programs folder; its full path.
  std::string writeProgram(const std::string& name, const std::string& bytes) {
    const std::string path = shell_.file("programs/" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A window as ThreadedWindow opens it: engine wired for program threads, init, shown.
  editors::MultiMotorProgramForm* open(const std::string& file, bool run) {
    auto* form = new editors::MultiMotorProgramForm;
    shell::connectProgramEngine(form->engine(), ++programNumber_, form->engineListener());
    form->init(file, run);
    form->setCaptionSuffix(" (ThreadID=" + std::to_string(programNumber_) + ")");
    form->show();
    forms_.emplace_back(form);
    return form;
  }

  // Runs the GUI thread's main loop (a plain event loop, as the program's own) until done()
  // holds, at most the time-out; whether done() held.
  static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return runMainLoopUntil(done, timeout);
  }
  static bool ended(editors::MultiMotorProgramForm* form) { return !form->engine().running(); }

 private:
  ShellFixture shell_;
  int programNumber_ = 0;
  std::vector<QPointer<editors::MultiMotorProgramForm>> forms_;
};

}  // namespace tavlo::testing
