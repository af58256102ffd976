// The tuner's history file at its full size: 1024 runs of 1000 samples. Recording one run (the
// whole file read, checked and read by the history reader process, the run added, the whole file
// written beside it and renamed) against copying a file of the same size the same way in the
// same run (goal: within 6x). Loading the file as the start does (read, checked, read by the
// reader process, every run listed in the dialog, the last one shown) against reading its bytes
// in the same run (goal: within 15x). The dialog reads a file again only when it changed since
// it last held it, so a recording in the dialog rarely pays for the reader process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/file_replacement.h"
#include "platform/headless_ui_services.h"
#include "testsupport/source_paths.h"
#include "testsupport/temp_folder.h"
#include "tuner/compound_file_reader.h"
#include "tuner/history_record.h"
#include "tuner/link_clock.h"
#include "tuner/ole_file_manager.h"
#include "tuner/serial_device.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 1024;
constexpr int kSamples = 1000;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

tuner::HistoryRecord fullRun(int i) {
  tuner::HistoryRecord record;
  record.label = tuner::runLabel(1700000000 + i);
  record.samples = kSamples;
  record.positionOffset = 500;
  for (int s = 0; s < kSamples; ++s)
    record.pairs.push_back({s % 501, s});
  return record;
}

// A history file of kRuns full runs at path.
void writeFullHistory(const std::string& path) {
  tuner::COleFileManager file;
  file.CreateFile(path);
  tuner::CompoundElement* history = file.CreateSubStorage(tuner::kHistoryStorage);
  for (int i = 0; i < kRuns; ++i)
    history->children.push_back(
        {std::to_string(1700000000 + i), false, tuner::encodeRecord(fullRun(i)), {}});
  file.Commit();
}

// History files are read by the reader process the build made, not one beside this program.
[[maybe_unused]] const bool kReaderSet =
    (tuner::setCompoundReaderProgram(TUNER_HISTORY_READER), true);

QApplication& application() {
  static int argc = 1;
  static char name[] = "tuner_history_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

void BM_RecordARunAgainstCopyingTheFile(benchmark::State& state) {
  tavlo::testing::TempFolder folder;
  tavlo::setUiServices(std::make_shared<tavlo::HeadlessUiServices>());
  const std::string path = folder.file("History.tnh");
  writeFullHistory(path);
  const std::string record = tuner::encodeRecord(fullRun(kRuns));
  double recording = 0;
  double copying = 0;
  int64_t next = 1800000000;
  for (auto _ : state) {
    auto start = Clock::now();
    tuner::COleFileManager file;
    file.OpenFile(path);
    tuner::CompoundElement* history = file.OpenSubStorage(tuner::kHistoryStorage);
    history->children.push_back({std::to_string(next++), false, record, {}});
    file.Commit();
    file.CloseFile();
    recording += secondsSince(start);

    start = Clock::now();
    tavlo::replaceFileContent(folder.file("copy.tnh"), fileBytes(path));
    copying += secondsSince(start);
  }
  tavlo::setUiServices(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["record_ms"] = recording / n * 1e3;
  state.counters["copy_ms"] = copying / n * 1e3;
  state.counters["ratio"] = recording / copying;
}
BENCHMARK(BM_RecordARunAgainstCopyingTheFile)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadAtStartAgainstReadingTheFile(benchmark::State& state) {
  application();
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::TempFolder folder;
  tavlo::setUiServices(std::make_shared<tavlo::HeadlessUiServices>());
  tuner::TunerProfile profile;
  profile.setText(tuner::profile::kInstallDir, folder.path().string());
  // The wait window is not part of the measure.
  profile.setNumber(tuner::profile::kSamples, 25);
  tuner::SteadyLinkClock clock;
  tuner::CSerialDevice device(clock);
  tuner::CTunerDlg dialog(tuner::TunerLink{device, profile, {}});
  const std::string path = dialog.workingFilePath();
  writeFullHistory(path);
  double loading = 0;
  double reading = 0;
  size_t bytes = 0;
  const std::string file = fileBytes(path);
  for (auto _ : state) {
    // A file new to the dialog each time, as at a start.
    tavlo::replaceFileContent(path, file);
    auto start = Clock::now();
    dialog.loadHistoryFile(path);
    loading += secondsSince(start);
    start = Clock::now();
    bytes += fileBytes(path).size();
    reading += secondsSince(start);
  }
  tavlo::setUiServices(nullptr);
  benchmark::DoNotOptimize(bytes);
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = loading / n * 1e3;
  state.counters["read_ms"] = reading / n * 1e3;
  state.counters["ratio"] = loading / reading;
}
BENCHMARK(BM_LoadAtStartAgainstReadingTheFile)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
