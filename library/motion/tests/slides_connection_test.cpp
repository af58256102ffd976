// The slides' connection to a real chain: the engine over the motor-chain emulator on a
// pseudo-terminal, a fresh library whose settings file types the motors. Opening, naming,
// closing at a rate, the failures of the port and of the addressing, the end of life, the stop
// of every motor and the repair sequence's passes.
#include <gtest/gtest.h>

#include <QTimer>
#include <deque>
#include <filesystem>
#include <optional>

#include "engine/dri_host.h"
#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/user.h"
#include "library/model/node_path.h"
#include "library/motion/idiagnostics.h"
#include "library/motion/linear_slides.h"
#include "library/motion/motion.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::MotorChainEmulator;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::TempLibrary;

// The repair sequence's stand-in: answers each pass from a script and keeps what it was given.
class ScriptedDiagnostics final : public IDiagnostics {
 public:
  // The answers, used up from the front, one for each call of diagnose. A test must queue at least
  // as many as the passes it provokes, because front() and pop_front() on an empty deque are
  // undefined.
  std::deque<bool> results;
  std::vector<std::pair<int32_t, std::string>> passes;
  bool diagnose(int32_t baudRate, const std::string& portName) override {
    // Kept before the answer is taken, so passes.size() is the number of calls and passes[0] shows
    // what the first one was given.
    passes.emplace_back(baudRate, portName);
    const bool result = results.front();
    results.pop_front();
    return result;
  }
};

// A library whose settings type the motors, and an emulated chain of that many motors.
class SlidesConnectionTest : public ::testing::Test {
 protected:
  // The number of types sets the length of the chain: {1, 1, 1} gives three emulated motors. The
  // settings are loaded here, before a test can open the connection, so the motors are already
  // typed when they are found.
  explicit SlidesConnectionTest(std::vector<int16_t> types = {1, 1, 1}, LibraryOptions options = {})
      : lib_(std::move(options)), chain_({.motors = static_cast<int>(types.size())}) {
    tavlo::testing::loadFreshSettings(lib_, MotorChainFixture::typingSql(types));
  }

  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  void open() { slides().openConnection(9600, chain_.portName()); }
  std::string logText() const { return lib_.logText(); }
  // Matches a message to its very end: the "] " before it closes the line's prefix and the CR LF
  // must follow at once. A message that merely begins with the wanted text is therefore not taken
  // for it.
  bool logged(const std::string& line) const {
    return logText().find("] " + line + "\r\n") != std::string::npos;
  }
  // The broadcast of a command line as it reaches the chain: the address byte of all motors,
  // the command and CR.
  static std::string broadcast(const std::string& command) { return "\x80" + command + "\r"; }
  // An integer looks a motor up by its position, counted from 1; a string, as some tests use,
  // looks it up by its key.
  std::shared_ptr<IMotor> motor(int index) { return slides().motors()->itemAs<IMotor>(index); }
  // Empties the log without removing it, so that what logged() finds afterwards was written after
  // this call.
  void truncateLog() { std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0); }

  // Declared before chain_, so it is made first and destroyed last: the emulated chain is already
  // gone when the library is taken down.
  TempLibrary lib_;
  MotorChainEmulator chain_;
};

TEST_F(SlidesConnectionTest, ThreeMotorsAreFoundResetAndNamedForTheirCount) {
  open();
  LinearSlides& s = slides();
  ASSERT_EQ(s.motors()->count(), 3);
  for (int i = 1; i <= 3; ++i) {
    // The key "1" and the position 1 have to lead to the same motor: this line asks by key, the
    // next by position.
    EXPECT_EQ(s.motors()->itemAs<IMotor>(std::to_string(i))->index(), i);
    EXPECT_EQ(motor(i)->name(), s.getMotorDefaultName(i));
  }
  EXPECT_EQ(motor(1)->name(), "MotorX");
  EXPECT_EQ(motor(3)->name(), "MotorZ");
  ASSERT_NE(s.AllMotors(), nullptr);
  EXPECT_EQ(s.AllMotors()->index(), 0);
  EXPECT_EQ(s.AllMotors()->name(), "MotorAll");
  // Searched for anywhere in the stream, since opening also sends other bytes to find and address
  // the motors.
  EXPECT_NE(chain_.receivedBytes().find(broadcast("ZS")), std::string::npos);
  ASSERT_NE(s.getPath(), nullptr);
  EXPECT_EQ(s.getPath()->timeDelta(), 128);
  EXPECT_NE(s.getPath()->enginePath(), nullptr) << "bound to the link's engine host";
  EXPECT_EQ(s.currentBaudRate(), 9600);
  // Through the member table as scripts and windows see them.
  EXPECT_EQ(tavlo::getMember(s, "AllMotors").toObject(), s.AllMotors());
  EXPECT_EQ(tavlo::getMember(s, "getCommunication").toObject(), s.getCommunication());
  EXPECT_EQ(tavlo::getMember(s, "currentBaudRate").toLong(), 9600);
  ASSERT_NE(s.getMotion(), nullptr);
  EXPECT_EQ(tavlo::getMember(s, "getMotion").toObject().get(), s.getMotion().get());
  EXPECT_NE(std::dynamic_pointer_cast<Motion>(s.getMotion()), nullptr) << "the real driver";
}

