// The chain link over the real engine and the chain emulator on a pseudo-terminal, and over a
// recording host for the call order and the error table that the wire cannot show.
#include "library/motorlink/communication.h"

#include <gtest/gtest.h>

#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "engine/engine_log.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/file_size_limits.h"
#include "library/foundation/no_value.h"
#include "library/foundation/user.h"
#include "library/motorlink/tests/recording_host.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::AutomationError;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using tavlo::testing::TempLibrary;
using testing::RecordingHost;

// Gives a copy of the error, so a test can compare its fields after the call is over. When nothing
// is thrown it records a failure and returns number 0, and the test runs on to its own
// comparisons. An exception of another type is not caught here and passes through to the test
// framework.
template <class Body>
AutomationError errorOf(Body&& body) {
  try {
    body();
  } catch (const AutomationError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return AutomationError(0);
}

// An engine error as the engine raises it: its message, help file and help context.
AutomationError engineError(int32_t helpContext, const std::string& message) {
  return AutomationError(dri::kEngineFailure, message, dri::kEngineErrorSource, helpContext,
                         dri::kEngineHelpFile);
}

// The tests make their links as local objects, so a link is destroyed before the emulator and the
// library. Its destructor closes the port and writes to the log, and it still needs both.
class CommunicationChainTest : public ::testing::Test {
 protected:
  TempLibrary lib_;
  MotorChainEmulator chain_{{.motors = 3}};
};

TEST_F(CommunicationChainTest, OpensAddressesAndExchangesLines) {
  Communication link;
  link.OpenPort(chain_.portName(), 9600);
  // Two reads in this test wait for a reply that does not come, and this time-out bounds each of
  // those waits.
  link.getObject()->setTimeout(100);
  // 8 is the limit for the search; the result is the number of motors that answered.
  EXPECT_EQ(link.initMotors(8), 3);
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 1234; });
  EXPECT_EQ(link.getResponseOf("1RP"), "1234");
  // Windows and the developer script object reach the link by member name.
  std::vector<tavlo::Variant> args = {tavlo::Variant("1RP")};
  EXPECT_EQ(tavlo::invokeMember(link, "getResponseOf", tavlo::MemberKind::Method, args).toString(),
            "1234");
  EXPECT_EQ(tavlo::getMember(link, "baudRate").toLong(), 9600);
  EXPECT_EQ(link.ReadResponse(), "") << "nothing waiting";

  // A reply that no command asked for, as when a motor answers after its reader has given up. The
  // first one is read normally, the second must vanish.
  chain_.sendToPort("late\r");
  EXPECT_EQ(link.ReadResponse(), "late") << "a waiting reply is read";
  chain_.sendToPort("late\r");
  // Setting a variable brings no reply of its own. If the waiting line had survived the command,
  // the read below would return it.
  link.WriteCommand("2V=100");
  EXPECT_EQ(link.ReadResponse(), "") << "the next command discards it";
  EXPECT_EQ(chain_.motor(2).variables["V"], "100");
}

TEST_F(CommunicationChainTest, APortHeldElsewhereFailsWithTheEngineDescriptionAndContext) {
  Communication first;
  // Holds the port until the test ends, so the two attempts below fail for the same reason.
  first.OpenPort(chain_.portName(), 9600);
  // What the engine itself says about the held port.
  dri::DRIHost probe;
  // Taking the expected text and context from the engine itself keeps the test independent of how
  // the platform words the failure.
  const AutomationError engine = errorOf([&] { probe.openPort(chain_.portName()); });

  Communication second;
  const AutomationError e = errorOf([&] { second.OpenPort(chain_.portName(), 9600); });
  EXPECT_EQ(e.number(), ErrorCodes::OPEN_PORT_FAILED);
  EXPECT_EQ(e.description(),
            "Can't open serial port. Check that other application is not using the same port. [" +
                engine.description() + "]");
  // The link puts its own number and text in front but carries the engine's help context along, so
  // engineCodeOf can still tell the engine's code from the wrapped error.
  EXPECT_EQ(e.helpContext(), engine.helpContext());
  EXPECT_EQ(dri::engineCodeOf(e), 2);
  EXPECT_EQ(e.helpFile(), "DRIEngine.chm");
}

