// The log lists' cost, each against a reference measured in the same run:
// - 10^4 messages of mixed levels through Log.LogMessage with the main window's log list
//   listening, and with the floating log window open too, against the same messages with no
//   window listening; reported in µs per message; goal: with the main list within 2 times;
// - the floating list at 10^5 entries against 10^3: time per message (goal: flat, within 1.5
//   times) and the heap bytes per entry.
// LOGWINDOW is left out of the mix: each such message shows a window, which is not list work.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <array>
#include <string>

#include "app/shell/floating_logs_window.h"
#include "app/shell/log_list_model.h"
#include "app/shell/main_window.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "bench/gui_bench_support.h"
#include "library/foundation/log.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::testing::ShellFixture;

constexpr int kMessages = 10000;
constexpr std::array<int16_t, 6> kLevels = {0, 1, 2, 3, 5, 7};

std::string messageText(int i) {
  return "Motor " + std::to_string(i % 8 + 1) + " reached position " + std::to_string(i * 7);
}

// The time of kMessages messages through the log, in seconds.
double logMessages(korrin::Log& log) {
  const auto start = Clock::now();
  for (int i = 0; i < kMessages; ++i)
    log.write(kLevels[static_cast<size_t>(i) % kLevels.size()], messageText(i));
  QApplication::processEvents();
  return secondsSince(start);
}

void BM_LogWithTheListsListening(benchmark::State& state) {
  ShellFixture fixture;
  const ShellFixture::DirectStart start{.motors = 1};
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  korrin::Log& log = *tavlo::shell::shellState().serviceLocator->log();
  double alone = 0;
  double mainList = 0;
  double bothLists = 0;
  for (auto _ : state) {
    alone += logMessages(log);
    auto* main = new tavlo::shell::MainWindow;
    main->show();
    QApplication::processEvents();
    const double withMain = logMessages(log);
    mainList += withMain;
    auto* floating = new tavlo::shell::FloatingLogsWindow;
    floating->show();
    QApplication::processEvents();
    bothLists += logMessages(log);
    delete floating;
    delete main;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.SetIterationTime(withMain);
  }
  const double perMessage = 1e6 / kMessages;
  tavlo::bench::reportAgainstReference(state, perMessage, {"main_list_us", mainList},
                                       {"no_listener_us", alone}, "times_no_listener");
  tavlo::bench::reportAgainstReference(state, perMessage, {"both_lists_us", bothLists},
                                       {"no_listener_us", alone}, "both_times_no_listener");
}
BENCHMARK(BM_LogWithTheListsListening)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The time per message of the floating window holding `entries` entries (µs), and the heap bytes
// its entries took.
struct FloatingCost {
  double microsecondsPerMessage;
  double bytesPerEntry;
};

FloatingCost floatingCost(int entries) {
  tavlo::shell::FloatingLogsWindow window;
  window.show();
  QApplication::processEvents();
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < entries; ++i)
    window.entries().append(QString::fromStdString(messageText(i)),
                            kLevels[static_cast<size_t>(i) % kLevels.size()]);
  const double bytes = static_cast<double>(mallinfo2().uordblks - before) / entries;
  QApplication::processEvents();
  constexpr int kTimed = 1000;
  const auto start = Clock::now();
  for (int i = 0; i < kTimed; ++i)
    window.showLoggedMessage(messageText(i), kLevels[static_cast<size_t>(i) % kLevels.size()]);
  QApplication::processEvents();
  return {secondsSince(start) * 1e6 / kTimed, bytes};
}

void BM_FloatingListAtItsLength(benchmark::State& state) {
  double small = 0;
  double large = 0;
  double bytes = 0;
  for (auto _ : state) {
    small += floatingCost(1000).microsecondsPerMessage;
    const FloatingCost atLarge = floatingCost(100000);
    large += atLarge.microsecondsPerMessage;
    bytes += atLarge.bytesPerEntry;
    state.SetIterationTime(atLarge.microsecondsPerMessage / 1e6);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["at_1e3_us"] = small / n;
  state.counters["at_1e5_us"] = large / n;
  state.counters["times_1e3"] = large / small;
  state.counters["bytes_per_entry"] = bytes / n;
}
BENCHMARK(BM_FloatingListAtItsLength)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
