// Program download and upload against a scripted port: the exact byte sequences of the memory
// test, loading, progress, abort, clean-up and upload.
#include "engine/program_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/dri_exception.h"
#include "engine/motor_link.h"
#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Runs program download, upload and the memory test of a motor link over a scripted serial line
// and compares the bytes written with strings assembled by small helpers. The helpers stack: a
// frame gets its address byte, then its CR, then becomes part of a load sequence or of the whole
// clean-up. The fixture opens the link and records the progress notifications, and a test refuses
// one stage through abortAt_. Answers are scripted before the call that needs them and stay in
// force for later calls, while clearRecord drops only the bytes of an earlier phase.
template <class Body>
int32_t codeOf(Body&& body) {
  try {
    body();
  } catch (const CDRIException& e) {
    return e.code();
  }
  return EngineCode::NoError;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A command frame to a motor without its CR, as scripted answers match it.
std::string frame(int32_t motor, const std::string& text) {
  // The address is the first byte: motor 2 gives 0x82, and motor 0 gives 0x80, which addresses the
  // whole chain.
  return std::string(1, static_cast<char>(0x80 + motor)) + text;
}

std::string addressed(int32_t motor, const std::string& text) {
  return frame(motor, text) + "\r";
}

// What the link sends to select one motor for loading (echo on, others asleep) or all of them.
std::string beginLoadBytes(int32_t motor) {
  std::string bytes = addressed(0, "ECHO");
  // SLEEP goes to the whole chain first, so the WAKE after it leaves just the chosen motor
  // listening. For motor 2 the addresses run 80, 80, 82, 82, and LOAD follows without an address
  // byte.
  if (motor > 0) bytes += addressed(0, "SLEEP") + addressed(motor, "WAKE");
  return bytes + addressed(motor, "END") + "LOAD\r";
}

// Ends the SLEEP that beginLoadBytes sends when it selects a single motor.
const std::string kEndLoad = addressed(0, "WAKE");

std::string emptyProgramBytes(int32_t motor) {
  return beginLoadBytes(motor) + std::string(kEmptyProgram) + kEndLoad;
}

// Sum of the bytes as signed 8-bit values, the way the compiled header counts the body.
int32_t bodySum(std::string_view body) {
  int32_t sum = 0;
  // The cast fixes the sign whatever the platform's char is: a byte FF counts as -1.
  for (char c : body)
    sum += static_cast<int8_t>(c);
  return sum;
}

TEST(BuiltInProgramsTest, AreCompiledProgramsWhoseHeadersMatchTheirBodies) {
  struct Case {
    std::string_view program;
    size_t size;
    std::string_view body;
  };
  const Case cases[] = {{kEmptyProgram, 51, "END\n\n"},
                        {kProbeProgram, 67, "PRINT(\"a=a\",#13)\nEND\n"}};
  for (const Case& c : cases) {
    // Stops the test here on a wrong size, since substr throws when its start lies past the end.
    ASSERT_EQ(c.program.size(), c.size);
    // "$4000", body sum, body length, label sum (6 hex digits each), 4 label slots of "0000".
    char header[64];
    // For "END\n\n" the sum is 69+78+68+10+10 = 235, printed as 0000EB, and the length is 000005.
    // The header takes 5+6+6+6+4+16 = 43 characters, so with 5 body bytes and 3 end bytes the
    // program has 51.
    std::snprintf(header, sizeof header, "$4000%06X%06X%06X%04X0000000000000000", bodySum(c.body),
                  static_cast<unsigned>(c.body.size()), 0u, 4u);
    EXPECT_EQ(c.program.substr(0, 43), header);
    EXPECT_EQ(c.program.substr(43, c.body.size()), c.body);
    EXPECT_EQ(c.program.substr(c.size - 3), "\xFF\xFF\x20");
  }
  EXPECT_EQ(kAbortFiller, std::string_view("123456789012345\xFF\xFF\x20", 18));
}

TEST(RcksReportTest, IsFifteenCharactersOfTwoHexNumbersAndAVerdict) {
  struct Case {
    const char* reply;
    bool report;
  };
  // Each rejected row from X down to the second hyphen breaks one rule: the verdict letter, the
  // length (14 or 16), a hex digit or a separator. A verdict F is still a report; whether it is
  // acceptable is decided by the upload.
  const Case cases[] = {
      {"00A1B2 00C3D4 P", true},
      {"00a1b2 00c3d4 F", true},
      {"00A1B2 00C3D4 X", false},
      {"00A1B2 00C3D4 ", false},
      {"00A1B2 00C3D4 PP", false},
      {"00A1G2 00C3D4 P", false},
      {"00A1B2-00C3D4 P", false},
      {"00A1B2 00C3D4-P", false},
      {"OK", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isRcksReport(c.reply), c.report) << c.reply;
}

class ProgramTransferTest : public ::testing::Test {
 protected:
  // The callback that is handed durations returns at once, so no real time passes in it.
  ProgramTransferTest() : link_(line_.opener(), [](std::chrono::milliseconds) {}) {
    link_.open();
    // Drops whatever opening the link wrote, so written() begins with the first byte of the tested
    // call.
    line_.clearRecord();
    link_.setNotification([this](DownloadProgress stage, int32_t value) {
      notifications_.emplace_back(static_cast<int32_t>(stage), value);
      // An empty abortAt_ differs from every stage, so the answer is true and the transfer goes
      // on.
      return abortAt_ != stage;
    });
  }

  std::string program(const std::string& bytes) { return temp_.write("program.dvx", bytes); }

  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder temp_;
  // Declared before link_, which is built from its opener and so has to be destroyed first.
  tavlo::testing::ScriptedSerialLine line_;
  CMotorLink link_;
  std::vector<std::pair<int32_t, int32_t>> notifications_;
  std::optional<DownloadProgress> abortAt_;
};

TEST_F(ProgramTransferTest, DownloadsAfterTheRcksReportWithProgressNotifications) {
  line_.answer(frame(2, "RCKS"), "00A1B2 00C3D4 P\r");
  const std::string bytes = "0123456789ABCDEF";
  link_.download(2, program(bytes));
  EXPECT_EQ(line_.written(),
            addressed(2, "RCKS") + beginLoadBytes(2) + bytes + "\xFF\xFF\x20" + kEndLoad);
  // Stage 1 carries the file size and stage 2 the bytes sent so far. The 16 bytes go out in blocks
  // of 8; the last block brings no further stage 2, because stage 3 reports the end.
  EXPECT_EQ(notifications_, (std::vector<std::pair<int32_t, int32_t>>{{1, 16}, {2, 8}, {3, 0}}));
  // The RCKS report is awaited for 8000 ms; the read time-out is back afterwards.
  bool sawRcksWait = false;
  for (const auto& t : line_.timeouts())
    sawRcksWait |= t.readConstant == 8000;
  EXPECT_TRUE(sawRcksWait);
  EXPECT_EQ(link_.readTimeout(), 400);

  // Five bytes: no notification 2.
  notifications_.clear();
  link_.download(2, program("12345"));
  EXPECT_EQ(notifications_, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {3, 0}}));
}