TEST_F(CommunicationChainTest, ANewRateSwitchesMotorsAndPort) {
  Communication link;
  link.OpenPort(chain_.portName(), 9600);
  // The motors must be found before the rate changes, since the change is sent to them as well as
  // to the port. If one side kept the old rate, the exchange at the end would fail.
  ASSERT_EQ(link.initMotors(8), 3);
  link.setBaudRate(38400);
  EXPECT_EQ(link.baudRate(), 38400);
  EXPECT_EQ(chain_.portBaudRate(), 38400);
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(chain_.motor(m).baudRate, 38400) << m;
  // Comparing rates is not enough: a value set in the emulator and read back over the link shows
  // that both ends still understand each other.
  chain_.updateMotor(3, [](EmulatedMotor& m) { m.position = -7; });
  EXPECT_EQ(link.getResponseOf("3RP"), "-7");
}

TEST_F(CommunicationChainTest, StatusPollsStayOutOfTheDeveloperLog) {
  // The role is set before the link is made, because the constructor decides by it whether the
  // engine writes a log.
  lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  Communication link;
  link.OpenPort(chain_.portName(), 9600);
  ASSERT_EQ(link.initMotors(8), 3);
  // A matching start does not make a poll: "1RP" is one and "1RPr" is not, "2RBt" is one and
  // "1RBe" is not. The address must be exactly one digit, so "10RW" and "RW" are logged. The motor
  // need not exist: "4y=TEMP" counts as a poll on a chain of three.
  const struct {
    const char* line;
    bool logged;
  } cases[] = {
      {"1RW", false},  {"3RP", false}, {"2RBt", false},    {"1RI", false}, {"1RI5", false},
      {"2RO3", false}, {"1Ry", false}, {"4y=TEMP", false}, {"1RBe", true}, {"1RPr", true},
      {"1y=V", true},  {"10RW", true}, {"RW", true},
  };
  for (const auto& c : cases) {
    link.WriteCommand(c.line);
    EXPECT_EQ(isPollingCommand(c.line), !c.logged) << c.line;
  }
  const std::string log = lib_.logText();
  // The search takes in the line's start and its line end, so a short command cannot be found
  // inside a longer one, such as "1RP" in "1RPr".
  for (const auto& c : cases)
    EXPECT_EQ(log.find(std::string("] > ") + c.line + "\r\n") != std::string::npos, c.logged)
        << c.line;
  // The engine's developer log goes to the logs folder.
  EXPECT_EQ(link.getObject()->logFileName(), lib_.file("logs") + "/mlogs.txt");
  // The same value as the 65567 that the recording host lists in a later test.
  EXPECT_EQ(link.getObject()->logFlags(), 0x1001F);
  link.getObject()->setLogFlags(0);
}

TEST_F(CommunicationChainTest, TextsThatCouldReachOtherMotorsAreRefusedBeforeTheWire) {
  Communication link;
  link.OpenPort(chain_.portName(), 9600);
  ASSERT_EQ(link.initMotors(8), 3);
  // Addressing the chain has already put bytes on the wire. They are dropped here so that the
  // empty check below speaks for the refused texts alone.
  chain_.clearReceived();
  const std::string refused[] = {
      "1P=\x80"
      "OFF",
      "1P=5\rOFF",
      "1N\xC3\xBC"
      "LL"};
  for (const std::string& text : refused) {
    EXPECT_EQ(errorOf([&] { link.WriteCommand(text); }).number(), ErrorCodes::INVALID_ARGUMENTS);
    EXPECT_EQ(errorOf([&] { link.getResponseOf(text); }).number(), ErrorCodes::INVALID_ARGUMENTS);
  }
  // The position is counted from 1 and includes the address: "1", "P" and "=" come first, so the
  // byte 0x80 is character 4.
  EXPECT_EQ(errorOf([&] { link.WriteCommand("1P=\x80OFF"); }).description(),
            "Character 4 of the motor command is not printable (0x80). A motor command holds "
            "only the characters from blank to tilde; nothing was sent.");
  EXPECT_EQ(chain_.receivedBytes(), "") << "nothing reached the wire";
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 5; });
  // A refusal leaves the link usable. This query and the command after it go through without a new
  // OpenPort or initMotors.
  EXPECT_EQ(link.getResponseOf("1RP"), "5");
  link.WriteCommand("2V=100");
  EXPECT_EQ(chain_.motor(2).variables["V"], "100");
}

