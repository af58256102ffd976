// The host object's IDRIComm members against a scripted port: port and argument checks, the
// error information callers see, unaddressed writes, settings, creation by identifier.
#include "engine/dri_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "engine/engine_boundary.h"
#include "engine/engine_log.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Drives a DRIHost through its interface while a scripted line stands in for the hardware,
// recording the bytes written and the ports opened and returning prepared answers.
// engineCodeOfCall turns a thrown AutomationError into its engine code, or NoError when nothing is
// thrown, so refusals compare as numbers. Two parameterised suites put a table of member calls
// through one check each: first with the port closed, then with it open and a bad argument. The
// other tests call members directly and clear the record between steps, so that written() shows
// just the bytes of the step being checked.
template <class Body>
int32_t engineCodeOfCall(Body&& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return engineCodeOf(e);
  }
  return EngineCode::NoError;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DRIHostTest : public ::testing::Test {
 protected:
  // The host opens its port through the scripted line, and the wait function it is given returns
  // at once, so delays cost the tests no time.
  DRIHostTest() : host_(line_.opener(), [](std::chrono::milliseconds) {}) {}
  ~DRIHostTest() override {
    // The log is one instance for the whole process and outlives the fixture. Without this reset,
    // the file name and flags set by one test would still apply in the next.
    EngineLog::instance().setFileName("");
    EngineLog::instance().setFlags(0);
  }
  void openPort() {
    host_.openPort("Com1");
    // Drops whatever the opening itself recorded, so that a test expecting an empty written() sees
    // only what its own calls sent.
    line_.clearRecord();
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder temp_;
  tavlo::testing::ScriptedSerialLine line_;
  // Declared last because it is built from line_, and members are constructed in order of
  // declaration. Destruction runs the other way, so the host ends while the line and the folders
  // still exist.
  DRIHost host_;
};

// One row of a member table. The name becomes part of the test name through caseName, so it must
// be unique within its suite and hold only characters that GoogleTest accepts there. The call also
// receives the path of an existing program file, which members without a file argument ignore.
struct MemberCase {
  const char* name;
  std::function<void(IDRIComm&, const std::string& file)> call;
};

std::string caseName(const ::testing::TestParamInfo<MemberCase>& info) {
  return info.param.name;
}

class ClosedPortMemberTest : public DRIHostTest,
                             public ::testing::WithParamInterface<MemberCase> {};

TEST_P(ClosedPortMemberTest, FailsWithCode8AndSendsNothing) {
  // The file really exists, so a download cannot fail for want of its source and the closed port
  // is the one reason left.
  const std::string file = temp_.write("p.dvx", "END\n");
  EXPECT_EQ(engineCodeOfCall([&] { GetParam().call(host_, file); }), EngineCode::PortNotOpen);
  EXPECT_EQ(line_.written(), "");
  // A member that needs the port must report it closed, not open it on its own.
  EXPECT_TRUE(line_.openedNames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    IDRIComm, ClosedPortMemberTest,
    ::testing::Values(
        MemberCase{"ClearBuffer", [](IDRIComm& c, auto&) { c.clearBuffer(); }},
        MemberCase{"BytesAvailable", [](IDRIComm& c, auto&) { c.bytesAvailable(); }},
        MemberCase{"WriteCommand", [](IDRIComm& c, auto&) { c.writeCommand("G"); }},
        MemberCase{"WriteString", [](IDRIComm& c, auto&) { c.writeString("G"); }},
        MemberCase{"ReadResponse", [](IDRIComm& c, auto&) { c.readResponse(); }},
        MemberCase{"ReadString", [](IDRIComm& c, auto&) { c.readString(1); }},
        MemberCase{"EstablishChain", [](IDRIComm& c, auto&) { c.establishChain(); }},
        MemberCase{"AddressMotorChain", [](IDRIComm& c, auto&) { c.addressMotorChain(); }},
        MemberCase{"DefaultMotor", [](IDRIComm& c, auto&) { c.setDefaultMotor(1); }},
        MemberCase{"Echo", [](IDRIComm& c, auto&) { c.setEcho(true); }},
        MemberCase{"GetResponseOf", [](IDRIComm& c, auto&) { c.getResponseOf("RP"); }},
        MemberCase{"GetMotor", [](IDRIComm& c, auto&) { c.getMotor(0); }},
        MemberCase{"Download", [](IDRIComm& c, auto& f) { c.download(0, f); }},
        MemberCase{"Upload", [](IDRIComm& c, auto& f) { c.upload(1, f); }},
        MemberCase{"ForceUpload", [](IDRIComm& c, auto& f) { c.forceUpload(1, f); }},
        MemberCase{"ClearEEPROM", [](IDRIComm& c, auto&) { c.clearEEPROM(1); }},
        MemberCase{"WriteCmd", [](IDRIComm& c, auto&) { c.writeCmd("G"); }},
        MemberCase{"InitRS485", [](IDRIComm& c, auto&) { c.initRS485(2, 0); }}),
    caseName);

class ArgumentCheckMemberTest : public DRIHostTest,
                                public ::testing::WithParamInterface<MemberCase> {};

TEST_P(ArgumentCheckMemberTest, FailsWithCode19AndSendsNothing) {
  // With the port open, PortNotOpen is ruled out and the argument alone decides the result. The
  // table uses values just outside the limits: 256 where 255 characters are the most, and motor 11
  // where the count is 10. Motor 0 means all motors, which upload, forceUpload and clearEEPROM
  // refuse.
  openPort();
  const std::string file = temp_.write("p.dvx", "END\n");
  EXPECT_EQ(engineCodeOfCall([&] { GetParam().call(host_, file); }), EngineCode::InvalidData);
  EXPECT_EQ(line_.written(), "");
}

// The motor count is 10 until the chain is addressed.
INSTANTIATE_TEST_SUITE_P(
    IDRIComm, ArgumentCheckMemberTest,
    ::testing::Values(
        MemberCase{"OpenPortNull", [](IDRIComm& c, auto&) { c.openPort(std::nullopt); }},
        MemberCase{"ReadString256", [](IDRIComm& c, auto&) { c.readString(256); }},
        MemberCase{"ReadStringNegative", [](IDRIComm& c, auto&) { c.readString(-1); }},
        MemberCase{"WriteString256",
                   [](IDRIComm& c, auto&) { c.writeString(std::string(256, 'x')); }},
        MemberCase{"GetResponseOfNull", [](IDRIComm& c, auto&) { c.getResponseOf(std::nullopt); }},
        MemberCase{"GetMotorNegative", [](IDRIComm& c, auto&) { c.getMotor(-1); }},
        MemberCase{"GetMotorBeyondCount", [](IDRIComm& c, auto&) { c.getMotor(11); }},
        MemberCase{"DownloadNegative", [](IDRIComm& c, auto& f) { c.download(-1, f); }},
        MemberCase{"DownloadBeyondCount", [](IDRIComm& c, auto& f) { c.download(11, f); }},
        MemberCase{"DownloadNull", [](IDRIComm& c, auto&) { c.download(1, std::nullopt); }},
        MemberCase{"UploadAllMotors", [](IDRIComm& c, auto& f) { c.upload(0, f); }},
        MemberCase{"UploadBeyondCount", [](IDRIComm& c, auto& f) { c.upload(11, f); }},
        MemberCase{"UploadNull", [](IDRIComm& c, auto&) { c.upload(1, std::nullopt); }},
        MemberCase{"ForceUploadAllMotors", [](IDRIComm& c, auto& f) { c.forceUpload(0, f); }},
        MemberCase{"ClearEEPROMAllMotors", [](IDRIComm& c, auto&) { c.clearEEPROM(0); }},
        MemberCase{"ClearEEPROMBeyondCount", [](IDRIComm& c, auto&) { c.clearEEPROM(11); }},
        MemberCase{"DefaultMotorBeyond127", [](IDRIComm& c, auto&) { c.setDefaultMotor(128); }},
        MemberCase{"BaudRateZero", [](IDRIComm& c, auto&) { c.setBaudRate(0); }}),
    caseName);

TEST_F(DRIHostTest, FailuresCarryTheEngineErrorInformationAndAreLogged) {
  const std::string log = temp_.file("engine.log");
  host_.setLogFileName(log);
  host_.setLogFlags(LogSource::Link);
  try {
    host_.readResponse();
    FAIL() << "the port is closed";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The serial port in not open!");
    EXPECT_EQ(e.helpContext(), 8);
    EXPECT_EQ(e.helpFile(), "DRIEngine.chm");
    EXPECT_EQ(e.source(), "No Source");
    EXPECT_EQ(e.number(), kEngineFailure);
  }
  // The port is still closed here, so InvalidData instead of PortNotOpen shows the order of the
  // two checks. This failure also supplies the second message looked for in the log.
  EXPECT_EQ(engineCodeOfCall([&] { host_.readString(300); }), EngineCode::InvalidData)
      << "the count is checked before the port";
  // The log is read while the engine still has it open, so each line must reach the file without
  // waiting for the close.
  const std::string text = readFile(log);
  EXPECT_NE(text.find("****** Exception:The serial port in not open!\n\n"), std::string::npos);
  EXPECT_NE(text.find("****** Exception:Invalid Data!\n\n"), std::string::npos);

  // Renaming closes the open file: the next line opens the new one.
  const std::string second = temp_.file("second.log");
  host_.setLogFileName(second);
  EXPECT_EQ(host_.logFileName(), second);
  EXPECT_EQ(engineCodeOfCall([&] { host_.clearBuffer(); }), EngineCode::PortNotOpen);
  EXPECT_NE(readFile(second).find("****** Exception:"), std::string::npos);
  // The text was taken before the renaming. Equality shows that the later failure went to the
  // second file alone.
  EXPECT_EQ(readFile(log), text);
}

TEST_F(DRIHostTest, GettersAndPlainSettersWorkWithoutAPort) {
  EXPECT_EQ(host_.portHandle(), -1);
  // Closing a port that was never opened must pass quietly.
  host_.closePort();
  EXPECT_EQ(host_.portName(), "Com1");
  EXPECT_EQ(host_.baudRate(), 9600);
  EXPECT_EQ(host_.defaultMotor(), 1);
  EXPECT_TRUE(host_.echo());
  EXPECT_EQ(host_.timeout(), 400);
  EXPECT_EQ(host_.maxMotors(), 10);
  EXPECT_EQ(host_.charDelay(), 2);
  host_.setCharDelay(50);
  EXPECT_EQ(host_.charDelay(), 2) << "accepted and ignored";
  host_.setIsRS485(1);
  EXPECT_EQ(host_.isRS485(), 1);
  host_.setIsRS485(2);
  EXPECT_EQ(host_.isRS485(), 0) << "on only for exactly 1";
  host_.setParity(dri_odd);
  EXPECT_EQ(host_.parity(), dri_odd);
  host_.setTimeout(250);
  host_.setMaxMotors(8);
  host_.setTxMaxRetry(3);
  host_.setTxTimeoutMul(4);
  host_.setEchoTimeoutConst(70);
  EXPECT_EQ(host_.timeout(), 250);
  EXPECT_EQ(host_.maxMotors(), 8);
  EXPECT_EQ(host_.txMaxRetry(), 3);
  EXPECT_EQ(host_.txTimeoutMul(), 4);
  EXPECT_EQ(host_.echoTimeoutConst(), 70);
  host_.setBaudRate(19200);
  EXPECT_EQ(host_.baudRate(), 19200);
  EXPECT_TRUE(line_.openedNames().empty()) << "a closed port only stores";
  host_.wait(5);
}

TEST_F(DRIHostTest, MaxMotorsTakesTheAddressesAFrameCanCarry) {
  // Every address up to MaxMotors costs the chain search a probe.
  for (const int32_t count : {0, -1, 128, 100000, std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(engineCodeOfCall([&] { host_.setMaxMotors(count); }), EngineCode::InvalidData)
        << count;
    EXPECT_EQ(host_.maxMotors(), 10) << count;
  }
  for (const int32_t count : {1, 127}) {
    host_.setMaxMotors(count);
    EXPECT_EQ(host_.maxMotors(), count);
  }
}

TEST_F(DRIHostTest, OpenPortKeepsTheNameAlsoWhenOpeningFails) {
  // Only the next opening is refused, so the second openPort below succeeds on the same host
  // without any reset in between.
  line_.refuseNextOpen(EBUSY);
  EXPECT_EQ(engineCodeOfCall([&] { host_.openPort("COM3"); }), EngineCode::CannotOpenPort);
  EXPECT_EQ(host_.portName(), "COM3");
  host_.openPort("/dev/ttyUSB1");
  EXPECT_EQ(line_.openedNames().back(), "/dev/ttyUSB1");
  EXPECT_EQ(host_.portHandle(), 1000);
}

TEST_F(DRIHostTest, WriteCommandAndWriteStringGoOutUnaddressed) {
  openPort();
  // The first write re-addresses the default motor, then the text goes without a motor number
  // taken off, cut so the frame holds 255 bytes.
  host_.writeCommand("12" + std::string(300, 'A'));
  EXPECT_EQ(line_.written(), "\x81\r12" + std::string(252, 'A') + "\r");
  line_.clearRecord();
  // A null text sends nothing, not even a CR, and raises no error, whereas getResponseOf refuses
  // null with InvalidData.
  host_.writeCommand(std::nullopt);
  host_.writeString(std::nullopt);
  host_.writeString(std::string(255, 'B'));
  EXPECT_EQ(line_.written(), std::string(255, 'B')) << "255 characters without CR";

  line_.clearRecord();
  // Here the leading digit does select a motor: "3RP" goes out as 0x80 + 3 followed by "RP", and
  // motor 3 becomes the default. In the same way "2G" addresses motor 2, after which a plain "G"
  // needs no address byte.
  line_.answer("\x83RP", "42\r");
  EXPECT_EQ(host_.getResponseOf("3RP"), "42");
  EXPECT_EQ(host_.defaultMotor(), 3);
  host_.writeCmd("2G");
  host_.writeCmd("G");
  EXPECT_EQ(line_.written(),
            "\x83RP\r\x82G\r"
            "G\r");
  // writeCommand leaves the reply waiting on the line. readResponse fetches it separately and
  // returns it without the CR.
  line_.answer("G", "7\r");
  host_.writeCommand("G");
  EXPECT_EQ(host_.readResponse(), "7");
}

TEST_F(DRIHostTest, TimeOutSettersApplyToAnOpenPort) {
  openPort();
  host_.setTxTimeoutMul(5);
  host_.setTxTimeoutConst(20);
  host_.setEchoTimeoutMul(3);
  host_.setEchoTimeoutConst(30);
  // Each setter passes the whole set of time-outs to the open port, hence four records for four
  // calls. The last holds the 400 of the default time-out with the transmit values 5 and 20; the
  // echo values 3 and 30 do not appear in it.
  ASSERT_EQ(line_.timeouts().size(), 4u);
  EXPECT_EQ(line_.timeouts().back(), (tavlo::SerialTimeouts{0, 0, 400, 5, 20}));
  line_.refuseTimeouts(true);
  EXPECT_EQ(engineCodeOfCall([&] { host_.setTxTimeoutMul(6); }), EngineCode::CannotSetTimeout);
  // The value is stored even though the port refused it, so the getter reports 6 after the
  // failure.
  EXPECT_EQ(host_.txTimeoutMul(), 6);
}

TEST_F(DRIHostTest, ClearEEPROMRefusesAMotorWithoutMemoryAndClearsOneWithIt) {
  openPort();
  line_.answer("\x82RCKS", "OK\r");  // no report, and the probe gets no answer
  try {
    host_.clearEEPROM(2);
    FAIL() << "no memory";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(engineCodeOf(e), EngineCode::NoEeprom);
    // The error names no motor: 0 is expected here although the call was for motor 2.
    EXPECT_EQ(engineMotorOf(e), 0);
  }
  line_.clearRecord();
  line_.answer("\x83RCKS", "000000 000000 P\r");
  host_.clearEEPROM(3);
  // Searches the traffic instead of comparing all of it, because the report request for motor 3 is
  // sent on the same line.
  EXPECT_NE(line_.written().find("LOAD\r$40000000EB"), std::string::npos);
}

TEST(DRIHostFactoryTest, IsCreatedByIdentifierWithItsInterfaces) {
  // This test does not use the fixture, so it needs its own settings folders, set up before the
  // factory creates a host.
  tavlo::testing::ScopedSettingsFolders settings;
  const auto object = createEngineObject("DRIEngine.DRIHost");
  ASSERT_NE(object, nullptr);
  // Both interfaces must be reachable from the one object returned, since callers get from one to
  // the other by casting.
  EXPECT_NE(std::dynamic_pointer_cast<IDRIComm>(object), nullptr);
  const auto path = std::dynamic_pointer_cast<IDRIPath>(object);
  ASSERT_NE(path, nullptr);
  path->setTimeDelta(128);
  EXPECT_EQ(path->timeDelta(), 128);
  EXPECT_THROW(path->setTimeDelta(-1), tavlo::AutomationError);
  EXPECT_NE(createEngineObject("DRIEngine.DRIHost.1"), nullptr);
  // An identifier that the factory does not serve yields a null pointer, not an exception.
  EXPECT_EQ(createEngineObject("DRIEngine.DRIMotor"), nullptr) << "made only by GetMotor";
}

}  // namespace
}  // namespace dri
