#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/dri_exception.h"
#include "engine/engine_boundary.h"
#include "engine/engine_log.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Strips the "hh:mm:ss.mmm " stamps so lines can be compared.
std::string withoutStamps(const std::string& text) {
  std::stringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    out += (line.size() >= 13 ? line.substr(13) : line) + "\n";
  return out;
}

class EngineLogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EngineLog::instance().setFileName("");
    EngineLog::instance().setFlags(0);
    EngineLog::instance().setKeptBytes(kEngineLogKeptBytes);
  }
  tavlo::testing::TempFolder temp_;
};

TEST(EngineErrorsTest, MessagesAndHelpContexts) {
  struct Case {
    int32_t code;
    int32_t motor;
    const char* message;
  };
  const Case cases[] = {
      {12, 3, "The hardware detected a framing error!"},
      {18, 5, "Error(5) writing to serial port!"},
      {24, 2, "Motor(2):Buffer overflow!"},
      {8, 0, "The serial port in not open!"},
      {37, 0, "Invalid operation Mode!"},
      {38, 0, ""},
      {-1, 0, ""},
  };
  for (const Case& c : cases) {
    const CDRIException e(c.code, c.motor);
    EXPECT_EQ(e.message(), c.message) << c.code;
    const tavlo::AutomationError error = reportError(EngineInterface::IDRIComm, e);
    EXPECT_EQ(engineCodeOf(error), c.code & 0xFFFF) << c.code;
    EXPECT_EQ(engineMotorOf(error), c.motor) << c.code;
    EXPECT_EQ(error.description(), c.message);
    EXPECT_EQ(error.helpFile(), "DRIEngine.chm");
    EXPECT_EQ(error.source(), "No Source");
    EXPECT_EQ(error.number(), kEngineFailure);
  }
  const CDRIException custom(36, std::string("The motor with address \"2\" has no EEPROM"), 2);
  EXPECT_EQ(custom.message(), "The motor with address \"2\" has no EEPROM");
}

TEST_F(EngineLogTest, UnexpectedFailuresBecomeCodeOneAndAreLoggedAtTheirSource) {
  const std::string file = temp_.file("engine.log");
  EngineLog::instance().setFileName(file);
  EngineLog::instance().setFlags(LogSource::Path);
  try {
    guardMember(EngineInterface::IDRIPath, []() -> int { throw std::runtime_error("boom"); });
    FAIL() << "expected an error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.helpContext(), 1);
    EXPECT_EQ(e.description(), "An unexpected exception occurred in the Engine!");
  }
  // A link failure is not logged when only the path bit is set.
  EXPECT_THROW(guardMember(EngineInterface::IDRIComm, []() { throw CDRIException(2); }),
               tavlo::AutomationError);
  EXPECT_EQ(guardMember(EngineInterface::IDRIComm, [] { return 7; }), 7);
  EXPECT_EQ(withoutStamps(readFile(file)),
            "****** Exception:An unexpected exception occurred in the Engine!\n\n");
}

TEST_F(EngineLogTest, FlagsAppendBitAndRenaming) {
  EngineLog& log = EngineLog::instance();
  const std::string first = temp_.write("first.log", "old line\n");
  const std::string second = temp_.file("second.log");

  log.setFlags(LogSource::Link);
  log.write(LogSource::Link, "dropped: no file name");
  log.setFileName(first);
  log.write(LogSource::Link, "one");
  log.write(LogSource::HostMode, "not logged");
  EXPECT_EQ(withoutStamps(readFile(first)), "one\n") << "opened empty without the append bit";

  log.setFlags(LogSource::Link | LogSource::AppendBit);
  log.write(LogSource::Link, "two");
  log.setFileName(second);  // closes the first file
  log.write(LogSource::Link, "three");
  log.setFileName(first);
  log.write(LogSource::Link, "four");  // append bit set: the first file keeps its lines
  EXPECT_EQ(withoutStamps(readFile(first)), "one\ntwo\nfour\n");
  EXPECT_EQ(withoutStamps(readFile(second)), "three\n");

  log.write(LogSource::CloseRequest, "");
  const std::string stamped = readFile(second);
  ASSERT_GE(stamped.size(), 13u);
  EXPECT_EQ(stamped[2], ':');
  EXPECT_EQ(stamped[5], ':');
  EXPECT_EQ(stamped[8], '.');
  EXPECT_EQ(stamped[12], ' ');
}

