/*
 * Tests the log from both of its outlets: the listeners of its event and the text file in the logs
 * folder. A message first passes a test of level and role, then reaches the listeners, and after
 * them the file. The file tests prepare the logs folder, start the library with restart() and read
 * back what was written, moved aside or removed, with a fixed clock where file names depend on the
 * time. Further tests cover a file that cannot be opened or written, the folding of repeated lines
 * from one peer, and access by member name.
 */
#include "library/foundation/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "library/context/library.h"
#include "library/foundation/file_size_limits.h"
#include "library/foundation/log_message.h"
#include "library/foundation/user.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::TempLibrary;

constexpr int16_t kRoles[] = {UserRoles::DEBUGONLY, UserRoles::DEVELOPER, UserRoles::NOTSET,
                              UserRoles::EXPERT, UserRoles::OPERATOR};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The log text with the "[date and time] " stamp removed from the start of every line.
std::string unstamped(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // A stamp counts only at the start of a line and when its "] " comes before the line's end;
    // other brackets stay. On a last line without a line break lineEnd is npos, the largest
    // size_t, so the comparison still holds. A continuation line of a message that itself begins
    // like "[a] b" would lose its "[a] " too.
    if (text[at] == '[' && (at == 0 || text[at - 1] == '\n')) {
      const size_t close = text.find("] ", at);
      const size_t lineEnd = text.find('\n', at);
      if (close != std::string::npos && close < lineEnd) at = close + 2;
    }
    // The search starts after the stamp, and the line is copied with its '\n'. As end is then past
    // that '\n' or at the end of the text, the loop moves on even over an empty line.
    const size_t next = text.find('\n', at);
    const size_t end = next == std::string::npos ? text.size() : next + 1;
    out.append(text, at, end - at);
    at = end;
  }
  return out;
}

// Records what the log's event delivers, in order. The listener holds this, so the object must not
// be copied or moved while it is connected. messages is declared before connection so that it
// exists before the first event can arrive and is destroyed after the connection.
struct Heard {
  std::vector<std::pair<std::string, int16_t>> messages;
  Event<const std::string&, int16_t>::Connection connection;
  explicit Heard(Log& log)
      : connection(log.messagedLogged.connect(
            [this](const std::string& m, int16_t level) { messages.emplace_back(m, level); })) {}
  bool heard(const std::string& m) const {
    for (const auto& [text, level] : messages)
      if (text == m) return true;
    return false;
  }
};

TEST(LogTest, LevelAndRoleDecideListenersAndFileLines) {
  TempLibrary lib;
  Log& log = *lib.library().log();
  Heard heard(log);
  struct Row {
    int16_t level;
    bool event;  // for every role (developer messages: see below)
    bool line;
  };
  // The levels fall into three groups: -1 reaches nobody; 0, 4 and 5 reach the listeners but not
  // the file; 1 to 3 and those from 6 up that are tried here reach both. A row is written for a
  // role that may see the level; passes below turns both columns to false for developer messages
  // under the other roles.
  const Row rows[] = {{-1, false, false}, {0, true, false}, {1, true, true},  {2, true, true},
                      {3, true, true},    {4, true, false}, {5, true, false}, {6, true, true},
                      {7, true, true},    {9, true, true}};
  for (int16_t role : kRoles) {
    lib.library().user()->setUserRole(role);
    const bool developer = role == UserRoles::DEVELOPER || role == UserRoles::DEBUGONLY;
    for (const Row& row : rows) {
      // Role and level make each message unique. The listener's list and the file keep growing
      // over the 50 combinations, so a repeated text would let an earlier message satisfy a later
      // expectation.
      const std::string message =
          "message role " + std::to_string(role) + " level " + std::to_string(row.level);
      const bool passes = row.level != LogLevel::DEVELOPER || developer;
      // doLogMessage answers for the listeners, not for the file: for level 0 it is true although
      // no line is written.
      EXPECT_EQ(log.doLogMessage(row.level), row.event && passes) << message;
      log.LogMessage(message, LogSource::MOTOR_SOURCE, "E42", row.level);
      EXPECT_EQ(heard.heard(message), row.event && passes) << message;
      EXPECT_EQ(contains(lib.logText(), "] " + message + "\r\n"), row.line && passes) << message;
    }
  }
}

