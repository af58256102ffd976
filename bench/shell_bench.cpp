// The login dialog's OK for a privileged account (the check, the database bootstrap and the
// stored login settings) on a version-12 settings file with 10,000 points, against the database
// bootstrap of the same file alone, each on a freshly started library, alternating in the same
// run. The goal: the login within 1.2 times the bootstrap.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdlib>

#include "app/shell/login_dialog.h"
#include "app/shell/shell_state.h"
#include "bench/gui_bench_support.h"
#include "library/motion/linear_slides.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kPoints = 10000;

void BM_PrivateLoginAgainstBootstrap(benchmark::State& state) {
  tavlo::testing::ShellFixture fixture;
  fixture.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kPoints) +
              ") INSERT INTO Node (nodeName, p1, p2, p3, pathKey, datasetKey, orderNumber) "
              "SELECT 'P' || i, i, 2 * i, 3 * i, 0, 1, i FROM n;");
  double login = 0;
  double bootstrap = 0;
  for (auto _ : state) {
    // The login, on a library started afresh.
    fixture.library().restart();
    tavlo::shell::resetShellState();
    fixture.setUpShellState();
    tavlo::shell::LoginDialog dialog;
    dialog.load();
    dialog.findChild<QLineEdit*>("txtUserName")->setText(fixture.kDeveloper);
    dialog.findChild<QLineEdit*>("txtPassword")->setText(fixture.kDeveloperPassword);
    auto* ok = dialog.findChild<QPushButton*>("cmdOK");
    auto start = Clock::now();
    ok->click();
    const double loginSeconds = secondsSince(start);
    if (dialog.outcome() != tavlo::shell::LoginDialog::Outcome::LoggedIn) {
      state.SkipWithError("the login failed");
      break;
    }
    // The bootstrap alone, on a library started afresh.
    fixture.library().restart();
    start = Clock::now();
    fixture.library().library().linearSlides()->databaseRelatedInit("data.mdb");
    const double bootstrapSeconds = secondsSince(start);
    state.SetIterationTime(loginSeconds);
    login += loginSeconds;
    bootstrap += bootstrapSeconds;
  }
  tavlo::shell::resetShellState();
  tavlo::bench::reportAgainstReference(state, 1000, {"login_ms", login},
                                       {"bootstrap_ms", bootstrap}, "times_bootstrap");
}
BENCHMARK(BM_PrivateLoginAgainstBootstrap)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