class FourMotorConnectionTest : public SlidesConnectionTest {
 protected:
  FourMotorConnectionTest() : SlidesConnectionTest({1, 1, 1, 1}) {}
};

// The names depend on how many motors there are in the end. If each were named while the chain is
// still being counted, the first three could keep MotorX to MotorZ here; with four, all have to be
// numbered, the broadcast motor included.
TEST_F(FourMotorConnectionTest, EveryMotorHasTheNameOfTheFinalCount) {
  open();
  ASSERT_EQ(slides().motors()->count(), 4);
  EXPECT_EQ(slides().getPath()->timeDelta(), 256);
  EXPECT_EQ(slides().AllMotors()->name(), "Motor0");
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(motor(i)->name(), "Motor" + std::to_string(i));
}

TEST_F(SlidesConnectionTest, ASecondOpeningResetsAndClosesTheOldPortWithoutABaudChange) {
  open();
  // Holding the old link and motor keeps both objects alive across the second opening. Their
  // addresses cannot be reused, so the inequality checks below really prove that new objects were
  // made.
  const std::shared_ptr<ICommunication> old = slides().getCommunication();
  const std::shared_ptr<IMotor> oldMotor = motor(1);
  // Drops the traffic of the first opening, so that position 0 of the bytes is the first thing the
  // second opening sends.
  chain_.clearReceived();
  open();
  const std::string bytes = chain_.receivedBytes();
  // rfind with position 0 tries only the start of the string: it gives 0 when the stream begins
  // with the reset and npos otherwise.
  EXPECT_EQ(bytes.rfind(broadcast("ZS"), 0), 0u) << "the old motors are reset first";
  EXPECT_EQ(bytes.find("BAUD"), std::string::npos);
  EXPECT_NE(slides().getCommunication(), old);
  EXPECT_NE(motor(1), oldMotor);
  // The old port is closed: its link reaches no motor any more.
  try {
    old->WriteCommand("1RP");
    FAIL() << "the old port is open";
  } catch (const tavlo::AutomationError& e) {
    // Only the low 16 bits of the help context hold the engine's code, so the upper bits are
    // masked off before comparing.
    EXPECT_EQ(e.helpContext() & 0xFFFF, 8) << e.description();
  }
  EXPECT_EQ(slides().motors()->count(), 3);
}

// The member is called by name with an argument array, the way a script does it. With a rate the
// broadcast must appear in the traffic; the second half calls it with no arguments and allows no
// rate change.
TEST_F(SlidesConnectionTest, ClosingAtARateSwitchesTheChainFirst) {
  open();
  chain_.clearReceived();
  tavlo::Variant rate[] = {tavlo::Variant(int32_t{9600})};
  tavlo::invokeMember(slides(), "closeConnection", tavlo::MemberKind::Method, rate);
  EXPECT_NE(chain_.receivedBytes().find(broadcast("BAUD9600")), std::string::npos);
  EXPECT_EQ(slides().motors()->count(), 0);
  EXPECT_EQ(slides().AllMotors(), nullptr);
  EXPECT_NE(slides().getCommunication(), nullptr) << "the link stays";
  EXPECT_NE(slides().getPath(), nullptr) << "the generator stays";

  // The first close left no motors, so the chain has to be opened again before there is anything
  // to reset.
  open();
  chain_.clearReceived();
  // Without a rate: nothing but the reset before the port closes.
  tavlo::invokeMember(slides(), "closeConnection", tavlo::MemberKind::Method, {});
  // Compared for equality, not searched: one further byte, such as a rate change or a second
  // reset, fails the test.
  EXPECT_EQ(chain_.receivedBytes(), broadcast("ZS"));
  EXPECT_THROW(slides().getCommunication()->WriteCommand("1RP"), tavlo::AutomationError);
}