TEST(LogTest, LineFormatHasTheTimeAndTheMessageOnly) {
  TempLibrary lib;
  lib.library().log()->LogMessage("two\r\nlines", LogSource::DATABASE_SOURCE, "CODE9",
                                  LogLevel::WARNING);
  const std::string text = lib.logText();
  // The start line (46 "=" characters) is the first line of a fresh file; the message follows
  // with its own line breaks, without its source or code.
  EXPECT_EQ(unstamped(text), std::string(46, '=') + "\r\ntwo\r\nlines\r\n") << text;
  // unstamped() also accepts text without stamps, so the stamp of the first line is checked
  // separately.
  EXPECT_EQ(text[0], '[');
  EXPECT_FALSE(contains(text, "CODE9"));
}

TEST(LogTest, ListenerThatLogsIsWrittenBeforeTheOuterMessage) {
  TempLibrary lib;
  Log& log = *lib.library().log();
  // The listener logs from inside the event. Listeners run before the outer message is written, so
  // the nested write finishes first and "inner" stands above "outer" in the file. The comparison
  // with "outer" ends the recursion, as the nested message calls this listener again.
  auto connection = log.messagedLogged.connect([&](const std::string& m, int16_t) {
    if (m == "outer") log.write(LogLevel::info, "inner");
  });
  log.write(LogLevel::info, "outer");
  const std::string text = lib.logText();
  const size_t inner = text.find("] inner\r\n");
  const size_t outer = text.find("] outer\r\n");
  ASSERT_NE(inner, std::string::npos);
  ASSERT_NE(outer, std::string::npos);
  EXPECT_LT(inner, outer);
}