// --- Over the recording host ---

class CommunicationHostTest : public ::testing::Test {
 protected:
  // Shared with the link, so a test can still read the recorded calls after the link has been
  // destroyed.
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
  TempLibrary lib_;
};

TEST_F(CommunicationHostTest, OpenPortAppliesTheTransmitSettingsInOrder) {
  Communication link(host_);
  link.OpenPort("COM3", 19200);
  // The rate is set before the port opens and the transmit settings follow once it is open.
  // Clearing the buffer comes last, so input that arrived during the opening is not taken for a
  // reply.
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"setBaudRate 19200", "openPort COM3",
                                                    "setTxMaxRetry 105", "setTxTimeoutConst 550",
                                                    "setTxTimeoutMul 150", "clearBuffer"}));
  host_->calls.clear();
  // NO_VALUE leaves the engine's limit alone, so this call adds just the addressing. With 8 the
  // limit has to be set first, because the addressing works under it.
  link.initMotors(NO_VALUE);
  link.initMotors(8);
  EXPECT_EQ(host_->calls,
            (std::vector<std::string>{"addressMotorChain", "setMaxMotors 8", "addressMotorChain"}));
}

TEST_F(CommunicationHostTest, OnlyTheDeveloperRoleGetsTheEngineLog) {
  const struct {
    int16_t role;
    bool log;
  } cases[] = {{UserRoles::DEVELOPER, true},
               {UserRoles::DEBUGONLY, false},
               {UserRoles::EXPERT, false},
               {UserRoles::NOTSET, false}};
  for (const auto& c : cases) {
    lib_.library().user()->setUserRole(c.role);
    // A new host for each role, so the recorded calls belong to one link.
    auto host = std::make_shared<RecordingHost>();
    { Communication link(host); }
    // No port was opened, yet "closePort" is expected for every role: the destructor calls it when
    // the link goes out of scope. The log file name is set before the flags.
    const std::vector<std::string> expected =
        c.log ? std::vector<std::string>{"setLogFileName " + lib_.file("logs") + "/mlogs.txt",
                                         "setLogFlags 65567", "closePort"}
              : std::vector<std::string>{"closePort"};
    EXPECT_EQ(host->calls, expected) << c.role;
  }
}

TEST_F(CommunicationHostTest, TheDevelopersEngineLogKeepsItsTurnedOverFilesToTheLibrarysLimit) {
  lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  // One instance serves the whole process, so a limit set here would remain for later tests; the
  // last line of the test puts the default back.
  dri::EngineLog& engineLog = dri::EngineLog::instance();
  const struct {
    std::optional<std::string> setting;  // LogsMiB; none when absent
    // In bytes: a shift by 20 turns MiB into bytes, so "5" gives 5242880. An absent, zero,
    // negative or non-numeric setting falls back to 64 MiB, which is 67108864.
    uint64_t limit;
  } cases[] = {{std::nullopt, uint64_t{64} << 20}, {"5", uint64_t{5} << 20},
               {"1", uint64_t{1} << 20},           {"0", uint64_t{64} << 20},
               {"-3", uint64_t{64} << 20},         {"lots", uint64_t{64} << 20}};
  for (const auto& c : cases) {
    tavlo::SettingsKey files =
        tavlo::SettingsStore::create(kFileSettingsKey, tavlo::SettingsScope::User);
    if (c.setting)
      files.setText("LogsMiB", *c.setting);
    else
      files.remove("LogsMiB");
    files.sync();
    // A value that matches none of the expected limits. Without it, a link that set nothing could
    // pass on the limit left by the case before.
    engineLog.setKeptBytes(12345);
    { Communication link(host_); }
    EXPECT_EQ(engineLog.keptBytes(), c.limit) << c.setting.value_or("absent");
  }
  engineLog.setKeptBytes(dri::kEngineLogKeptBytes);
}

