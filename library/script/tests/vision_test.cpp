// The smart camera link against a scripted TCP peer on loopback (a line server on a thread of
// its own): login lines, commands and their formatting, the status table with its log lines,
// replies split over several writes, greetings and late lines that must not shift later
// values, silent peers, refused and unanswered connections, and a second connect that closes
// the first.
#include "library/script/vision.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "library/script/tests/log_recorder.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/tcp_line_peer.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::FullListener;
using tavlo::testing::TcpLinePeer;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// A camera that answers value requests from a table and "SE8" with a status.
TcpLinePeer::Handler camera(std::string se8Reply = "1\r\n") {
  // The handler compares the whole line, already without its CR LF. An empty list means the peer
  // stays silent, so a command missing from this table ends in the time-out of the caller. The
  // reply is captured by value because the handler outlives this call.
  return [se8Reply](const std::string& line) -> std::vector<std::string> {
    if (line == "SE8") return {se8Reply};
    if (line == "gvA003") return {"1\r\n12.5\r\n"};
    if (line == "gvB045") return {"1\r\n-7\r\n"};
    if (line == "gvC399") return {"1\r\nlast\r\n"};
    return {};
  };
}

// The order of the members matters: log_ is built from lib_.library(), so lib_ has to come before
// it. Each test holds its Vision in a local variable, which is gone before the peer and the
// library are torn down.
class VisionTest : public ::testing::Test {
 protected:
  VisionTest() : log_(lib_.library()) {}

  // The reply time comes first here, while Timing takes the connect time first. make(150ms)
  // therefore shortens only the waits for replies, and make(2000ms, 300ms) only the connect timer.
  std::unique_ptr<Vision> make(std::chrono::milliseconds reply = 2000ms,
                               std::chrono::milliseconds connect = 2000ms) {
    return std::make_unique<Vision>(Vision::Timing{connect, reply});
  }
  // Scripts pass ports as int16_t, so a port above 32767 turns negative here: 50000 becomes
  // -15536. beginConnect casts it back to an unsigned 16-bit number, which gives 50000 again.
  bool connect(Vision& vision, const std::string& user = "", const std::string& password = "") {
    return vision.ConnectCognex("127.0.0.1", static_cast<int16_t>(peer_.port()), user, password);
  }
  std::vector<std::string> at(int16_t level) const { return log_.at(level); }

  TempLibrary lib_;
  testing::LogRecorder log_;
  TcpLinePeer peer_;
};

TEST_F(VisionTest, SendsTheLoginLinesOnlyWithUserAndPassword) {
  struct Case {
    std::string user;
    std::string password;
    Lines sent;
  };
  // Only the last case has both a user and a password. The other three end their wait as soon as
  // the connection stands, so an empty list is expected from them.
  const Case cases[] = {
      {"", "", {}},
      {"admin", "", {}},
      {"", "secret", {}},
      {"admin", "secret", {"admin", "secret"}},
  };
  peer_.setHandler([](const std::string& line) -> std::vector<std::string> {
    if (line == "admin") return {"Password: "};
    if (line == "secret") return {"User Logged In\r\n"};
    return {};
  });
  for (const Case& c : cases) {
    auto vision = make();
    // The peer keeps the lines of all cases in one list, so each case compares only what was added
    // after this mark.
    const size_t before = peer_.lines().size();
    ASSERT_TRUE(connect(*vision, c.user, c.password)) << c.user << "/" << c.password;
    ASSERT_TRUE(peer_.waitFor([&] { return peer_.lines().size() >= before + c.sent.size(); }));
    const Lines lines = peer_.lines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<ptrdiff_t>(before), lines.end()), c.sent);
  }
  // One message for each of the four connections. It is logged when the socket connects, before
  // any login line is sent.
  EXPECT_EQ(log_.count("Connection to the vision system is established!"), 4u);
  for (const testing::LoggedLine& line : log_.lines())
    EXPECT_EQ(line.text.find("secret"), std::string::npos) << "the password is never logged";
}