// The fixed clock makes the name of a turned-over file predictable: year, month, day, hour and
// minute give logs_2010_12_31_23_59.txt, and the 7 seconds do not appear. Tests put their files in
// place first and then call restart(), since the start is what examines them.
class LogTurnOverTest : public ::testing::Test {
 protected:
  // 23:59 on 31 December 2010.
  TempLibrary lib{
      LibraryOptions{{}, [] { return QDateTime(QDate(2010, 12, 31), QTime(23, 59, 7)); }}, false};
  std::string logs() const { return lib.file("logs"); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and has
  // its full size before the library looks at it. Binary mode keeps the size exact.
  void writeOldLog(size_t size) const {
    fs::create_directories(logs());
    std::ofstream(logs() + "/logs.txt", std::ios::binary) << std::string(size, 'o');
  }
};

// The size must be exceeded, not just reached: at 1048576 bytes the file stays and the start line
// is appended to the old text, while one byte more, as in the next test, moves it aside.
TEST_F(LogTurnOverTest, FileOfExactlyOneMebibyteStaysInUse) {
  writeOldLog(1048576);
  lib.restart();
  EXPECT_FALSE(fs::exists(logs() + "/logs_2010_12_31_23_59.txt"));
  const std::string text = lib.logText();
  EXPECT_EQ(text.substr(0, 1048576), std::string(1048576, 'o'));
  EXPECT_TRUE(contains(text.substr(1048576), std::string(46, '=')));
}

TEST_F(LogTurnOverTest, LargerFileIsMovedAsideAndNamedInTheNewFile) {
  writeOldLog(1048577);
  lib.restart();
  const std::string moved = logs() + "/logs_2010_12_31_23_59.txt";
  ASSERT_TRUE(fs::exists(moved));
  EXPECT_EQ(fs::file_size(moved), 1048577u);
  const std::string text = lib.logText();
  EXPECT_EQ(unstamped(text),
            "Previous log file is " + moved + "\r\n\r\n\r\n" + std::string(46, '=') + "\r\n")
      << text;
  EXPECT_TRUE(lib.ui().calls().empty());
}

TEST_F(LogTurnOverTest, AnOlderTurnedOverFileOfTheSameMinuteKeepsItsNameAndTheNewOneIsNumbered) {
  writeOldLog(1048577);
  // With the plain name and _2 both taken, the first free name is _3. The size of 1048577 bytes
  // identifies the file that was moved, and the two short files must keep their text.
  std::ofstream(logs() + "/logs_2010_12_31_23_59.txt") << "older log";
  std::ofstream(logs() + "/logs_2010_12_31_23_59_2.txt") << "older log 2";
  lib.restart();
  EXPECT_EQ(TempLibrary::readAll(logs() + "/logs_2010_12_31_23_59.txt"), "older log");
  EXPECT_EQ(TempLibrary::readAll(logs() + "/logs_2010_12_31_23_59_2.txt"), "older log 2");
  const std::string moved = logs() + "/logs_2010_12_31_23_59_3.txt";
  EXPECT_EQ(fs::file_size(moved), 1048577u);
  EXPECT_EQ(unstamped(lib.logText()),
            "Previous log file is " + moved + "\r\n\r\n\r\n" + std::string(46, '=') + "\r\n");
  EXPECT_TRUE(lib.ui().calls().empty()) << "no box waits for an answer";
  EXPECT_TRUE(lib.library().log()->fileOpen());
}

TEST_F(LogTurnOverTest, AFileThatGrowsOverItsSizeDuringARunTurnsOverAsAtTheStart) {
  lib.restart();
  Log& log = *lib.library().log();
  // The division rounds down, so three thirds alone do not exceed the size: for 1048576 they are 3
  // * 349525 = 1048575 bytes. The stamps and line ends push the file over.
  const std::string third(Log::kTurnOverSize / 3, 'h');
  const auto fill = [&] {
    for (int n = 0; n < 3; ++n)
      log.write(LogLevel::info, third);
  };
  // With the start line and the stamps, the third line takes the file over its size; the next
  // line starts a new file.
  fill();
  // A line is written whole even when it takes the file past the size; the check takes effect at
  // the next write. That is why the file may be larger than the size here.
  EXPECT_GT(fs::file_size(logs() + "/logs.txt"), Log::kTurnOverSize);
  log.write(LogLevel::Error, "after the turn-over");
  const std::string moved = logs() + "/logs_2010_12_31_23_59.txt";
  // A file begun during a run names its predecessor but has no row of "=", which belongs to the
  // library's start.
  EXPECT_EQ(unstamped(lib.logText()),
            "Previous log file is " + moved + "\r\n\r\n\r\nafter the turn-over\r\n");
  const std::string old = TempLibrary::readAll(moved);
  EXPECT_EQ(std::count(old.begin(), old.end(), 'h'), 3 * static_cast<long>(third.size()));
  // And again in the same minute: the name gets a number.
  fill();
  log.write(LogLevel::info, "second turn-over");
  EXPECT_TRUE(fs::exists(logs() + "/logs_2010_12_31_23_59_2.txt"));
  EXPECT_NE(lib.logText().find("] second turn-over\r\n"), std::string::npos);
  EXPECT_LT(fs::file_size(logs() + "/logs.txt"), Log::kTurnOverSize);
}

// Turned-over files that long runs left: count files of each log, the names in the order of
// their turn-overs (two a minute from 1 June 2010 on, before the test's clock), each of
// fileSize bytes (sparse: the folder holds hundreds of MiB without writing them). The names of
// the program's log, oldest first.
std::vector<std::string> writeTurnedOverLogs(const std::string& folder, int count,
                                             uintmax_t fileSize) {
  std::vector<std::string> oldestFirst;
  const QDateTime first(QDate(2010, 6, 1), QTime(0, 0));
  for (int i = 0; i < count; ++i) {
    // Two files share a minute, the second with the suffix _2. For 400 files i / 2 runs from 0 to
    // 199, so the last pair is from 3:19 on 1 June.
    const QDateTime at = first.addSecs(60 * (i / 2));
    // The numbers are not padded with zeros, so sorting the names as text does not give their
    // order in time: "_0_10" sorts before "_0_2". Removal that went by plain name order would
    // therefore keep the wrong files.
    const std::string stamp =
        std::to_string(at.date().year()) + "_" + std::to_string(at.date().month()) + "_" +
        std::to_string(at.date().day()) + "_" + std::to_string(at.time().hour()) + "_" +
        std::to_string(at.time().minute()) + (i % 2 ? "_2" : "");
    for (const char* log : {"logs_", "mlogs_"}) {
      const std::string path = folder + "/" + log + stamp + ".txt";
      // The braces matter: with parentheses this statement would declare a stream named path
      // instead of creating the file, and resize_file would then fail.
      std::ofstream{path};
      fs::resize_file(path, fileSize);
    }
    oldestFirst.push_back("logs_" + stamp + ".txt");
  }
  return oldestFirst;
}

// The program's turned-over logs in the folder, and the engine's.
std::vector<std::string> turnedOverIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The log in use is called logs.txt and lacks the underscore, so it is not counted. Directory
    // order is unspecified, which is why callers sort the names or compare only their number.
    if (name.starts_with(prefix) && name != "logs_notes.txt") names.push_back(name);
  }
  return names;
}