TEST_F(ProgramTransferTest, AMotorWithoutReportIsProbedAndTheChainWokenAfterwards) {
  // "OK" is no RCKS report, so the link loads the probe program and runs it. Its PRINT sends "a=a"
  // and a CR, and that answer proves the program memory.
  line_.answer(frame(2, "RCKS"), "OK\r");
  line_.answer(frame(2, "RUN"), "a=a\r");
  EXPECT_TRUE(link_.testEeprom(2));
  EXPECT_EQ(line_.written(), addressed(2, "RCKS") + beginLoadBytes(2) + std::string(kProbeProgram) +
                                 addressed(2, "RUN") + kEndLoad);

  // No answer to RUN within the read time-out: no program memory.
  line_.clearRecord();
  line_.answer(frame(3, "RCKS"), "OK\r");
  try {
    link_.download(3, program("12345"));
    FAIL() << "no memory";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::NoEeprom);
    EXPECT_EQ(e.message(), "The motor has no EEPROM!");
    EXPECT_EQ(e.motor(), 0);
  }
  // The first of the two WAKEs ends the probe, as in the successful test above; the second opens
  // the clean-up of the failed download.
  const std::string expected = addressed(3, "RCKS") + beginLoadBytes(3) +
                               std::string(kProbeProgram) + addressed(3, "RUN") + kEndLoad +
                               kEndLoad + emptyProgramBytes(3);
  EXPECT_EQ(line_.written(), expected) << "the clean-up leaves the empty program";
}