TEST_F(EngineLogTest, AFileOverOneMebibyteTurnsOverAsTheLibrarysLogDoes) {
  namespace fs = std::filesystem;
  EngineLog& log = EngineLog::instance();
  const std::string file = temp_.file("mlogs.txt");
  // An appended file already over the size turns over before its first new line.
  temp_.write("mlogs.txt", std::string(kEngineLogTurnOverSize + 1, 'x'));
  log.setFlags(LogSource::Link | LogSource::AppendBit);
  log.setFileName(file);
  const std::string line(99, 'a');
  log.write(LogSource::Link, line);
  const auto turnedOver = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path()))
      if (entry.path().filename() != "mlogs.txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(turnedOver().size(), 1u);
  const std::string first = turnedOver()[0];
  EXPECT_TRUE(first.starts_with("mlogs_") && first.ends_with(".txt")) << first;
  EXPECT_EQ(fs::file_size(temp_.file(first)), kEngineLogTurnOverSize + 1);
  EXPECT_EQ(withoutStamps(readFile(file)),
            "Previous log file is " + temp_.file(first) + "\n" + line + "\n");

  // A program that logs without end fills one file after another, none far over the size.
  for (int i = 0; i < 25000; ++i)
    log.write(LogSource::Link, line);
  log.write(LogSource::CloseRequest, "");
  const std::vector<std::string> names = turnedOver();
  EXPECT_GE(names.size(), 3u);
  for (const std::string& name : names)
    EXPECT_LE(fs::file_size(temp_.file(name)), kEngineLogTurnOverSize + 1 + 113) << name;
  EXPECT_LE(fs::file_size(file), kEngineLogTurnOverSize + 113);
  // No line is lost: the 25,001 lines and each new file's "Previous log file" line.
  const auto lineCount = [](const std::string& path) {
    const std::string text = readFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  size_t lines = lineCount(file);
  for (const std::string& name : names)
    lines += lineCount(temp_.file(name));
  EXPECT_EQ(lines, 25001u + names.size());
}

// Turned-over files that long runs left, of the engine's log and of the program's: count of each,
// named for two a minute on 1 June 2010 (before any run of this test), each of fileSize bytes
// (sparse). The engine's, oldest first.
std::vector<std::string> writeTurnedOverLogs(const std::string& folder, int count,
                                             uintmax_t fileSize) {
  std::vector<std::string> oldestFirst;
  for (int i = 0; i < count; ++i) {
    const int minutes = i / 2;
    const std::string stamp = "2010_6_" + std::to_string(1 + minutes / 1440) + "_" +
                              std::to_string(minutes / 60 % 24) + "_" +
                              std::to_string(minutes % 60) + (i % 2 ? "_2" : "");
    for (const char* log : {"mlogs_", "logs_"}) {
      const std::string path = folder + "/" + log + stamp + ".txt";
      std::ofstream{path};
      std::filesystem::resize_file(path, fileSize);
    }
    oldestFirst.push_back("mlogs_" + stamp + ".txt");
  }
  return oldestFirst;
}

// The names in folder that start with prefix, sorted.
std::set<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(prefix))
      names.insert(entry.path().filename().string());
  return names;
}

TEST_F(EngineLogTest, TurnedOverFilesAreKeptToTheLimitAtTheOpeningAndAtEveryTurnOver) {
  namespace fs = std::filesystem;
  constexpr uint64_t kLimit = uint64_t{3} << 20;
  constexpr uintmax_t kOldSize = 256 * 1024;
  EngineLog& log = EngineLog::instance();
  const std::vector<std::string> oldestFirst =
      writeTurnedOverLogs(temp_.path().string(), 400, kOldSize);
  temp_.write("mlogs_notes.txt", "the user's own notes");
  const std::set<std::string> programLogs = namesStartingWith(temp_.path().string(), "logs_");
  const auto newest = [&](size_t count) {
    return std::set<std::string>(oldestFirst.end() - count, oldestFirst.end());
  };
  const auto turnedOver = [&] {
    std::set<std::string> names = namesStartingWith(temp_.path().string(), "mlogs_");
    names.erase("mlogs_notes.txt");
    return names;
  };

  // The opening removes the oldest: the twelve newest fill the 3 MiB exactly.
  log.setKeptBytes(kLimit);
  log.setFlags(LogSource::Link | LogSource::AppendBit);
  log.setFileName(temp_.file("mlogs.txt"));
  const std::string line(99, 'a');
  log.write(LogSource::Link, line);
  EXPECT_EQ(turnedOver(), newest(12));

  // A turn-over: the file just moved aside stays, with as many of the newest older ones as fit.
  // 10,000 lines of 113 bytes fill more than one mebibyte and less than two: one turn-over.
  for (int i = 0; i < 10000; ++i)
    log.write(LogSource::Link, line);
  log.write(LogSource::CloseRequest, "");
  const std::string text = readFile(temp_.file("mlogs.txt"));
  const size_t named = text.find("Previous log file is ");
  ASSERT_NE(named, std::string::npos) << "no turn-over";
  const fs::path moved = text.substr(named + 21, text.find('\n', named) - named - 21);
  ASSERT_TRUE(fs::exists(moved)) << moved;
  std::set<std::string> kept = newest((kLimit - fs::file_size(moved)) / kOldSize);
  kept.insert(moved.filename().string());
  EXPECT_EQ(turnedOver(), kept);
  EXPECT_EQ(namesStartingWith(temp_.path().string(), "logs_"), programLogs)
      << "the program's log is not ours";
  EXPECT_TRUE(fs::exists(temp_.file("mlogs_notes.txt")));
}

}  // namespace
}  // namespace dri