TEST_F(SlidesConnectionTest, APortThatCannotBeOpenedFailsWithTheLinksText) {
  try {
    slides().openConnection(9600, lib_.file("no-such-device"));
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    // A port that does not open and a chain that does not answer share this number. Only the text
    // tells them apart, and it is compared up to the bracket because the part inside varies.
    EXPECT_EQ(e.number(), ErrorCodes::OPEN_CONNECTION_FAILED);
    EXPECT_TRUE(e.description().starts_with(
        "Can't open serial port. Check that other application is not using the same port. ["))
        << e.description();
    EXPECT_EQ(e.helpContext() & 0xFFFF, 2) << "the engine's code";
    EXPECT_FALSE(e.helpFile().empty());
  }
  // What was made before the failure stays; no motor.
  EXPECT_NE(slides().getCommunication(), nullptr);
  EXPECT_NE(slides().getPath(), nullptr);
  EXPECT_EQ(slides().motors()->count(), 0);
  EXPECT_EQ(slides().AllMotors(), nullptr);
}

TEST_F(SlidesConnectionTest, AChainWithoutAnsweringMotorsFailsWithNoMotorsDetected) {
  // The motors fall silent but the port itself still opens, so the failure has to come from the
  // addressing and not from the port.
  for (int i = 1; i <= 3; ++i)
    chain_.updateMotor(i, [](tavlo::testing::EmulatedMotor& m) { m.dead = true; });
  try {
    open();
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::OPEN_CONNECTION_FAILED);
    EXPECT_TRUE(e.description().starts_with("No motors are detected. [")) << e.description();
    EXPECT_NE(e.helpContext(), 0);
  }
  EXPECT_EQ(slides().motors()->count(), 0);
}

TEST_F(SlidesConnectionTest, TheEndOfLifeLeavesTheChainAt9600ResetAndClosedOnce) {
  open();
  // Moves the chain away from 9600 first. Otherwise the motors would be at 9600 at the end even if
  // nothing had switched them back.
  slides().getCommunication()->setBaudRate(38400);
  ASSERT_EQ(chain_.motor(1).baudRate, 38400);
  chain_.clearReceived();
  slides().Class_Terminate();
  const std::string bytes = chain_.receivedBytes();
  const size_t reset = bytes.find(broadcast("ZS"));
  const size_t baud = bytes.find(broadcast("BAUD9600"));
  ASSERT_NE(reset, std::string::npos) << bytes;
  ASSERT_NE(baud, std::string::npos) << bytes;
  // Both positions lie in one byte stream, so the smaller one was sent earlier: the reset goes out
  // before the rate is changed.
  EXPECT_LT(reset, baud);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(chain_.motor(i).baudRate, 9600) << i;
  EXPECT_EQ(slides().motors()->count(), 0);
  EXPECT_THROW(slides().getCommunication()->WriteCommand("1RP"), tavlo::AutomationError)
      << "the port is closed";

  // Ending must be repeatable: the second call and the library's own shutdown find the port closed
  // and may neither send nor throw.
  chain_.clearReceived();
  slides().Class_Terminate();
  Library::shutdown();  // the library's end runs it once more, as the destructor does
  EXPECT_EQ(chain_.receivedBytes(), "") << "nothing more is sent";
}

TEST_F(SlidesConnectionTest, StoppingEveryMotorSetsTheMotionStopFlag) {
  // Without a connection: the flag, nothing else.
  slides().stopMotors(true);
  EXPECT_TRUE(lib_.library().flags().motionStop);
  // Cleared by hand, here and at the end of each round, so that a flag left over from the call
  // before cannot satisfy the next check.
  lib_.library().flags().motionStop = false;
  open();
  for (const bool decelerate : {true, false}) {
    chain_.clearReceived();
    tavlo::Variant argument[] = {tavlo::Variant(decelerate)};
    tavlo::invokeMember(slides(), "stopMotors", tavlo::MemberKind::Method, argument);
    EXPECT_TRUE(lib_.library().flags().motionStop);
    // The whole traffic is one broadcast, X for a decelerated stop and S for an abrupt one, and
    // not a command for each motor.
    EXPECT_EQ(chain_.receivedBytes(), broadcast(decelerate ? "X" : "S"));
    lib_.library().flags().motionStop = false;
  }
}