TEST_F(ProgramTransferTest, ANotificationAnsweredFalseAbortsAndLeavesTheEmptyProgram) {
  line_.answer(frame(1, "RCKS"), "00A1B2 00C3D4 P\r");
  const std::string bytes = "0123456789ABCDEFGHIJ";
  const std::string head = addressed(1, "RCKS") + beginLoadBytes(1);

  abortAt_ = DownloadProgress::Started;
  link_.download(1, program(bytes));
  // LOAD has already been sent when stage 1 is refused, so the three end bytes must still close
  // it, though no program byte went out. The call returns without an exception.
  EXPECT_EQ(line_.written(), head + "\xFF\xFF\x20" + emptyProgramBytes(1));
  EXPECT_EQ(notifications_, (std::vector<std::pair<int32_t, int32_t>>{{1, 20}}));

  line_.clearRecord();
  notifications_.clear();
  abortAt_ = DownloadProgress::Sent;
  link_.download(1, program(bytes));
  // Once 8 bytes are out, the abort sends the whole filler, fifteen digits and the end bytes,
  // before the empty program is loaded.
  EXPECT_EQ(line_.written(), head + "01234567" + std::string(kAbortFiller) + emptyProgramBytes(1));
  EXPECT_EQ(notifications_, (std::vector<std::pair<int32_t, int32_t>>{{1, 20}, {2, 8}}));
}

TEST_F(ProgramTransferTest, AFailureWhileLoadingLeavesTheEmptyProgramAndReportsTheFirstCode) {
  line_.answer(frame(1, "RCKS"), "00A1B2 00C3D4 P\r");
  line_.setEcho([](std::string_view b) {
    std::string echo(b);
    // Spoils the echo of the second block alone, so the first block passes and the clean-up
    // afterwards is echoed correctly.
    if (echo == "89ABCDEF") echo[0] = 'x';
    return echo;
  });
  EXPECT_EQ(codeOf([&] { link_.download(1, program("0123456789ABCDEFGH")); }),
            EngineCode::InvalidEcho);
  const std::string written = line_.written();
  const std::string tail = "89ABCDEF" + kEndLoad + emptyProgramBytes(1);
  // Guards the subtraction below: with a shorter record the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(written.size(), tail.size());
  EXPECT_EQ(written.substr(written.size() - tail.size()), tail);

  // An RCKS exchange that times out: code 5, the read time-out restored, the clean-up done.
  line_.clearRecord();
  line_.setEcho([](std::string_view b) { return std::string(b); });
  // Motor 4 has no scripted answer, so RCKS times out before any LOAD; the empty program is loaded
  // all the same.
  EXPECT_EQ(codeOf([&] { link_.download(4, program("12345")); }), EngineCode::NoResponse);
  EXPECT_EQ(link_.readTimeout(), 400);
  EXPECT_EQ(line_.written(), addressed(4, "RCKS") + kEndLoad + emptyProgramBytes(4));
}

TEST_F(ProgramTransferTest, FilesThatCannotBeOpenedSendNothing) {
  // The file is opened before the motor is asked anything, so a wrong path leaves the motor's
  // program untouched.
  EXPECT_EQ(codeOf([&] { link_.download(1, temp_.file("missing.dvx")); }),
            EngineCode::CannotOpenFile);
  EXPECT_EQ(codeOf([&] { link_.upload(1, temp_.file("no/such/folder/up.txt"), false); }),
            EngineCode::CannotWriteFile);
  EXPECT_EQ(line_.written(), "");
}