TEST_F(VisionTest, LoginPromptsWithoutLineEndsEndTheirWaitsAndAreDroppedBeforeTheFirstCommand) {
  // The second greeting line has no line end, and neither has the password prompt below. The login
  // must go on when any bytes arrive; waiting for complete lines would run into the reply
  // time-out.
  peer_.setGreeting("Welcome\r\nUser: ");
  peer_.setHandler([](const std::string& line) -> std::vector<std::string> {
    if (line == "admin") return {"Password: "};
    if (line == "pw") return {"User Logged In\r\n"};
    return camera()(line);
  });
  auto vision = make();
  ASSERT_TRUE(connect(*vision, "admin", "pw"));
  // At this point the greeting and both login answers are still unread. Without the drop before
  // the send, "Welcome" would be taken for the status of gvA003 and the call would return an empty
  // string.
  EXPECT_EQ(vision->GetCognexValue("A", 3), "12.5");
  EXPECT_EQ(vision->GetCognexValue("B", 45), "-7");
  EXPECT_EQ(peer_.lines(), (Lines{"admin", "pw", "gvA003", "gvB045"}));
}

TEST_F(VisionTest, FormatsValueRequestsAndSendsNothingForRowsOutOfBounds) {
  peer_.setHandler(camera());
  auto vision = make();
  ASSERT_TRUE(connect(*vision));
  struct Case {
    std::string col;
    int16_t row;
    std::string sent;
    std::string value;
  };
  // Rows 3, 45 and 399 need two, one and no zeros of padding. Rows -1 and 400 lie just outside the
  // two ends of the range.
  const Case cases[] = {
      {"A", 3, "gvA003", "12.5"}, {"B", 45, "gvB045", "-7"}, {"C", 399, "gvC399", "last"},
      {"A", -1, "", ""},          {"A", 400, "", ""},
  };
  for (const Case& c : cases) {
    // The error check below compares the whole list of error lines, so the lines of earlier cases
    // have to go first.
    log_.clear();
    const size_t before = peer_.lines().size();
    EXPECT_EQ(vision->GetCognexValue(c.col, c.row), c.value) << c.row;
    const Lines lines = peer_.lines();
    if (c.sent.empty()) {
      // A refused row never reaches the socket, so the count of lines is unchanged and the error
      // line is the only trace of the call.
      EXPECT_EQ(lines.size(), before) << c.row;
      EXPECT_EQ(at(LogLevel::Error), Lines{"Row (0-399) is out of bound"});
    } else {
      // No waitFor is needed here: the value has come back, so the peer has already answered this
      // very line.
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(lines.back(), c.sent);
      EXPECT_TRUE(log_.has("Executing command " + c.sent, LogLevel::DEVELOPER));
      EXPECT_TRUE(log_.has("Vision - command successful", LogLevel::info));
    }
  }
  EXPECT_EQ(peer_.received().find("gvA003\r\n"), 0u) << "lines end with CR LF";
}

TEST_F(VisionTest, ProcessCognexTriggersAnInspectionAndReportsTheStatus) {
  struct Case {
    std::string reply;
    bool result;
    std::string logged;
    int16_t level;
  };
  // Only status 1 counts as success. A status that is no number, such as "busy", is logged with
  // its own text at info level but still makes the call return false.
  const Case cases[] = {
      {"1\r\n", true, "Vision - command successful", LogLevel::info},
      {"0\r\n", false, "Vision - command unknown", LogLevel::WARNING},
      {"-1\r\n", false, "Vision - command unsuccessful", LogLevel::Error},
      {"-2\r\n", false, "Vision - command unsuccessful", LogLevel::Error},
      {"busy\r\n", false, "Vision - busy", LogLevel::info},
  };
  for (const Case& c : cases) {
    peer_.setHandler(camera(c.reply));
    auto vision = make();
    ASSERT_TRUE(connect(*vision));
    // Cleared after the connect, so that the checks below see only what ProcessCognex itself logs.
    log_.clear();
    EXPECT_EQ(vision->ProcessCognex(), c.result) << c.reply;
    EXPECT_TRUE(
        log_.has("Acquiring and processing image for Congex vision system", LogLevel::info));
    EXPECT_TRUE(log_.has(c.logged, c.level)) << c.reply;
    // The reply's line end, escaped.
    EXPECT_TRUE(
        log_.has("Vision response string " + c.reply.substr(0, c.reply.size() - 2) + "\\r\\n",
                 LogLevel::DEVELOPER));
    EXPECT_EQ(peer_.lines().back(), "SE8");
  }
}