TEST_F(LogTurnOverTest, TurnedOverFilesAreKeptToTheLimitAtTheStartAndAtEveryTurnOver) {
  // 3 MiB are 3145728 bytes, and twelve old files of 262144 bytes add up to exactly that, so the
  // twelfth is kept only if reaching the limit is allowed.
  constexpr uintmax_t kLimit = uintmax_t{3} << 20;
  constexpr uintmax_t kOldSize = 256 * 1024;
  tavlo::SettingsKey files =
      tavlo::SettingsStore::create(kFileSettingsKey, tavlo::SettingsScope::User);
  // The limit has to be in the settings before restart(), because the first removal happens at the
  // start.
  files.setNumber("LogsMiB", 3);
  files.sync();
  fs::create_directories(logs());
  const std::vector<std::string> oldestFirst = writeTurnedOverLogs(logs(), 400, kOldSize);
  std::ofstream(logs() + "/logs_notes.txt") << "the user's own notes";
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto newest = [&](size_t count) {
    return sorted(std::vector<std::string>(oldestFirst.end() - count, oldestFirst.end()));
  };

  // The start removes the oldest: the twelve newest fill the 3 MiB exactly.
  lib.restart();
  EXPECT_EQ(sorted(turnedOverIn(logs(), "logs_")), newest(12));
  EXPECT_EQ(turnedOverIn(logs(), "mlogs_").size(), 400u) << "the engine's log is not ours";
  EXPECT_EQ(TempLibrary::readAll(logs() + "/logs_notes.txt"), "the user's own notes");

  // A turn-over during the run: the file just moved aside is the newest and stays, with as many
  // of the newest older ones as fit beside it.
  Log& log = *lib.library().log();
  const std::string third(Log::kTurnOverSize / 3, 'h');
  for (int n = 0; n < 3; ++n)
    log.write(LogLevel::info, third);
  log.write(LogLevel::info, "after the turn-over");
  const std::string moved = "logs_2010_12_31_23_59.txt";
  ASSERT_TRUE(fs::exists(logs() + "/" + moved));
  const uintmax_t movedSize = fs::file_size(logs() + "/" + moved);
  // The moved file is slightly larger than 1 MiB, so slightly less than 2 MiB remain. Eight old
  // files would need the full 2 MiB; the integer division gives 7.
  std::vector<std::string> kept = newest((kLimit - movedSize) / kOldSize);
  kept.push_back(moved);
  EXPECT_EQ(sorted(turnedOverIn(logs(), "logs_")), sorted(kept));
  EXPECT_EQ(turnedOverIn(logs(), "mlogs_").size(), 400u);
  EXPECT_TRUE(fs::exists(logs() + "/logs_notes.txt"));
  EXPECT_NE(lib.logText().find("] after the turn-over\r\n"), std::string::npos);
}

