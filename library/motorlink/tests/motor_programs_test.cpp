// Programs, tables and gains between files and motors over the real engine and the chain
// emulator, and the script-facing status snapshot.
#include <gtest/gtest.h>

#include "library/foundation/error_codes.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_status.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::errorNumber;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// Moves tables, programs and gains through a Drivon and a Vandry motor and compares what arrives
// at the far end: the text of a file, or the command lines the emulated motor received. A test
// prepares emulator variables or a file, calls the motor, then reads the result. Lines gathered so
// far are cleared before a call that must be refused, so that an empty list proves nothing was
// sent. The last test binds one status object to two motors in turn and tells values kept in its
// status word from values asked anew.
tavlo::VariantArray gains(int32_t lower, int32_t upper) {
  // The bounds are a lower index and a count, so gains(0, 7) holds eight elements ending at 7 and
  // gains(1, 8) eight ending at 8. A value is 100 times its index, which lets a sent line show its
  // element: KP=100 came from element 1.
  tavlo::VariantArray array(tavlo::VarType::Long, {{lower, upper - lower + 1}});
  for (int32_t i = lower; i <= upper; ++i) {
    const int32_t at[] = {i};
    array.at(at) = Variant(int32_t{100 * i});
  }
  return array;
}

// Motor 1 Drivon, motor 2 Vandry.
class MotorProgramsTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) { return fx_.lib().file(name); }

  MotorChainFixture fx_{{.types = {1, 2}}};
};

// Entry 2 has VEL and ACC but no al, and that ends the table: its four values are still asked, yet
// none is written. MODE[1] was not set either, but a zero there does not end the table and is
// written as MODE[1]=0.
TEST_F(MotorProgramsTest, ATambleTableUploadsEntryByEntryUntilAZero) {
  fx_.update(2, [](EmulatedMotor& m) {
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"al[0]", "4000"},
                                                                    {"VEL[0]", "100"},
                                                                    {"ACC[0]", "50"},
                                                                    {"MODE[0]", "1"},
                                                                    {"al[1]", "-200"},
                                                                    {"VEL[1]", "7"},
                                                                    {"ACC[1]", "8"},
                                                                    {"VEL[2]", "9"},
                                                                    {"ACC[2]", "9"}})
      m.variables[name] = value;
  });
  const std::string path = file("table.dvx");
  fx_.motor(2)->forceUpload(path);
  EXPECT_EQ(fx_.lines(2),
            (Lines{"Ral[0]", "RVEL[0]", "RACC[0]", "RMODE[0]", "Ral[1]", "RVEL[1]", "RACC[1]",
                   "RMODE[1]", "Ral[2]", "RVEL[2]", "RACC[2]", "RMODE[2]"}));
  // The file puts MODE first although the motor is asked for al first, and an empty line closes
  // the table.
  EXPECT_EQ(TempLibrary::readAll(path),
            "MODE[0]=1\r\nal[0]=4000\r\nVEL[0]=100\r\nACC[0]=50\r\n"
            "MODE[1]=0\r\nal[1]=-200\r\nVEL[1]=7\r\nACC[1]=8\r\n\r\n");

  // A destination that cannot be written fails the upload with the file error.
  EXPECT_EQ(errorNumber([&] { fx_.motor(2)->forceUpload(file("missing/folder/t.dvx")); }), 53);
}

// Blanks around a line are cut and empty lines skipped, but blanks inside a line go out as they
// stand, as in "MODE[0] = 1".
TEST_F(MotorProgramsTest, ATambleTableDownloadsItsTrimmedLinesAfterCheckingThemAll) {
  tavlo::testing::TempFolder folder;
  const std::string good =
      folder.write("good.dvx", "\r\n  al[0]=500  \r\n\r\nVEL[0]=100\r\nMODE[0] = 1\r\n\r\n");
  fx_.motor(2)->download(good);
  EXPECT_EQ(fx_.lines(2), (Lines{"al[0]=500", "VEL[0]=100", "MODE[0] = 1"}));
  EXPECT_EQ(fx_.chain().motor(2).variables["al[0]"], "500");

  fx_.clearLines();
  // The first line is valid and the second is not. A download that sent lines while checking them
  // would already have changed al[0].
  const std::string stale = folder.write("stale.dvx", "al[0]=500\r\nFGMQW\r\nVEL[0]=1\r\n");
  try {
    fx_.motor(2)->download(stale);
    ADD_FAILURE() << "accepted";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::INVALID_ARGUMENTS);
    EXPECT_EQ(e.description(), "Line 2 of " + stale +
                                   " is no table line (al, VEL, ACC or MODE [index]=value); "
                                   "nothing was sent.");
  }
  EXPECT_EQ(errorNumber([&] { fx_.motor(2)->download(folder.file("none.dvx")); }), 53);
  EXPECT_EQ(fx_.lines(2), Lines{}) << "nothing sent";
  // Checks the raw bytes of the whole chain, so a line sent to another address would show up here
  // too.
  EXPECT_EQ(fx_.chain().receivedBytes(), "");
}