TEST_F(VisionTest, StatusesOtherThanOneGiveNoValue) {
  // Each reply is a status line with no value after it. For these statuses the call returns an
  // empty string and the status shows up in the log.
  const std::pair<std::string, std::string> replies[] = {
      {"0\r\n", "Vision - command unknown"},
      {"-1\r\n", "Vision - command unsuccessful"},
      {"-2\r\n", "Vision - command unsuccessful"},
      {"x\r\n", "Vision - x"},
  };
  for (const auto& [reply, logged] : replies) {
    peer_.setHandler(
        [reply = reply](const std::string&) { return std::vector<std::string>{reply}; });
    auto vision = make();
    ASSERT_TRUE(connect(*vision));
    EXPECT_EQ(vision->GetCognexValue("A", 1), "") << reply;
    // Exactly one entry: the status is logged when it is first read and not again. The clear below
    // is needed for this count, since -1 and -2 log the same text.
    EXPECT_EQ(log_.count(logged), 1u) << reply;
    log_.clear();
  }
}

TEST_F(VisionTest, TheControlCharactersOfAReplyReachTheLogEscaped) {
  // Bare CRs in a status line would start lines of their own in the log file.
  peer_.setHandler(camera("busy\r[BatchMode]\renabled=true\x1b[2J\r\n"));
  auto vision = make();
  ASSERT_TRUE(connect(*vision));
  EXPECT_FALSE(vision->ProcessCognex());
  EXPECT_TRUE(log_.has("Vision - busy\\r[BatchMode]\\renabled=true\\x1b[2J", LogLevel::info));
  EXPECT_TRUE(log_.has("Vision response string busy\\r[BatchMode]\\renabled=true\\x1b[2J\\r\\n",
                       LogLevel::DEVELOPER));
  const std::string text = lib_.logText();
  // Each CR found in the file has to be followed by LF. If a CR were the very last character,
  // text[cr + 1] would read the terminating null of the string, and the check would fail as it
  // should.
  for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 1))
    ASSERT_EQ(text[cr + 1], '\n') << "a CR that ends no line of the log file";
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST_F(VisionTest, AValueLineInASecondWriteIsKept) {
  // The pause between the writes lets the parts of one reply arrive in separate reads, so the
  // reader has to keep its state from one read to the next.
  peer_.setChunkPause(30ms);
  peer_.setHandler([](const std::string& line) -> std::vector<std::string> {
    // The status comes alone, then "42" without a line end, then ".5" with one. The value is
    // complete only after the third part and must be joined to "42.5".
    if (line == "gvA001") return {"1\r\n", "42", ".5\r\n"};
    return {"1\r\n", "next\r\n"};
  });
  auto vision = make();
  ASSERT_TRUE(connect(*vision));
  EXPECT_EQ(vision->GetCognexValue("A", 1), "42.5");
  // A second request shows that nothing of the split reply was left over to be read as its status.
  EXPECT_EQ(vision->GetCognexValue("A", 2), "next");
}

TEST_F(VisionTest, AGreetingAndALateLineAreDroppedAndDoNotShiftLaterValues) {
  peer_.setGreeting("Welcome to the camera\r\n");
  peer_.setHandler([](const std::string& line) -> std::vector<std::string> {
    // The first value comes with a stray line after it.
    if (line == "gvA001") return {"1\r\nfirst\r\nstray\r\n"};
    if (line == "gvA002") return {"1\r\nsecond\r\n"};
    return {};
  });
  auto vision = make();
  ASSERT_TRUE(connect(*vision));
  // The greeting has to be in before the first command goes out. If it came after the send, it
  // would be read as the status of gvA001 instead of being dropped.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 5s, [&] {
    return log_.count("Vision response string Welcome to the camera\\r\\n") == 1;
  }));
  // "stray" arrives in the same write as the value. The reply is complete after "first", so the
  // rest stays unread until the next command drops it; otherwise it would become the status of
  // gvA002.
  EXPECT_EQ(vision->GetCognexValue("A", 1), "first");
  EXPECT_EQ(vision->GetCognexValue("A", 2), "second");
  EXPECT_TRUE(log_.has("Vision - dropped before the next command: Welcome to the camera\\r\\n",
                       LogLevel::DEVELOPER));
  EXPECT_TRUE(
      log_.has("Vision - dropped before the next command: stray\\r\\n", LogLevel::DEVELOPER));
}