TEST(LogFailureTest, LogFileThatCannotBeCreatedShowsTheMessageOnceAndKeepsListeners) {
  TempLibrary lib({}, false);
  // A file where the logs folder should be: the folder cannot be created.
  std::ofstream(lib.file("logs")) << "not a folder";
  lib.restart();
  const auto calls = lib.ui().calls();
  // An assertion that ends the test is needed here, as calls[0] is read next. The count of 1 is
  // checked again at the end: a later write must not bring up the box a second time.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "messageBox");
  EXPECT_EQ(calls[0].text, "Error creating log file " + lib.file("logs") + "/logs.txt." +
                               "\r\nCheck permissions and close any other application or "
                               "another instance accessing it.");
  EXPECT_EQ(calls[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  Heard heard(*lib.library().log());
  lib.library().log()->write(LogLevel::WARNING, "after the failure");
  EXPECT_TRUE(heard.heard("after the failure"));
  EXPECT_EQ(lib.ui().calls().size(), 1u);
}

// The same obstacle as in the test before, but with nobody to answer a box: the reason is kept for
// openFailure() instead, including the system's own text for the error.
TEST(LogFailureTest, AnUnattendedLogThatCannotBeOpenedShowsNoBoxAndKeepsTheReason) {
  LibraryOptions options;
  options.log.unattended = true;
  TempLibrary lib(options, false);
  std::ofstream(lib.file("logs")) << "not a folder";
  lib.restart();
  EXPECT_TRUE(lib.ui().calls().empty());
  EXPECT_FALSE(lib.library().log()->fileOpen());
  EXPECT_EQ(lib.library().log()->openFailure(),
            "the log file " + lib.file("logs") + "/logs.txt cannot be opened: File already exists");
}

// Opening /dev/full succeeds and writing to it fails, so this reaches the write failure and not
// the open failure of the tests above. The start line is the first write, which is why the file is
// already closed when restart() returns.
TEST(LogFailureTest, WriteFailureClosesTheFileAndLaterLinesOnlyReachListeners) {
  TempLibrary lib({}, false);
  fs::create_directories(lib.file("logs"));
  // Every write to this file fails (no space left on the device).
  fs::create_symlink("/dev/full", lib.file("logs/logs.txt"));
  lib.restart();
  Log& log = *lib.library().log();
  EXPECT_FALSE(log.fileOpen()) << "the start line failed and closed the file";
  Heard heard(log);
  for (int i = 0; i < 3; ++i)
    log.write(LogLevel::Error, "line " + std::to_string(i));
  EXPECT_EQ(heard.messages.size(), 3u);
  EXPECT_FALSE(log.fileOpen());
  EXPECT_TRUE(lib.ui().calls().empty()) << "a write failure is swallowed silently";
}

TEST(LogTest, LinesOfAPeerAreFoldedIntoOneSummaryPerInterval) {
  LibraryOptions options;
  options.log.peerLineInterval = std::chrono::seconds(1);
  TempLibrary lib(options);
  Log& log = *lib.library().log();
  Heard heard(log);
  // The five lines differ in their port, but the fold goes by the kind and the peer passed
  // separately. The line with port 2000 is logged and 2001 to 2004 are counted, which gives the 4
  // in the summary.
  for (int n = 0; n < 5; ++n)
    log.writeFromPeer(LogLevel::WARNING, "stray datagrams", "10.0.0.5",
                      "Dropped a datagram from 10.0.0.5:" + std::to_string(2000 + n));
  log.writeFromPeer(LogLevel::WARNING, "stray datagrams", "10.0.0.6", "Dropped one from 10.0.0.6");
  EXPECT_EQ(heard.messages.size(), 2u) << "the first line of each peer";
  // The summary is delivered while events are pumped, so the test has to run the pump until it is
  // heard. The 30 seconds are only an upper bound for a summary due after 1 second.
  const std::string summary =
      "4 more stray datagrams from 10.0.0.5 in the last 1 s (not logged one by one)";
  // The summary comes when the interval ends, also when the peer has gone quiet.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + std::chrono::seconds(30),
                                     [&] { return heard.heard(summary); }));
  const std::string text = unstamped(lib.logText());
  EXPECT_NE(text.find("Dropped a datagram from 10.0.0.5:2000\r\n"), std::string::npos);
  EXPECT_EQ(text.find("10.0.0.5:2001"), std::string::npos);
  EXPECT_NE(text.find(summary + "\r\n"), std::string::npos);
  // Lines of a level that does not pass are neither logged nor counted.
  log.writeFromPeer(LogLevel::DEVELOPER, "camera data", "cam", "not for this role");
  EXPECT_FALSE(heard.heard("not for this role"));
}

