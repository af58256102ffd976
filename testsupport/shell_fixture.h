// The main program started in process for a test: a temporary program folder with a fresh
// settings file holding one expert account (as tavlo-accounts adds one) and the shipped keyword
// colouring file, a developer account in a settings file that grants rights of its own, XDG
// folders of its own, headless UI services that record and answer every box, a priority seam
// that records instead of renicing the test process, and the motion library started in the
// folder. run() runs the program's own start and event loop; onWindow() acts on a window once it
// is shown (inside modal loops too), as a user would. startDirectly() is the direct start of
// window tests: no splash and no login, the settings file loaded, virtual motors or the
// motor-chain emulator on a pseudo-terminal, a user of the test's role and company, and the
// Application initialised with its loaded main window.
#pragma once

#include <sys/stat.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program/main_program.h"
#include "app/shell/application.h"
#include "app/shell/main_window.h"
#include "app/shell/process_priority.h"
#include "app/shell/profile.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/date_time.h"
#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "library/login/privileged_accounts.h"
#include "library/login/rights_settings.h"
#include "library/motion/linear_slides.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "platform/settings_store.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/rights_file.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {

// Priority calls recorded, with a nice value kept per process; raises may be refused.
class RecordingPriorities : public shell::PrioritySystem {
 public:
  int64_t currentProcessId() override { return 4242; }
  std::optional<int> niceOf(int64_t) override { return nice; }
  bool setNice(int64_t processId, int value) override {
    calls.emplace_back(processId, value);
    if (refuseRaises && value < nice) return false;
    nice = value;
    return true;
  }
  int nice = 0;
  bool refuseRaises = false;
  std::vector<std::pair<int64_t, int>> calls;
};

class ShellFixture {
 public:
  // The accounts the fixture makes.
  static constexpr const char* kExpert = "anna";
  static constexpr const char* kExpertPassword = "slides-4-anna";
  static constexpr const char* kDeveloper = "devon";
  static constexpr const char* kDeveloperPassword = "dev-pass-77";

  ShellFixture() : priorities_(std::make_shared<RecordingPriorities>()) {
    std::filesystem::create_directories(lib_.file("data"));
    std::filesystem::create_directories(lib_.file("programs"));
    korrin::createSettingsDatabase(database());
    // In process, as tavlo-accounts adds it (no child process: the thread tests run under
    // ThreadSanitizer, which does not follow a fork of a process that has threads).
    {
      const auto connection = korrin::sql::Connection::open(database());
      korrin::sql::Statement insert = connection->prepare(
          "INSERT INTO USER (name, password, role, company) VALUES (?, ?, 1, NULL)");
      insert.bind(1, kExpert)
          .bind(2, korrin::hashPassword(kExpertPassword, korrin::HashStrength::Fastest));
      insert.run();
    }
    std::filesystem::copy_file(shippedDataFile("smp_syntax.txt"), lib_.file("data/smp_syntax.txt"));
    // The developer account as tavlo-accounts writes it, with the fastest hash, in the test's
    // own settings file that grants rights.
    {
      SettingsKey key = korrin::rightsSettingsForWriting("PrivilegedAccounts");
      key.setText("developerLogin", kDeveloper);
      key.setText("developerPasswordHash",
                  korrin::hashPassword(kDeveloperPassword, korrin::HashStrength::Fastest));
      key.sync();
    }
    ::chmod(korrin::rightsSettingsFile().c_str(), 0644);
    shell::setPrioritySystem(priorities_);
  }
  ~ShellFixture() {
    closeMainWindow();
    shell::setPrioritySystem(nullptr);
    closeStrayWindows();
    // What the test leaves loaded (a main window whose unload failed midway, with its progress
    // window, a window of the registry) goes while the shell state it may refer to is still there.
    shell::deleteLoadedForms();
    windows_.reset();
    if (stateSetUp_) shell::resetShellState();
  }
  ShellFixture(const ShellFixture&) = delete;
  ShellFixture& operator=(const ShellFixture&) = delete;

  TempLibrary& library() { return lib_; }
  HeadlessUiServices& ui() { return lib_.ui(); }
  RecordingPriorities& priorities() { return *priorities_; }
  std::string file(const std::string& name) const { return lib_.file(name); }
  std::string database() const { return lib_.file("data/data.mdb"); }
  std::string logText() const { return lib_.logText(); }
  // Runs SQL on the settings file with the sqlite3 shell.
  std::string sql(const std::string& statements) const {
    return sqlite3Cli(database(), statements);
  }
  // One Config value of the settings file, read with the sqlite3 shell.
  std::string configValue(const std::string& key) const {
    std::string value = sql("SELECT keyValue FROM Config WHERE keyName = '" + key + "';");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
      value.pop_back();
    return value;
  }