TEST_F(VisionTest, ASilentPeerEndsEachWaitAfterItsTimeOutWithAWarning) {
  peer_.setHandler([](const std::string& line) -> std::vector<std::string> {
    if (line == "gvA003") return {"1\r\n"};  // the status, but never the value
    return {};
  });
  // Only the reply time is short; the connect time keeps its default of 2000 ms.
  auto vision = make(150ms);
  ASSERT_TRUE(connect(*vision));
  const auto start = tavlo::MonotonicClock::now();
  EXPECT_FALSE(vision->ProcessCognex());
  // The status 1 has arrived, but a value is returned only from a complete reply, so the time-out
  // gives an empty string.
  EXPECT_EQ(vision->GetCognexValue("A", 3), "");
  EXPECT_EQ(vision->GetCognexValue("Z", 9), "");
  // Three waits one after the other, each with its own 150 ms counted from its send, add up to at
  // least 450 ms.
  EXPECT_GE(tavlo::MonotonicClock::now() - start, 450ms);
  EXPECT_EQ(at(LogLevel::WARNING), (Lines{"Vision - no reply to SE8 within 150 ms",
                                          "Vision - no reply to gvA003 within 150 ms",
                                          "Vision - no reply to gvZ009 within 150 ms"}));
  // The status line of gvA003 was logged when it came in, even though its wait later timed out.
  EXPECT_TRUE(log_.has("Vision - command successful", LogLevel::info));

  // A login that gets no answer fails the connect.
  auto other = make(150ms);
  // There is no greeting either, so the user line goes out after a grace of 150 ms, the smaller of
  // 500 ms and the reply time. Its own wait then takes another 150 ms.
  EXPECT_FALSE(connect(*other, "admin", "pw"));
  EXPECT_TRUE(log_.has("Vision - no reply to the login within 150 ms", LogLevel::WARNING));
}

TEST_F(VisionTest, ARefusedConnectionFailsAtOnce) {
  uint16_t closedPort = 0;
  {
    // A peer that lives only in this block yields a port number on which nobody listens any more
    // once the block ends.
    TcpLinePeer gone;
    closedPort = gone.port();
  }
  auto vision = make(2000ms, 10000ms);
  const auto start = tavlo::MonotonicClock::now();
  EXPECT_FALSE(vision->ConnectCognex("127.0.0.1", static_cast<int16_t>(closedPort), "", ""));
  EXPECT_LT(tavlo::MonotonicClock::now() - start, 2s) << "not the 10 s of the timer";
  // The whole list is compared, so this also shows that the failure is reported once and not a
  // second time by the timer.
  EXPECT_EQ(at(LogLevel::Error), Lines{"Attempt to connect to the vision system failed!"});
  EXPECT_FALSE(vision->connected());
}

TEST_F(VisionTest, AConnectionThatIsNeverAnsweredEndsWithTheConnectTimer) {
  FullListener listener;
  // The connect timer is the short one here, as nothing but the timer can end this attempt.
  auto vision = make(2000ms, 300ms);
  const auto start = tavlo::MonotonicClock::now();
  EXPECT_FALSE(vision->ConnectCognex("127.0.0.1", static_cast<int16_t>(listener.port()), "", ""));
  const auto took = tavlo::MonotonicClock::now() - start;
  EXPECT_GE(took, 290ms) << "a precise timer fires at most a millisecond early";
  EXPECT_LT(took, 5s);
  EXPECT_EQ(at(LogLevel::Error), Lines{"Attempt to connect to the vision system failed!"});
}

TEST_F(VisionTest, ASecondConnectClosesTheFirst) {
  peer_.setHandler(camera());
  auto vision = make();
  ASSERT_TRUE(connect(*vision));
  // The same Vision object connects again without an explicit close: starting a connect first
  // aborts the old socket connection.
  ASSERT_TRUE(connect(*vision));
  // The peer accepts on its own thread: the second connection may stand before it is counted.
  EXPECT_TRUE(
      peer_.waitFor([&] { return peer_.closedByClient() == 1 && peer_.connections() == 2; }));
  EXPECT_EQ(peer_.closedByClient(), 1);
  EXPECT_EQ(peer_.connections(), 2);
  // The value has to come over the second connection, which shows that nothing left from the first
  // one stands in its way.
  EXPECT_EQ(vision->GetCognexValue("A", 3), "12.5");
}