// A wait on a motor that a nested call releases (the repair sequence or the tools launcher
// opening the connection again from inside the wait's event processing) ends on its own closed
// link; the motor stays valid until it has returned.
TEST_F(SlidesConnectionTest, AWaitOutlivesTheConnectionANestedOpeningReplaces) {
  open();
  chain_.setTimeScale(0.05);
  // This shared pointer keeps the motor alive once the nested opening has dropped it from the
  // collection. Without it the wait would return into a destroyed object.
  const std::shared_ptr<IMotor> moving = motor(1);
  moving->goToPosition(100000, 100000, 1000);
  bool reopened = false;
  // The timer fires only while events are processed, and the wait below is what processes them. So
  // open() runs nested inside WaitForStop, and reopened also proves that the wait lets events
  // through.
  QTimer::singleShot(50, [&] {
    open();
    reopened = true;
  });
  // Stays empty when the wait returns normally, which lets the checks after the try block tell a
  // normal end from the failure expected here.
  std::optional<tavlo::AutomationError> failure;
  try {
    moving->WaitForStop(30, false);
  } catch (const tavlo::AutomationError& e) {
    failure = e;
  }
  EXPECT_TRUE(reopened);
  ASSERT_TRUE(failure.has_value()) << "the wait's link was closed under it";
  EXPECT_NE(motor(1), moving);
  EXPECT_EQ(slides().motors()->count(), 3);
}

// The stand-in exists before the library that is made with it.
struct ScriptedDiagnosticsHolder {
  std::shared_ptr<ScriptedDiagnostics> diagnostics_ = std::make_shared<ScriptedDiagnostics>();
};

// Bases are built in the order they are listed, so diagnostics_ exists when SlidesConnectionTest
// is given the options. As a member of this class it would be built only after that base, and the
// options would capture an unbuilt pointer.
class DiagnosticsTest : protected ScriptedDiagnosticsHolder, public SlidesConnectionTest {
 protected:
  // Static because it runs before the base is built. The lambdas copy the shared pointer, so the
  // library's sequence and the test's diagnostics_ are one object, and a script set later in the
  // test reaches the library.
  static LibraryOptions withDiagnostics(std::shared_ptr<ScriptedDiagnostics> diagnostics) {
    LibraryOptions options;
    options.parts = [diagnostics](LibraryParts& parts) {
      parts.slides.diagnostics = [diagnostics](LinearSlides&) { return diagnostics; };
    };
    return options;
  }
  DiagnosticsTest() : SlidesConnectionTest({1}, withDiagnostics(diagnostics_)) {
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  }
};

TEST_F(DiagnosticsTest, UpToThreePassesEachLogged) {
  const std::string kStart = "#################START#############";
  const std::vector<std::string> kPasses = {"Running diagnostics first time...",
                                            "Running diagnostics second time...",
                                            "Running diagnostics third time..."};
  const std::string kFailed = "Auto Diagnostics failed to fix the problem after 3 tries!";
  // Without a link: the opening lines, then the warning.
  EXPECT_FALSE(slides().RunDiagnostics());
  EXPECT_TRUE(logged(kStart));
  EXPECT_TRUE(logged(kPasses[0]));
  EXPECT_TRUE(logged("Can't run diagnostics ->Object variable or With block variable not set"))
      << logText();
  EXPECT_TRUE(diagnostics_->passes.empty());

  open();
  struct Case {
    std::deque<bool> results;
    bool expected;
    size_t passes;
  };
  // The passes end at the first success. With {false, true} the second pass repairs the chain: the
  // result is true, two passes are kept, and the line for the third must be missing.
  const Case cases[] = {
      {{true}, true, 1}, {{false, true}, true, 2}, {{false, false, false}, false, 3}};
  for (const Case& c : cases) {
    truncateLog();
    diagnostics_->passes.clear();
    diagnostics_->results = c.results;
    EXPECT_EQ(tavlo::getMember(slides(), "RunDiagnostics").toBool(), c.expected);
    ASSERT_EQ(diagnostics_->passes.size(), c.passes);
    EXPECT_EQ(diagnostics_->passes[0], std::make_pair(int32_t{9600}, chain_.portName()));
    EXPECT_TRUE(logged(kStart));
    for (size_t pass = 0; pass < 3; ++pass)
      EXPECT_EQ(logged(kPasses[pass]), pass < c.passes) << pass;
    EXPECT_EQ(logged(kFailed), !c.expected);
    // The warning would mean that an error had cut the sequence short, which a false result alone
    // would not show.
    EXPECT_EQ(logText().find("Can't run diagnostics"), std::string::npos);
  }
}