  // Stores one Config value in the settings file with the sqlite3 shell.
  void setConfigValue(const std::string& key, const std::string& value) const {
    auto quoted = [](std::string text) {
      for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
        text.insert(at, 1, '\'');
      return "'" + text + "'";
    };
    sql("DELETE FROM Config WHERE keyName = " + quoted(key) +
        "; INSERT INTO Config (keyName, keyValue) VALUES (" + quoted(key) + ", " + quoted(value) +
        ");");
  }

  // The shell state as Main sets it up, for tests of single windows without a program run.
  void setUpShellState() {
    shell::ShellState& state = shell::shellState();
    state.applicationFolder = lib_.folder().path().string();
    state.serviceLocator = std::make_shared<shell::ServiceLocator>();
    state.profile = std::make_shared<shell::Profile>();
    state.linearSlides = state.serviceLocator->linearSlides();
    state.log = state.serviceLocator->log();
    stateSetUp_ = true;
  }
  // What a direct start sets up.
  struct DirectStart {
    // The motors of the chain: virtual motors ("softwareMotors") or, with emulated, the
    // motor-chain emulator on a pseudo-terminal stored as "port" (addressed at 9600 baud).
    int motors = 3;
    bool emulated = false;
    // The MotorConstants type of each motor's slide, and each motor's configured name (table
    // Motor); motors beyond the lists keep the fresh settings file's (name "Motor" + i).
    std::vector<int16_t> types = {};
    std::vector<std::string> names = {};
    // The logged-in user.
    int16_t role = korrin::UserRoles::EXPERT;
    std::string company = {};
    std::string userName = kExpert;
    // The stored "profile"; empty: none stored (the complete profile).
    std::string profile = {};
    // More statements on the settings file before it is loaded.
    std::string sql = {};
  };

  // The direct start: the settings file loaded (as the login loads it), the user logged in, and
  // the Application initialised, which connects the chain and loads and shows the main window.
  shell::MainWindow& startDirectly(const DirectStart& start) {
    logInDirectly(start);
    auto application = std::make_shared<shell::Application>();
    application->init(nullptr, !start.emulated, false);
    application_ = application;
    shell::MainWindow* main = application->mainWindow();
    if (!main) throw std::logic_error("the direct start has no main window");
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return *main;
  }

  // The direct start up to the Application: the settings file loaded and the user logged in;
  // connectDirectly then connects the chain as the Application does (for tests and benchmarks
  // that make windows of their own).
  void logInDirectly(const DirectStart& start) {
    std::string statements;
    auto configSql = [](const std::string& key, const std::string& value) {
      return "DELETE FROM Config WHERE keyName = '" + key +
             "'; INSERT INTO Config (keyName, keyValue) VALUES ('" + key + "', '" + value + "');";
    };
    if (start.emulated) {
      chain_ = std::make_unique<MotorChainEmulator>(MotorChainEmulator::Options{start.motors});
      statements += configSql("softwareMotors", "0") + configSql("port", chain_->portName());
    } else {
      statements += configSql("softwareMotors", std::to_string(start.motors));
    }
    if (!start.profile.empty()) statements += configSql("profile", start.profile);
    for (size_t i = 0; i < start.types.size(); ++i) {
      const std::string key = std::to_string(i + 1);
      statements +=
          "INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
          "VALUES ('Fixture" +
          key + "', 10, 200, 100, 500, " + std::to_string(start.types[i]) +
          "); UPDATE Motor SET slideKey = (SELECT max(slideKey) FROM Slide) WHERE motorKey = " +
          key + ";";
    }
    for (size_t i = 0; i < start.names.size(); ++i)
      statements += "UPDATE Motor SET name = '" + start.names[i] +
                    "' WHERE motorKey = " + std::to_string(i + 1) + ";";
    sql(statements + start.sql);

    if (!stateSetUp_) setUpShellState();
    shell::ShellState& state = shell::shellState();
    state.linearSlides->databaseRelatedInit(state.defaultDatabase);
    const auto user = state.serviceLocator->user();
    user->setUserName(start.userName);
    user->setUserRole(start.role);
    user->setUserCompany(start.company);
    user->setConnectTime(korrin::timeText(QTime::currentTime()));
    if (!start.emulated) state.linearSlides->setIsSimulationMute(true);
  }
  void connectDirectly(const DirectStart& start) {
    korrin::LinearSlides& slides = *shell::shellState().linearSlides;
    slides.setIsSimulation(!start.emulated);
    slides.openConnection(9600, start.emulated ? chain_->portName() : std::string());
  }

