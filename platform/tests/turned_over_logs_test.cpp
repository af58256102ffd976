// The pruning of turned-over logs: which files of a folder count as a log's turned-over files,
// and that the oldest by the names go first until the rest fit the size.
#include "platform/turned_over_logs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void makeFile(const fs::path& path, uintmax_t size) {
  std::ofstream{path};
  fs::resize_file(path, size);
}

TEST(TurnedOverLogsTest, OnlyTheLogsOwnTurnedOverFilesCount) {
  const struct {
    const char* log;
    const char* name;
    bool counts;
  } cases[] = {
      {"logs.txt", "logs_2024_3_7_9_5.txt", true},
      {"logs.txt", "logs_2024_12_31_23_59.txt", true},
      {"logs.txt", "logs_2024_3_7_0_0.txt", true},
      {"logs.txt", "logs_2024_3_7_9_5_2.txt", true},
      {"logs.txt", "logs_2024_3_7_9_5_17.txt", true},
      {"logs.txt", "logs.txt", false},  // the log file itself
      {"logs.txt", "logs_notes.txt", false},
      {"logs.txt", "mlogs_2024_3_7_9_5.txt", false},  // the engine's log
      {"logs.txt", "Logs_2024_3_7_9_5.txt", false},
      {"logs.txt", "logs_2024_3_7_9.txt", false},        // four fields
      {"logs.txt", "logs_2024_3_7_9_5_2_3.txt", false},  // seven fields
      {"logs.txt", "logs_2024_03_7_9_5.txt", false},     // the logs write no leading zero
      {"logs.txt", "logs_2024_3_7_9_5_1.txt", false},    // numbers start at 2
      {"logs.txt", "logs_2024_13_7_9_5.txt", false},
      {"logs.txt", "logs_2024_3_32_9_5.txt", false},
      {"logs.txt", "logs_2024_3_7_24_5.txt", false},
      {"logs.txt", "logs_2024_3_7_9_60.txt", false},
      {"logs.txt", "logs_2024_3_7_9_+5.txt", false},
      {"logs.txt", "logs_2024_3_7_9_5_.txt", false},
      {"logs.txt", "logs__2024_3_7_9_5.txt", false},
      {"logs.txt", "logs_2024_3_7_9_5.log", false},
      {"logs.txt", "logs_2024_3_7_9_5.txt.bak", false},
      {"logs.txt", "logs_.txt", false},
      {"mlogs.txt", "mlogs_2024_3_7_9_5.txt", true},
      {"mlogs.txt", "mlogs_2024_3_7_9_5_3.txt", true},
      {"mlogs.txt", "logs_2024_3_7_9_5.txt", false},  // the program's log
      {"mlogs.txt", "mlogs.txt", false},
      // The engine's log may be named by a setting: its name is split at the last dot.
      {"engine.trace.log", "engine.trace_2024_3_7_9_5.log", true},
      {"engine.trace.log", "engine_2024_3_7_9_5.trace.log", false},
      {"enginelog", "enginelog_2024_3_7_9_5", true},
      {"enginelog", "enginelog_2024_3_7_9_5.txt", false},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const std::string name = temp.write(c.name, "old lines\n");
    pruneTurnedOverLogs(temp.file(c.log), 0);
    EXPECT_EQ(!fs::exists(name), c.counts) << c.log << " " << c.name;
  }
}

TEST(TurnedOverLogsTest, FoldersAndLinksOfTheNameStay) {
  TempFolder temp;
  const std::string target = temp.write("elsewhere/kept.txt", "a file a link leads to\n");
  fs::create_directory(temp.file("logs_2024_3_7_9_5.txt"));
  fs::create_symlink(target, temp.file("logs_2024_3_7_9_6.txt"));
  pruneTurnedOverLogs(temp.file("logs.txt"), 0);
  EXPECT_EQ(namesIn(temp.path()),
            (std::set<std::string>{"elsewhere", "logs_2024_3_7_9_5.txt", "logs_2024_3_7_9_6.txt"}));
  EXPECT_TRUE(fs::exists(target));
}

TEST(TurnedOverLogsTest, TheOldestByTheNameGoFirstUntilTheRestFit) {
  TempFolder temp;
  // Oldest first. Fields compare as numbers ("10" after "9"); in one minute the name without a
  // number is the first, then "_2" ... "_10".
  const std::vector<std::string> oldestFirst = {
      "logs_2023_12_31_23_59.txt", "logs_2024_1_1_0_0.txt",    "logs_2024_9_30_23_59.txt",
      "logs_2024_10_1_0_0.txt",    "logs_2024_10_1_0_0_2.txt", "logs_2024_10_1_0_0_9.txt",
      "logs_2024_10_1_0_0_10.txt", "logs_2024_10_1_0_1.txt",   "logs_2024_10_1_10_0.txt"};
  // The modification times run the other way: copying a folder can do that, and they must not
  // decide.
  const auto now = fs::file_time_type::clock::now();
  for (size_t i = 0; i < oldestFirst.size(); ++i) {
    makeFile(temp.path() / oldestFirst[i], 100);
    fs::last_write_time(temp.path() / oldestFirst[i], now - std::chrono::hours(i));
  }
  temp.write("logs.txt", std::string(5000, 'c'));
  temp.write("logs_notes.txt", std::string(5000, 'n'));

  // A total at the limit stays as it is.
  pruneTurnedOverLogs(temp.file("logs.txt"), 900);
  EXPECT_EQ(namesIn(temp.path()).size(), oldestFirst.size() + 2);

  // One byte less: the oldest goes; 350 bytes keep the three newest.
  pruneTurnedOverLogs(temp.file("logs.txt"), 899);
  EXPECT_FALSE(fs::exists(temp.path() / oldestFirst[0]));
  EXPECT_TRUE(fs::exists(temp.path() / oldestFirst[1]));
  pruneTurnedOverLogs(temp.file("logs.txt"), 350);
  std::set<std::string> expected = {"logs.txt", "logs_notes.txt"};
  expected.insert(oldestFirst.end() - 3, oldestFirst.end());
  EXPECT_EQ(namesIn(temp.path()), expected);
}

TEST(TurnedOverLogsTest, AMissingFolderIsNoFailure) {
  TempFolder temp;
  EXPECT_NO_THROW(pruneTurnedOverLogs(temp.file("missing/logs.txt"), 0));
}

}  // namespace
}  // namespace tavlo