TEST(LogTest, WhatWasFoldedIsToldAtTheEnd) {
  TempLibrary lib;
  for (int n = 0; n < 3; ++n)
    lib.library().log()->writeFromPeer(LogLevel::info, "panel connections", "127.0.0.1",
                                       "HMI panel connected from 127.0.0.1");
  // The shutdown comes long before the 60 second interval ends, so the summary of the 2 folded
  // lines can only come from the log's closing. Without it their number would be lost.
  Library::shutdown();
  EXPECT_NE(lib.logText().find("] 2 more panel connections from 127.0.0.1 in the last 60 s"),
            std::string::npos);
}

TEST(LogTest, LastLineAtTheEndOnlyForDevelopers) {
  for (int16_t role : {UserRoles::NOTSET, UserRoles::DEVELOPER}) {
    TempLibrary lib;
    // The role is set after the start and read when the log ends, so the last line depends on the
    // role at shutdown.
    lib.library().user()->setUserRole(role);
    Library::shutdown();
    EXPECT_EQ(contains(lib.logText(), "] Last Log Message before log terminates.\r\n"),
              role == UserRoles::DEVELOPER);
  }
}

TEST(LogTest, NameTablesThroughTheMemberTable) {
  TempLibrary lib;
  Log& log = *lib.library().log();
  const tavlo::Variant sources = tavlo::getMember(log, "logSourceNames");
  ASSERT_TRUE(sources.isArray());
  EXPECT_EQ(sources.array().bounds()[0].lower, 0);
  // The array runs from 0 to 5 and its last entry is an empty text, so it has six entries though
  // the last has no name.
  EXPECT_EQ(sources.array().bounds()[0].upper(), 5);
  EXPECT_EQ(sources.array().atOffset(2).toString(), "Motor");
  EXPECT_EQ(sources.array().atOffset(5).toString(), "");
  EXPECT_EQ(log.logLevelNames(),
            (std::vector<std::string>{"Temporary", "Info", "Warning", "Error"}));
  EXPECT_EQ(log.logTimeNames(),
            (std::vector<std::string>{"Last 5 minutes", "Last 1 hour", "Today", "This week"}));
  std::vector<tavlo::Variant> args{tavlo::Variant("by name"), tavlo::Variant(int16_t{4}),
                                   tavlo::Variant("x"), tavlo::Variant(int16_t{1})};
  tavlo::invokeMember(log, "logmessage", tavlo::MemberKind::Method, args);
  EXPECT_TRUE(contains(lib.logText(), "] by name\r\n"));
  // Source, code and level may be left out: the level is then info.
  Heard heard(log);
  // heard was connected after the call above, so it holds this one message and its level can be
  // read at index 0.
  std::vector<tavlo::Variant> one{tavlo::Variant("message alone")};
  tavlo::invokeMember(log, "LogMessage", tavlo::MemberKind::Method, one);
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_EQ(heard.messages[0].second, LogLevel::info);
}

TEST(LogMessageTest, NewRecordHoldsZerosAndEmptyTexts) {
  auto record = std::make_shared<LogMessage>();
  EXPECT_EQ(tavlo::getMember(*record, "key").toLong(), 0);
  EXPECT_EQ(tavlo::getMember(*record, "description").toString(), "");
  EXPECT_EQ(tavlo::getMember(*record, "time").toDate().serial, 0);
  tavlo::assignMember(*record, "status", tavlo::Variant(int16_t{1}));
  EXPECT_EQ(record->status(), 1);
}

}  // namespace
}  // namespace korrin