  // The main window of the direct start while it is open, else null.
  shell::MainWindow* mainWindow() const {
    const auto application = application_.lock();
    return application ? application->mainWindow() : nullptr;
  }
  // The emulated chain of the direct start.
  MotorChainEmulator& chain() const { return *chain_; }
  // Closes the main window of the direct start as a user does (its unload releases the
  // Application, which leaves the chain at 9600 baud); the closed windows are deleted.
  // A user other than the developer answers the log-out dialog with OK, and the close goes on
  // from the event loop (bounded: a close that does not end fails the test).
  void closeMainWindow() {
    if (shell::MainWindow* main = mainWindow()) {
      closeAndLogOut(main);
      QElapsedTimer waited;
      waited.start();
      while (mainWindow() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_EQ(mainWindow(), nullptr) << "the main window did not close";
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Asks the main window to close and confirms the log-out dialog when it opens.
  static void closeAndLogOut(QWidget* main) {
    main->close();
    confirmLogout();
  }
  // Presses OK in the log-out dialog when it is shown.
  static void confirmLogout() {
    // A dialog answered earlier may still wait for its deletion: the shown one counts.
    for (QWidget* dialog : QApplication::topLevelWidgets())
      if (dialog->objectName() == "frmLogout" && dialog->isVisible())
        if (auto* ok = dialog->findChild<QPushButton*>("cmdOK")) ok->click();
  }

  // How long the main window's unload lets programs end.
  void setProgramShutDownTimeout(std::chrono::milliseconds timeout) {
    shell::shellState().programShutDownTimeout = timeout;
  }
  // Lets developer lines through the log, as a developer login does.
  void logAsDeveloper() { lib_.library().user()->setUserRole(korrin::UserRoles::DEVELOPER); }

  // A file of the build's runtime data folder (beside the test programs).
  static std::string shippedDataFile(const std::string& name) {
    return QCoreApplication::applicationDirPath().toStdString() + "/data/" + name;
  }

  program::ProgramOptions options() const {
    program::ProgramOptions o;
    o.applicationFolder = lib_.folder().path().string();
    o.splashDuration = std::chrono::milliseconds(0);
    return o;
  }

  // Runs the program; a watchdog ends a run that hangs (the test then fails).
  int run(program::ProgramOptions o, std::chrono::seconds limit = std::chrono::seconds(60)) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool fired = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      fired = true;
      ADD_FAILURE() << "the program run did not end within " << limit.count() << " s";
      closeStrayWindows();
      shell::endProgram(-99);
    });
    watchdog.start(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    const int status = program::runProgram(o);
    EXPECT_FALSE(fired);
    return status;
  }
  int run() { return run(options()); }

  // Runs the action once a shown top-level window of that object name exists.
  void onWindow(const QString& name, std::function<void(QWidget*)> action) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, name, action] {
      QWidget* window = findWindow(name);
      if (!window || !window->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      action(window);
    });
    poll->start();
    pending_.emplace_back(poll);
  }

  // The top-level window of that object name, or null.
  static QWidget* findWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name) return w;
    return nullptr;
  }
  // The shown top-level windows (tool tips and the like left aside).
  static std::vector<QWidget*> shownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isWindow() && w->windowType() != Qt::ToolTip) shown.push_back(w);
    return shown;
  }

  // A control of a window by object name; the test fails when there is none.
  template <class T>
  static T* control(QWidget* window, const QString& name) {
    T* found = window ? window->findChild<T*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
    return found;
  }

 private:
  void closeStrayWindows() {
    for (QPointer<QTimer>& poll : pending_)
      if (poll) {
        poll->stop();
        poll->deleteLater();
      }
    pending_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  }

  // The window makers a test registers and the windows it loads go with its fixture, so that the
  // next test of the program starts from the registry as it was.
  std::optional<shell::WindowRegistryScope> windows_{std::in_place};
  TestRightsFile rights_;
  TempLibrary lib_;
  std::unique_ptr<MotorChainEmulator> chain_;
  std::weak_ptr<shell::Application> application_;
  std::shared_ptr<RecordingPriorities> priorities_;
  std::vector<QPointer<QTimer>> pending_;
  bool stateSetUp_ = false;
};

}  // namespace tavlo::testing