TEST(DiagnosticsSlotTest, WithoutARepairSequenceRunDiagnosticsLogsAndReturnsFalse) {
  TempLibrary lib;
  EXPECT_FALSE(lib.library().linearSlides()->RunDiagnostics());
  EXPECT_NE(lib.logText().find(
                "] Can't run diagnostics ->Object variable or With block variable not set\r\n"),
            std::string::npos);
}

// Virtual mode connects through the slides' simulated-chain slot: here a recording link that
// reports a chosen number of motors and hands out an engine host whose port is never opened,
// and motors made by the slot's factory.
struct VirtualChain {
  std::shared_ptr<tavlo::testing::RecordingLink> link =
      std::make_shared<tavlo::testing::RecordingLink>();
  int motorsMade = 0;

  // The lambdas keep a pointer to this object, so it has to outlive the library made from these
  // options. The test therefore declares the chain before the library.
  LibraryOptions options() {
    LibraryOptions options;
    options.parts = [this](LibraryParts& parts) {
      parts.slides.communicationSimulation = [this] { return link; };
      parts.slides.motorSimulation = [this] {
        ++motorsMade;
        return std::make_shared<Motor>();
      };
    };
    return options;
  }
};

TEST(VirtualConnectionTest, TheSimulatedChainGivesItsMotorsTimeStepAndNames) {
  struct Case {
    int16_t motors;
    int16_t timeDelta;
    // With AllMotors at 0, names[i] is the name of motor i without any shift.
    std::vector<std::string> names;  // AllMotors, then motors 1..n
  };
  const Case cases[] = {
      {3, 128, {"MotorAll", "MotorX", "MotorY", "MotorZ"}},
      {4, 256, {"Motor0", "Motor1", "Motor2", "Motor3", "Motor4"}},
      {7, 512, {"Motor0", "Motor1", "Motor2", "Motor3", "Motor4", "Motor5", "Motor6", "Motor7"}},
      {0, 128, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motors);
    VirtualChain chain;
    chain.link->motorCount = c.motors;
    chain.link->host = std::make_shared<dri::DRIHost>();
    TempLibrary lib(chain.options());
    LinearSlides& slides = *lib.library().linearSlides();
    slides.setIsSimulation(true);
    slides.openConnection(9600, "COM1");
    EXPECT_EQ(slides.getCommunication(), chain.link);
    // One object more than the chain has motors, for AllMotors: seven motors take eight. An empty
    // chain makes none at all, not even that one.
    EXPECT_EQ(chain.motorsMade, c.motors == 0 ? 0 : c.motors + 1);
    ASSERT_EQ(slides.motors()->count(), c.motors);
    ASSERT_NE(slides.getPath(), nullptr);
    EXPECT_NE(slides.getPath()->enginePath(), nullptr) << "bound to the simulated chain's host";
    // Unlike a real chain on which no motor answers, an empty simulated chain connects without an
    // error. There is no AllMotors to look into, so the remaining checks, the time step included,
    // are skipped for it.
    if (c.motors == 0) {
      EXPECT_EQ(slides.AllMotors(), nullptr);
      continue;
    }
    EXPECT_EQ(slides.getPath()->timeDelta(), c.timeDelta);
    EXPECT_EQ(slides.AllMotors()->index(), 0);
    EXPECT_EQ(slides.AllMotors()->name(), c.names[0]);
    for (int i = 1; i <= c.motors; ++i) {
      const auto motor = slides.motors()->itemAs<IMotor>(std::to_string(i));
      EXPECT_EQ(motor->index(), i);
      EXPECT_EQ(motor->name(), c.names[i]);
    }
  }
}

TEST(VirtualConnectionTest, WithoutASimulatedChainVirtualModeFailsToConnect) {
  LibraryOptions options;
  // Both slots are emptied explicitly, so the test does not depend on what the library puts there
  // by default.
  options.parts = [](LibraryParts& parts) {
    parts.slides.communicationSimulation = nullptr;
    parts.slides.motorSimulation = nullptr;
  };
  TempLibrary lib(options);
  LinearSlides& slides = *lib.library().linearSlides();
  slides.setIsSimulation(true);
  try {
    slides.openConnection(9600, "COM1");
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::OPEN_CONNECTION_FAILED);
  }
  EXPECT_EQ(slides.motors()->count(), 0);
}

}  // namespace
}  // namespace korrin