TEST_F(CommunicationHostTest, EngineFailuresBecomeTheLinksErrors) {
  const AutomationError cause = engineError(0x20002, "Cannot open serial port!");
  // The setTxTimeoutMul row fails after the port has opened and must still be reported as a failed
  // opening. Opening and addressing keep the engine's help file and context; changing the rate and
  // closing do not, so their context is 0 and their help file empty.
  const struct {
    const char* member;
    std::function<void(Communication&)> call;
    int32_t number;
    std::string description;
    bool withHelp;
  } cases[] = {
      {"openPort", [](Communication& l) { l.OpenPort("COM1", 9600); }, ErrorCodes::OPEN_PORT_FAILED,
       "Can't open serial port. Check that other application is not using the same port. "
       "[Cannot open serial port!]",
       true},
      {"setTxTimeoutMul", [](Communication& l) { l.OpenPort("COM1", 9600); },
       ErrorCodes::OPEN_PORT_FAILED,
       "Can't open serial port. Check that other application is not using the same port. "
       "[Cannot open serial port!]",
       true},
      {"addressMotorChain", [](Communication& l) { l.initMotors(8); },
       ErrorCodes::NO_MOTORS_DETECTED, "No motors are detected. [Cannot open serial port!]", true},
      {"setBaudRate", [](Communication& l) { l.setBaudRate(38400); },
       ErrorCodes::SET_BAUDRATE_FAILED, "Can't set baud rate to 38400. [Cannot open serial port!]",
       false},
      {"closePort", [](Communication& l) { l.ClosePort(); }, ErrorCodes::CLOSE_PORT_FAILED,
       "Can't close serial port. [Cannot open serial port!]", false},
  };
  for (const auto& c : cases) {
    auto host = std::make_shared<RecordingHost>();
    host->failures.emplace(c.member, cause);
    Communication link(host);
    const AutomationError e = errorOf([&] { c.call(link); });
    EXPECT_EQ(e.number(), c.number) << c.member;
    EXPECT_EQ(e.description(), c.description) << c.member;
    EXPECT_EQ(e.source(), kErrorSource) << c.member;
    EXPECT_EQ(e.helpContext(), c.withHelp ? 0x20002 : 0) << c.member;
    EXPECT_EQ(e.helpFile(), c.withHelp ? "DRIEngine.chm" : "") << c.member;
    // The link's destructor closes the port at the end of this round. Clearing the failures first
    // keeps the prepared error out of that last close.
    host->failures.clear();
  }
}

TEST_F(CommunicationHostTest, NoReplyReadsAsEmptyOnlyWithoutAMotorAddress) {
  Communication link(host_);
  // The upper half of the help context holds the motor address and the lower half the engine's
  // code. 0x00005 is code 5 with no address and reads as empty text; 0x10005 is the same code for
  // motor 1 and is thrown.
  host_->failures.emplace("readResponse", engineError(0x00005, "No response received!"));
  EXPECT_EQ(link.ReadResponse(), "");
  host_->failures.clear();
  const AutomationError addressed = engineError(0x10005, "No response received!");
  host_->failures.emplace("readResponse", addressed);
  const AutomationError e = errorOf([&] { link.ReadResponse(); });
  // The addressed error passes through unchanged, with the engine's number and source, unlike the
  // failures that the link wraps in its own.
  EXPECT_EQ(e.number(), addressed.number());
  EXPECT_EQ(e.description(), addressed.description());
  EXPECT_EQ(e.source(), addressed.source());
  EXPECT_EQ(e.helpContext(), 0x10005);
  EXPECT_EQ(e.helpFile(), addressed.helpFile());
}

TEST_F(CommunicationHostTest, AFailingCloseInTheDestructorIsLoggedNotThrown) {
  lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  host_->failures.emplace("closePort", engineError(0x8, "The serial port in not open!"));
  // The inner braces end the link's life inside the checked statement. A destructor is noexcept by
  // default, so an error leaving it would end the whole process and not merely fail this test.
  EXPECT_NO_THROW({ Communication link(host_); });
  const std::string log = lib_.logText();
  EXPECT_NE(log.find("] Terminating korrin.Communication\r\n"), std::string::npos);
  // The close failure has the same wrapped text that ClosePort would throw, with the engine's
  // words in brackets, so the cause can be found in the log.
  EXPECT_NE(log.find("] Can't close serial port. [The serial port in not open!]\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace korrin