TEST_F(VisionTest, CommandsWithoutAConnectionFailWithAnAutomationError) {
  auto vision = make();
  // Runs the call and checks both the error number and the full text, since scripts get to see
  // both.
  const auto expectError = [](const std::function<void()>& call) {
    std::string description;
    EXPECT_EQ(tavlo::testing::errorNumber(call, &description),
              tavlo::ErrorNumber::AutomationErrorGeneric);
    EXPECT_EQ(description,
              "The vision system is not connected: connect with ConnectCognex or ConnectDVT "
              "first.");
  };
  expectError([&] { vision->ProcessCognex(); });
  // The start line is logged before the connection is checked, so it is there even though the call
  // failed.
  EXPECT_TRUE(log_.has("Acquiring and processing image for Congex vision system", LogLevel::info));
  expectError([&] { vision->GetCognexValue("A", 3); });
  // GetDVTValue uses no command wait. Its error comes from the check made when the line is sent,
  // and it must look the same to a script.
  expectError([&] { vision->GetDVTValue("key"); });
  // A camera that closed the connection is not connected either.
  peer_.setHandler(camera());
  ASSERT_TRUE(connect(*vision));
  // The peer accepts on its own thread. Without this wait, dropConnections could run before there
  // is a connection to drop.
  ASSERT_TRUE(peer_.waitFor([&] { return peer_.connections() == 1; }));
  peer_.dropConnections();
  // The close reaches Vision as a socket signal, so events have to be pumped before connected()
  // can change.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 5s,
                                     [&] { return !vision->connected(); }));
  expectError([&] { vision->ProcessCognex(); });
}

TEST_F(VisionTest, APeerThatClosesDuringTheWaitEndsItAtOnce) {
  peer_.setHandler([this](const std::string&) -> std::vector<std::string> {
    // The drop runs on a thread of its own, so the handler can return its empty answer without
    // waiting for it.
    std::thread([this] { peer_.dropConnections(); }).detach();
    return {};
  });
  // The reply time of 10 s is far above the 5 s limit below, so a pass means that the close ended
  // the wait and not the timer.
  auto vision = make(10000ms);
  ASSERT_TRUE(connect(*vision));
  const auto start = tavlo::MonotonicClock::now();
  EXPECT_FALSE(vision->ProcessCognex());
  EXPECT_LT(tavlo::MonotonicClock::now() - start, 5s);
  EXPECT_EQ(at(LogLevel::WARNING),
            Lines{"Vision - the camera closed the connection before its reply to SE8"});
}

TEST_F(VisionTest, DvtCamerasGetTheirRequestsAndNoReplyIsKept) {
  peer_.setHandler([](const std::string&) { return std::vector<std::string>{"dvt says 5\r\n"}; });
  auto vision = make();
  ASSERT_TRUE(vision->ConnectDVT("127.0.0.1", static_cast<int16_t>(peer_.port()), "", ""));
  EXPECT_EQ(vision->cameraKind(), Vision::DVT);
  // ProcessDVT only logs and sends nothing, which is why the peer later counts a single line,
  // "result".
  EXPECT_FALSE(vision->ProcessDVT());
  EXPECT_TRUE(log_.has("Acquiring and processing image for DVT vision system", LogLevel::info));
  // The call returns right after the send without waiting for an answer.
  EXPECT_EQ(vision->GetDVTValue("result"), "");
  ASSERT_TRUE(peer_.waitFor([&] { return peer_.lines().size() == 1; }));
  EXPECT_EQ(peer_.lines(), Lines{"result"});
  // The answer is read only while events are pumped. Waiting for its log line makes sure it has
  // been handled before the next call.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 5s, [&] {
    return log_.count("Vision response string dvt says 5\\r\\n") == 1;
  }));
  EXPECT_EQ(vision->GetDVTValue("again"), "") << "DVT replies are not kept";
}

TEST_F(VisionTest, ScriptsReachTheMembersByNameWithTheirDefaults) {
  peer_.setHandler(camera());
  auto vision = make();
  // Only the host and the port are given. The user and password fall back to their defaults, so no
  // login takes place.
  std::vector<tavlo::Variant> args{tavlo::Variant(std::string("127.0.0.1")),
                                   tavlo::Variant(static_cast<int16_t>(peer_.port()))};
  // The name is written in lower case on purpose of the lookup: members are found without regard
  // to case.
  EXPECT_TRUE(
      tavlo::invokeMember(*vision, "connectcognex", tavlo::MemberKind::Method, args).toBool());
  // The row is passed as a double and has to be converted to int16_t for the request to become
  // gvA003.
  std::vector<tavlo::Variant> cell{tavlo::Variant(std::string("A")), tavlo::Variant(3.0)};
  EXPECT_EQ(
      tavlo::invokeMember(*vision, "GetCognexValue", tavlo::MemberKind::Method, cell).toString(),
      "12.5");
  // Reading a method as if it were a property calls it without arguments, so this sends SE8 and
  // gets the status 1.
  EXPECT_TRUE(tavlo::getMember(*vision, "ProcessCognex").toBool());
}

}  // namespace
}  // namespace korrin
