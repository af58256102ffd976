// The log-out dialog's copy of the settings database in use (OK with "Save As" ticked: the online
// backup through the library's connection into a temporary file, renamed over the target), on a
// settings file with 100,000 points, against the sqlite3 shell's ".backup" of the same file,
// alternating in the same run. The goal: within 1.5 times the shell's backup.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "app/shell/logout_dialog.h"
#include "app/shell/shell_state.h"
#include "bench/gui_bench_support.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/window_stand_ins.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kPoints = 100000;

void BM_LogoutCopyAgainstShellBackup(benchmark::State& state) {
  tavlo::testing::ShellFixture fixture;
  fixture.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kPoints) +
              ") INSERT INTO Node (nodeName, p1, p2, p3, pathKey, datasetKey, orderNumber) "
              "SELECT 'P' || i, i, 2 * i, 3 * i, 0, 1, i FROM n;");
  fixture.logInDirectly({.motors = 0});
  const std::string copy = fixture.file("data/copy.mdb");
  const std::string reference = fixture.file("data/reference.mdb");
  tavlo::testing::LogoutAnswerRecorder answer;
  double dialog = 0;
  double shell = 0;
  for (auto _ : state) {
    std::filesystem::remove(copy);
    std::filesystem::remove(reference);
    tavlo::shell::LogoutDialog logout(nullptr, answer);
    logout.findChild<QCheckBox*>("chkSaveAs")->setChecked(true);
    logout.findChild<QLineEdit*>("txtDatabase")->setText("copy");
    auto* ok = logout.findChild<QPushButton*>("cmdOK");
    auto start = Clock::now();
    ok->click();
    const double dialogSeconds = secondsSince(start);
    if (!answer.logout || !std::filesystem::exists(copy)) {
      state.SkipWithError("the copy failed");
      break;
    }
    start = Clock::now();
    tavlo::testing::sqlite3Cli(fixture.database(), ".backup '" + reference + "'");
    const double shellSeconds = secondsSince(start);
    state.SetIterationTime(dialogSeconds);
    dialog += dialogSeconds;
    shell += shellSeconds;
  }
  tavlo::shell::resetShellState();
  tavlo::bench::reportAgainstReference(state, 1000, {"copy_ms", dialog},
                                       {"sqlite3_backup_ms", shell}, "times_sqlite3_backup");
}
BENCHMARK(BM_LogoutCopyAgainstShellBackup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