TEST_F(ProgramTransferTest, DevicesPipesAndHugeFilesAreNotReadAndSendNothing) {
  using tavlo::testing::HostileFile;
  int n = 0;
  for (const HostileFile kind : tavlo::testing::kHostileFiles) {
    const std::string path = temp_.file("hostile" + std::to_string(++n) + ".dvx");
    ASSERT_TRUE(tavlo::testing::makeHostileFile(path, kind));
    // Measures growth from its construction, so it has to stand before the download.
    const tavlo::testing::PeakResidentGrowth memory;
    try {
      link_.download(1, path);
      // Does not leave the loop, so the remaining kinds are still tried.
      ADD_FAILURE() << "no error for " << tavlo::testing::hostileFileName(kind);
    } catch (const CDRIException& e) {
      // The sparse file passes as a regular file and fails by its size, hence another code than
      // the folder, device or pipe.
      if (kind == HostileFile::Sparse) {
        EXPECT_EQ(e.code(), EngineCode::OutOfMemory);
        EXPECT_EQ(e.message(), "The file " + path +
                                   " is larger than 16 MiB, the most that is read of such a file");
      } else {
        EXPECT_EQ(e.code(), EngineCode::CannotOpenFile);
        EXPECT_EQ(e.message(),
                  "The file " + path + " is no regular file (it is a folder, a device or a pipe)");
      }
    }
    EXPECT_LT(memory.mebibytes(), 16u) << tavlo::testing::hostileFileName(kind);
  }
  EXPECT_EQ(line_.written(), "");
}

TEST_F(ProgramTransferTest, UploadWritesTheProgramWithCrLfUntilTheByteFF) {
  const std::string file = temp_.file("up.txt");
  line_.answer(frame(2, "RCKS"), "00A1B2 00C3D4 P\r");
  line_.answer(frame(2, "UPLOAD"), "END\nX\xFF");
  link_.upload(2, file, false);
  // The LF became CR LF, and the closing FF is not stored.
  EXPECT_EQ(readFile(file), "END\r\nX");
  EXPECT_EQ(line_.written(), addressed(2, "RCKS") + addressed(2, "UPLOAD"));

  // A failed upload leaves the file of an earlier upload byte for byte, and creates none.
  // A motor that stops before FF: code 5.
  line_.answer(frame(3, "RCKS"), "00A1B2 00C3D4 P\r");
  line_.answer(frame(3, "UPLOAD"), "A=1\nB");
  // "A=1" and "B" did arrive, yet none of it may reach the file without the closing FF.
  EXPECT_EQ(codeOf([&] { link_.upload(3, file, false); }), EngineCode::NoResponse);
  EXPECT_EQ(readFile(file), "END\r\nX");

  // A failed checksum is refused unless accepted.
  line_.answer(frame(4, "RCKS"), "00A1B2 00C3D4 F\r");
  line_.answer(frame(4, "UPLOAD"), "G\xFF");
  EXPECT_EQ(codeOf([&] { link_.upload(4, file, false); }), EngineCode::NoEeprom);
  EXPECT_EQ(readFile(file), "END\r\nX");
  EXPECT_EQ(codeOf([&] { link_.upload(4, temp_.file("new.txt"), false); }), EngineCode::NoEeprom);
  EXPECT_FALSE(std::filesystem::exists(temp_.file("new.txt")));
  // The third argument accepts the verdict F, and the same answers that were refused above now
  // replace the file.
  link_.upload(4, file, true);
  EXPECT_EQ(readFile(file), "G");

  // A motor that never sends FF stops at the largest program a motor holds.
  line_.answer(frame(5, "RCKS"), "00A1B2 00C3D4 P\r");
  // Ten bytes over the limit and no FF among them, so only the size limit can end the reading.
  line_.answer(frame(5, "UPLOAD"), std::string(CMotorLink::kMaxProgramSize + 10, 'x'));
  EXPECT_EQ(codeOf([&] { link_.upload(5, file, false); }), EngineCode::NoResponse);
  EXPECT_EQ(readFile(file), "G");
}

}  // namespace
}  // namespace dri