// The file has bare LF line ends. The motor holds the program with them unchanged, and the upload
// turns each into CR LF.
TEST_F(MotorProgramsTest, ADrivonProgramComesBackAsItWentWithCrLf) {
  tavlo::testing::TempFolder folder;
  const std::string program = "$4000 a test\nPRINT(\"x\",#13)\nEND\n";
  const std::string source = folder.write("prog_1.dvx", program);
  fx_.motor(1)->download(source);
  EXPECT_EQ(fx_.chain().motor(1).program, program);
  const std::string back = folder.file("back.dvx");
  fx_.motor(1)->forceUpload(back);
  EXPECT_EQ(TempLibrary::readAll(back), "$4000 a test\r\nPRINT(\"x\",#13)\r\nEND\r\n");
}

// The set is the elements 1 to 8. With bounds 0 to 7 element 8 is missing, and the call fails
// before KP is sent; with 0 to 8 they are all there and the extra element 0 does no harm.
TEST_F(MotorProgramsTest, GainsGoOnlyAsAWholeSet) {
  fx_.motor(1)->updateTuningValues(gains(1, 8));
  EXPECT_EQ(fx_.lines(1), (Lines{"KP=100", "KI=200", "KD=300", "KL=400", "KS=500", "KV=600",
                                 "KA=700", "KG=800", "F"}));
  fx_.clearLines();
  EXPECT_EQ(errorNumber([&] { fx_.motor(1)->updateTuningValues(gains(0, 7)); }), 9);
  EXPECT_EQ(fx_.lines(1), Lines{}) << "nothing sent";
  // By member name, with the array as the caller declared it.
  std::vector<Variant> args = {Variant(std::make_shared<tavlo::VariantArray>(gains(0, 8)))};
  tavlo::invokeMember(*fx_.motor(1), "updateTuningValues", tavlo::MemberKind::Method, args);
  // F goes out after the eight gains, so finding it last shows that the set was sent to its end.
  EXPECT_EQ(fx_.lines(1).back(), "F");
}

TEST_F(MotorProgramsTest, TheStatusSnapshotBindsMotorAndWordTogether) {
  MotorStatus status;
  EXPECT_EQ(errorNumber([&] { status.Bt(); }), 91) << "never bound";
  EXPECT_EQ(errorNumber([&] { status.MaxCurrent(); }), 91);

  // 513 is 512 + 1, the bits of Bp and Bt, so the other nine names below must read False.
  fx_.update(1, [](EmulatedMotor& m) { m.statusBits = 513; });
  status.setMotor(1);
  const char* names[] = {"Bt", "Be", "Bh", "Bo", "Bp", "Bm", "Bd", "Bu", "Bs", "Ba", "Bk"};
  for (const char* name : names)
    EXPECT_EQ(tavlo::getMember(status, name).toBool(),
              name == std::string("Bt") || name == std::string("Bp"))
        << name;
  // Eleven members were read at the cost of one query: the word is fetched when the motor is
  // bound.
  EXPECT_EQ(fx_.lines(1), Lines{"RW"});

  // Asked live, not from the snapshot.
  fx_.update(1, [](EmulatedMotor& m) { m.variables["z"] = "-1"; });
  EXPECT_TRUE(tavlo::getMember(status, "Calibration").toBool());

  // A held reference sees the rebinding.
  std::shared_ptr<MotorStatus> held = std::shared_ptr<MotorStatus>(&status, [](MotorStatus*) {});
  // Bit 7 is Bo. Motor 1's word had Bt set and Bo clear, so both checks below fail if the old word
  // is kept.
  fx_.update(2, [](EmulatedMotor& m) { m.statusBits = 1 << 7; });
  status.setMotor(2);
  EXPECT_TRUE(held->Bo());
  EXPECT_FALSE(held->Bt());

  // The limits are checked before anything is sent.
  fx_.clearLines();
  EXPECT_EQ(errorNumber([&] { tavlo::assignMember(status, "MaxCurrent", Variant(1024)); }), 11);
  EXPECT_EQ(errorNumber([&] { tavlo::assignMember(status, "MaxPositionError", Variant(0)); }), 11);
  EXPECT_EQ(fx_.lines(2), Lines{});
  // 0 is a valid current but not a valid position error, which is why the accepted and the refused
  // values differ between the two members.
  tavlo::assignMember(status, "MaxCurrent", Variant(0));
  tavlo::assignMember(status, "MaxPositionError", Variant(32000));
  EXPECT_EQ(fx_.lines(2), (Lines{"AMPS=0", "E=32000"}));
  fx_.update(2, [](EmulatedMotor& m) { m.variables["AMPS"] = "512"; });
  EXPECT_EQ(tavlo::getMember(status, "MaxCurrent").toLong(), 512);

  // A failed read keeps the earlier binding whole: motor 2 and its word.
  fx_.chain().setCommandHandler(
      [](EmulatedMotor& m, const std::string& c) -> std::optional<std::string> {
        // "word" cannot be turned into a number, so the binding fails with error 13 after the
        // query was answered.
        if (m.address == 1 && c == "RW") return "word";
        return std::nullopt;
      });
  EXPECT_EQ(errorNumber([&] { status.setMotor(1); }), 13);
  fx_.chain().setCommandHandler(nullptr);
  EXPECT_TRUE(status.Bo());
  fx_.clearLines();
  status.Calibration();
  EXPECT_EQ(fx_.lines(2), Lines{"Rz"}) << "still motor 2";
}

}  // namespace
}  // namespace korrin
