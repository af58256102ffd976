// The serial terminal on the direct motor test screen's port (the emulator's pseudo-terminal):
// one request, Enter to the reply listed (the request row, the request and three CRs written,
// what has arrived read and split into rows), against Serial.WritePort of the same request and
// CR and Serial.ReadPort of the same reply on the same port, in the same run. The device's reply
// is there before each, so both read it at once. Goal: within 2 times.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "app/devices/library_services.h"
#include "app/devices/tests/direct_test_fixture.h"
#include "app/shell/window_registry.h"
#include "bench/gui_bench_support.h"
#include "library/script/serial.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::testing::DirectTestFixture;

constexpr const char* kReply = "OK 12345\r";

void BM_RequestAgainstRawExchange(benchmark::State& state) {
  DirectTestFixture f;
  f.openScreen();
  DirectTestFixture::control<QPushButton>("cmdSerialTerminal")->click();
  QWidget* terminal = tavlo::shell::loadedWindow(tavlo::shell::kSerialTerminalWindow);
  auto* box = terminal->findChild<QLineEdit*>("txtRequest");
  auto* list = terminal->findChild<QListWidget*>("lstResponse");
  korrin::Serial& serial = tavlo::devices::serialPort();
  double requesting = 0;
  double exchanging = 0;
  for (auto _ : state) {
    list->clear();
    f.peer().sendToPort(kReply);
    if (!f.waitForArrival(std::strlen(kReply))) state.SkipWithError("no reply arrived");
    box->setText("RP");
    auto start = Clock::now();
    QTest::keyClick(box, Qt::Key_Return);
    const double thisRequest = secondsSince(start);
    requesting += thisRequest;
    if (list->count() != 2) state.SkipWithError("the reply was not listed");

    f.peer().sendToPort(kReply);
    if (!f.waitForArrival(std::strlen(kReply))) state.SkipWithError("no reply arrived");
    start = Clock::now();
    serial.WritePort("RP");
    serial.WritePort("\r");
    const std::string reply = serial.ReadPort();
    exchanging += secondsSince(start);
    if (reply != kReply) state.SkipWithError("the raw read missed the reply");
    f.peer().clearReceived();
    state.SetIterationTime(thisRequest);
  }
  tavlo::bench::reportAgainstReference(state, 1e6, {"request_us", requesting},
                                       {"raw_exchange_us", exchanging}, "request_to_raw");
}
BENCHMARK(BM_RequestAgainstRawExchange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
