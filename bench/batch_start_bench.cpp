// A batch start of the executable (tavlo with one program name, offscreen, on a fresh settings
// database whose port is the emulated chain) from the start of the process to the first statement
// of its program, against the database bootstrap and openConnection of the same chain in this
// process, alternating in the same run. The goal: the batch start within 1.5 times the reference.
// floor_times_reference is the ratio of the reference plus the two start timers of 200 ms that
// every batch start waits for: what is above it is the process's own start and its windows.
// Batch runs must be allowed, so the settings file that grants rights is written in a folder that
// passes the system's trust rule (testsupport/trusted_folder.h, run as root); otherwise the
// benchmark says why and skips.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/settings/settings_schema.h"
#include "platform/trusted_file.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"
#include "testsupport/trusted_folder.h"

namespace {

namespace fs = std::filesystem;
using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using namespace std::chrono_literals;

class BatchSetUp {
 public:
  BatchSetUp() {
    fs::create_directories(home_.file("data"));
    fs::create_directories(home_.file("programs"));
    korrin::createSettingsDatabase(home_.file("data/data.mdb"));
    tavlo::testing::sqlite3Cli(home_.file("data/data.mdb"),
                               "DELETE FROM Config WHERE keyName = 'port';"
                               "INSERT INTO Config (keyName, keyValue) VALUES ('port', '" +
                                   chain_.portName() + "');");
    home_.write("programs/first.mmp",
                "Sub Main\n  Open \"" + marker() + "\" For Output As #1\n  Close #1\nEnd Sub\n");
    if (!rightsFolder_.made()) return;
    QProcess accounts;
    accounts.setProcessEnvironment(environment());
    accounts.start(QString::fromStdString(binFolder() + "/tavlo_accounts_for_tests"),
                   {"batch", "on"});
    accounts.waitForFinished(60000);
  }
  // Why batch runs cannot be allowed here, or nothing.
  std::optional<std::string> refusal() const {
    if (!rightsFolder_.made()) return rightsFolder_.whyNot();
    const tavlo::TrustedFile file = tavlo::TrustedFile::open(rightsFile());
    if (!file.trusted()) return file.problem();
    return std::nullopt;
  }
  std::string marker() const { return home_.file("first-statement"); }
  const std::string& port() const { return chain_.portName(); }
  std::string home() const { return home_.path().string(); }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVLO_HOME", QString::fromStdString(home()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVLO_TEST_RIGHTS_FILE", QString::fromStdString(rightsFile()));
    return env;
  }
  static std::string binFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

 private:
  std::string rightsFile() const { return rightsFolder_.file("Marrek/korrinLogins.ini"); }

  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder home_;
  tavlo::testing::MotorChainEmulator chain_{{.motors = 3}};
  tavlo::testing::RootTrustedFolder rightsFolder_;
};

// A batch start waits for two one-shot timers of 200 ms: the main window's, armed at the end of
// its loading, opens the programs; each program window's, armed when it has loaded its program,
// starts it.
constexpr double kStartTimers = 0.400;

// From the process start to the marker the program's first statement writes; -1 when it never
// came within the bound. The run is then ended, as a script ends one.
double batchStart(const BatchSetUp& setUp) {
  fs::remove(setUp.marker());
  QProcess program;
  program.setProcessEnvironment(setUp.environment());
  const auto start = Clock::now();
  program.start(QString::fromStdString(BatchSetUp::binFolder() + "/tavlo_for_tests"),
                {"first.mmp"});
  double seconds = -1;
  while (Clock::now() - start < 60s && program.state() != QProcess::NotRunning) {
    if (fs::exists(setUp.marker())) {
      seconds = secondsSince(start);
      break;
    }
    std::this_thread::sleep_for(200us);
  }
  program.terminate();
  if (!program.waitForFinished(10000)) {
    program.kill();
    program.waitForFinished(10000);
  }
  return seconds;
}

// The database bootstrap and the connection on a library started afresh in the same folder.
double bootstrapAndConnection(const BatchSetUp& setUp) {
  korrin::LibraryOptions options;
  options.programFolder = setUp.home();
  korrin::Library& library = korrin::Library::start(options);
  const auto start = Clock::now();
  library.linearSlides()->databaseRelatedInit("data.mdb");
  library.linearSlides()->openConnection(9600, setUp.port());
  const double seconds = secondsSince(start);
  korrin::Library::shutdown();
  return seconds;
}

void BM_BatchStartAgainstBootstrapAndConnection(benchmark::State& state) {
  BatchSetUp setUp;
  if (const std::optional<std::string> refusal = setUp.refusal()) {
    state.SkipWithError(("batch runs cannot be allowed here: " + *refusal).c_str());
    return;
  }
  double batch = 0;
  double reference = 0;
  for (auto _ : state) {
    const double batchSeconds = batchStart(setUp);
    if (batchSeconds < 0) {
      state.SkipWithError("the program's first statement did not run within 60 s");
      break;
    }
    const double referenceSeconds = bootstrapAndConnection(setUp);
    state.SetIterationTime(batchSeconds);
    batch += batchSeconds;
    reference += referenceSeconds;
  }
  tavlo::bench::reportAgainstReference(state, 1000, {"batch_ms", batch},
                                       {"bootstrap_connection_ms", reference}, "times_reference");
  // The best any batch start can do: the reference plus the two start timers it must wait for.
  if (reference > 0)
    state.counters["floor_times_reference"] =
        (reference + kStartTimers * static_cast<double>(state.iterations())) / reference;
}
BENCHMARK(BM_BatchStartAgainstBootstrapAndConnection)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
