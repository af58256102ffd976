// SingleMotorProgram over the real engine (its compiler and program transfer) and the chain
// emulator: file naming, the Drivon and Tamble builds, the compiler's message table, transfers,
// start and stop.
#include "library/motorlink/single_motor_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/error.h"
#include "library/foundation/user.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::errorNumber;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// Exercises building, downloading, uploading, running and stopping motor programs against an
// emulated chain of three motors. The number in a source file's name picks the motor, and the
// motor's type picks the way of building: compilation for motor 1, table normalising for motor 2,
// and a failure for motor 3. Results are read in four places: the returned record or flag, the
// files in the temporary folder, the log text and the lines the motors received. Log text and
// lines accumulate during a test, so a test clears the lines or searches for text that is unique
// to a case.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Motor 1 Drivon, motor 2 Vandry (a Tamble actuator), motor 3 a record without a slide (type 0).
class SingleMotorProgramTest : public ::testing::Test {
 protected:
  SingleMotorProgram& programs() {
    return *std::dynamic_pointer_cast<SingleMotorProgram>(
        fx_.lib().library().server()->singleMotorProgram());
  }
  std::string log() { return fx_.lib().logText(); }
  // The sent lines of every motor, joined.
  Lines allLines() {
    // Each line carries its motor number, as in "2:al[0]=1"; an empty result shows that none of
    // the three motors was sent anything.
    Lines all;
    for (int m = 1; m <= 3; ++m)
      for (const std::string& line : fx_.lines(m))
        all.push_back(std::to_string(m) + ":" + line);
    return all;
  }

  MotorChainFixture fx_{{.types = {1, 2, 0}}};
  tavlo::testing::TempFolder folder_;
};

TEST_F(SingleMotorProgramTest, TheFileNameGivesTheMotorIndex) {
  // With three motors the valid numbers are 0 to 3, so prog_4 gives -1 just like a name without a
  // number or with a letter in its place.
  const struct {
    std::string path;
    int32_t index;
  } cases[] = {
      {folder_.file("prog_2.smp"), 2},
      {folder_.file("prog_0.smp"), 0},
      {folder_.file("Fräsköpfe/Größe_3.smp"), 3},
      // Characters are counted, not bytes.
      {folder_.file("prog_1.smä"), 1},
      {"C:\\x\\prog_1.smp", 1},
      {folder_.file("prog_4.smp"), -1},
      {folder_.file("prog.smp"), -1},
      {folder_.file("prog_x.smp"), -1},
      {"p.smp", -1},
      {"_1.smp", 1},
  };
  for (const auto& c : cases) {
    // The path is part of the message and differs in each case, so the count in the growing log
    // belongs to this case alone.
    const std::string line =
        "File name format (fileName_motorIndex.smp) for " + c.path + " is not correct.";
    EXPECT_EQ(programs().getMotorIndexFromFilePath(c.path), c.index) << c.path;
    EXPECT_EQ(occurrences(log(), line), c.index < 0 ? 1u : 0u) << c.path;
  }
  // Without motors only 0 names one.
  fx_.releaseConnection();
  EXPECT_EQ(programs().getMotorIndexFromFilePath(folder_.file("prog_0.smp")), 0);
  EXPECT_EQ(programs().getMotorIndexFromFilePath(folder_.file("prog_1.smp")), -1);
}

TEST_F(SingleMotorProgramTest, NamesModesAndCompilerMessages) {
  // The last four characters are replaced by ".dvx", whatever they are. A name of exactly four
  // characters leaves the extension alone, and the three of "abc" are too few and raise error 5.
  EXPECT_EQ(programs().getDownloadProgramName("C:\\x\\prog_1.smp"), "C:\\x\\prog_1.dvx");
  EXPECT_EQ(programs().getDownloadProgramName("Größe_1.smp"), "Größe_1.dvx");
  EXPECT_EQ(programs().getDownloadProgramName(".smä"), ".dvx");
  EXPECT_EQ(errorNumber([&] { programs().getDownloadProgramName("abc"); }), 5);
  EXPECT_EQ(programs().getModeName(0), "Absolute");
  EXPECT_EQ(programs().getModeName(1), "Relative");
  EXPECT_EQ(programs().getModeName(2), "Unknown");

  // Every code with its text, as the editors show them.
  const std::pair<int16_t, std::string> expected[] = {
      {1, "New Line in constant string."},
      {2, "'(' expected."},
      {3, "')' expected."},
      {4, "Number expected."},
      {5, " \" expected."},
      {6, "',' expected."},
      {7, "End of program."},
      {8, "String Expected."},
      {9, "# Expected."},
      {10, "Communication Type Expected.  (RS2,RS4,IIC)."},
      {11, "Parity Expected (I,N,O,E)."},
      {12, "Communication Type Expected (C,D,M)."},
      {13, "User Parameter Expected."},
      {14, "Invalid number of parameters."},
      {15, "Invalid Expression Term."},
      {16, "'[' expected."},
      {17, "']' expected."},
      {18, "Invalid Index."},
      {19, "Invalid Expression."},
      {20, "Syntax error."},
      {21, "Too many Errors."},
      {22, "Too many Warnings."},
      {23, "Lvalue required."},
      {24, "‘END’ expected."},
      {25, "Destination label not found."},
      {26, "Illegal ‘IF’ without matching ‘ENDIF’."},
      {27, "Illegal 'ELSEIF' without matching 'IF'."},
      {28, "Illegal 'ELSE' without matching 'IF'."},
      {29, "More than one 'ELSE'."},
      {30, "Illegal 'ELSEIF' after 'ELSE'."},
      {31, "Illegal 'ENDIF' without matching 'IF'."},
      {32, "Illegal 'WHILE' without matching 'LOOP'."},
      {33, "Illegal ‘LOOP’ without matching ‘WHILE’."},
      {34, "Illegal ‘SWITCH’ without matching ‘ENDS’."},
      {35, "‘CASE’ Expected."},
      {36, "Illegal ‘CASE’ without matching ‘SWITCH’"},
      {37, "Illegal ‘DEFAULT’ without matching ‘SWITCH’."},
      {38, "Illegal ‘CASE’ after ‘DEFAULT’"},
      {39, "More than one 'DEFAULT'."},
      {40, "Illegal ‘ENDS’ without matching ‘SWITCH’."},
      {41, "Illegal 'BREAK' without 'WHILE' or 'SWITCH'."},
      {70, "Too many nested keywords.  Cannot continue!"},
      {103, "Constant out of range.  (0 or 1)."},
      {104, "Constant out of range.  (0 .. 2)."},
      {105, "Constant out of range.  (1 .. 4)."},
      {106, "Constant out of range.  (0 .. 15)."},
      {107, "Constant out of range.  (0 .. 50)."},
      {108, "Constant out of range.  (0 .. 63)."},
      {109, "Constant out of range.  (0 .. 101)."},
      {110, "Constant out of range.  (2 .. 100)."},
      {111, "Constant out of range.  (0 .. 120)."},
      {112, "Constant out of range.  (0 .. 127)."},
      {113, "Constant out of range.  (0 .. 203)."},
      {114, "Constant out of range.  (-128 .. 127)."},
      {115, "Constant out of range.  (0 .. 255)."},
      {116, "Constant out of range.  (0 .. 999)."},
      {117, "Constant out of range.  (0 .. 1023) ."},
      {118, "Constant out of range.  (0 .. 32767)."},
      {119, "Constant out of range.  (-32768 .. 32767)."},
      {120, "Constant out of range.  (0 .. 65535)."},
      {121, "Constant out of range.  (0 .. 2147483647)."},
      {123, "A bit rate value expected."},
      {124, "Constant out of range.  (Only 8)."},
      {129, "Possible loss of data.  (Range mismatch.)"},
  };
  // Guards the table itself: 41 consecutive codes, then 70, the 19 codes 103 to 121, then 123, 124
  // and 129 make 64. The texts are compared byte for byte, including their uneven spacing and the
  // mix of straight and curly quotes.
  ASSERT_EQ(std::size(expected), 64u);
  for (const auto& [code, text] : expected)
    EXPECT_EQ(programs().getErrorMessage(code), text) << code;
  EXPECT_EQ(programs().getErrorMessage(21), "Too many Errors.");
  // The curly quotes are spelled as UTF-8 bytes, independent of how the source file is encoded.
  // The literal is split after \x98 because the E of END is a hex digit and would otherwise be
  // read as part of the escape.
  EXPECT_EQ(programs().getErrorMessage(24),
            "\xE2\x80\x98"
            "END\xE2\x80\x99 expected.");
  EXPECT_EQ(programs().getErrorMessage(5), " \" expected.");
  // These values lie below the first code, just after 41, in the gap between 121 and 123, and
  // above the last code.
  for (int16_t unknown : {0, 42, 122, 130})
    EXPECT_EQ(errorNumber([&] { programs().getErrorMessage(unknown); }), 5) << unknown;
}

TEST_F(SingleMotorProgramTest, ATambleTableBuildsIntoNormalisedLines) {
  const struct {
    const char* name;
    std::string text;
    // The download file written, or the line of the "Invalid format" record.
    std::string output;
    // -1 marks a build that must succeed and is compared with output; any other value is the line
    // the record must name.
    int32_t invalidLine = -1;
  } cases[] = {
      {"comments", "' header\r\n\r\nal[1]=4000 ' first point\r\nVEL[1] = 100\r\n",
       "al[1]=4000\r\nVEL[1]=100\r\n\r\n"},
      {"blanks before the name stay", "  MODE[0]=1\nACC[0]=  +7 \n",
       "  MODE[0]=1\r\nACC[0]=7\r\n\r\n"},
      {"empty", "", "\r\n"},
      {"only comments", "   ' a\r\n'b\r\n", "\r\n"},
      {"two assignments", "al[1]=4000=5\r\n", "", 0},
      {"index beyond 16 bits", "VEL[0]=1\r\nal[40000]=1\r\n", "", 1},
      {"value beyond 32 bits", "al[1]=2147483648\r\n", "", 0},
      {"names are case-sensitive", "vel[1]=5\r\n", "", 0},
      {"no table line on the third line", "al[0]=1\r\n' two\r\nX=5\r\nal[1]=2\r\n", "", 2},
  };
  for (const auto& c : cases) {
    // The 2 in the name sends the text to the Tamble build. Each kept line ends in CR LF and one
    // more CR LF closes the file, which is why an empty source still gives a single CR LF.
    const std::string source = folder_.write("t_2.smp", c.text);
    // The earlier content shows both outcomes: a successful build has to replace it, a failed one
    // has to leave it untouched.
    const std::string dvx = folder_.write("t_2.dvx", "earlier");
    const std::shared_ptr<Error> record = programs().build(source);
    if (c.invalidLine < 0) {
      EXPECT_EQ(record, nullptr) << c.name;
      EXPECT_EQ(TempLibrary::readAll(dvx), c.output) << c.name;
      continue;
    }
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(record->line(), c.invalidLine) << c.name;
    EXPECT_EQ(record->message(), "Invalid format") << c.name;
    EXPECT_EQ(record->column(), 0) << c.name;
    // A format error has code 0 and a line, whereas a build that fails for another reason has a
    // nonzero code and line -1.
    EXPECT_EQ(record->code(), 0) << c.name;
    EXPECT_EQ(TempLibrary::readAll(dvx), "earlier") << c.name << ": the earlier file stays";
  }
  EXPECT_EQ(allLines(), Lines{}) << "a build sends nothing";
}

TEST_F(SingleMotorProgramTest, EveryFailedBuildGivesARecord) {
  // A download file that cannot be written (a folder stands there).
  const std::string table = folder_.write("w_2.smp", "al[0]=1\r\n");
  std::filesystem::create_directory(folder_.file("w_2.dvx"));
  // A source that cannot be read, for each family.
  const std::string missingTable = folder_.file("m_2.smp");
  const std::string missingProgram = folder_.file("m_1.smp");
  // The file is readable, but 0 names no single motor whose type could choose a build.
  const std::string allMotors = folder_.write("z_0.smp", "END\r\n");
  const std::string untyped = folder_.write("u_3.smp", "END\r\n");
  // Without a number in the name the index is -1, and the build still returns a record and logs
  // that index.
  const std::string unnamed = folder_.write("u.smp", "END\r\n");
  const struct {
    std::string source;
    std::string logLine;
  } cases[] = {
      {table, "Error writing to file " + folder_.file("w_2.dvx") + "-->"},
      {missingTable, "Error reading " + missingTable + "-->"},
      {missingProgram, "Can't build the program " + missingProgram + " for motor 1-->"},
      {allMotors, "Can't build the program " + allMotors + " for motor 0-->"},
      {untyped, "Can't build the program " + untyped + " for motor 3-->Motor 3 is neither"},
      {unnamed, "Can't build the program " + unnamed + " for motor -1-->"},
  };
  for (const auto& c : cases) {
    const std::shared_ptr<Error> record = programs().build(c.source);
    ASSERT_NE(record, nullptr) << c.source;
    EXPECT_NE(record->code(), 0) << c.source;
    EXPECT_FALSE(record->message().empty()) << c.source;
    EXPECT_EQ(record->line(), -1) << c.source;
    EXPECT_EQ(record->column(), 0) << c.source;
    // The expected text ends at the arrow or shortly after it, so the wording of the underlying
    // error is left open.
    EXPECT_EQ(occurrences(log(), c.logLine), 1u) << c.source << "\n" << log();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.file("u_3.dvx")));
}

TEST_F(SingleMotorProgramTest, ADrivonProgramIsCompiledByTheEngine) {
  // Warnings alone: built, the compiled file beside the source.
  const std::string warned = folder_.write("warned_1.smp", "AOUTA,70\r\nAOUTA,70\r\nEND\r\n");
  // A null record means built; warnings alone do not produce one.
  EXPECT_EQ(programs().build(warned), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder_.file("warned_1.dvx")));

  // A warning, then errors: the first error.
  const std::string failing = folder_.write("failing_1.smp", "AOUTA,70\r\n  xyz\r\na=1\r\n");
  const std::shared_ptr<Error> record = programs().build(failing);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->code(), 20);
  EXPECT_EQ(record->line(), 1);
  EXPECT_EQ(record->column(), 2);
  EXPECT_EQ(record->message(), "Syntax error.");
  EXPECT_FALSE(std::filesystem::exists(folder_.file("failing_1.dvx")));
  EXPECT_EQ(allLines(), Lines{});
}

TEST_F(SingleMotorProgramTest, ProgramsTravelBetweenFilesAndMotors) {
  // Drivon: built, downloaded and uploaded back, equal apart from LF becoming CR LF.
  const std::string program = folder_.write("move_1.smp", "a=5\r\nMP\r\nEND\r\n");
  ASSERT_EQ(programs().build(program), nullptr);
  // The source path is passed, yet the compiled file beside it is what reaches the motor, so the
  // program has to be built first. An upload, in contrast, writes to exactly the path it is given.
  EXPECT_TRUE(programs().download(1, program));
  const std::string compiled = TempLibrary::readAll(folder_.file("move_1.dvx"));
  EXPECT_EQ(fx_.chain().motor(1).program, compiled);
  EXPECT_TRUE(programs().upload(1, folder_.file("back_1.dvx")));
  std::string expected;
  // Builds the expected upload from the compiled bytes, putting a CR before every LF and leaving
  // all other bytes as they are.
  for (char c : compiled)
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(TempLibrary::readAll(folder_.file("back_1.dvx")), expected);

  // Tamble: a complete table built, downloaded into the actuator and read back in the form of
  // a table file.
  std::string table;
  // Each index gets four assignments. For i = 99 they are MODE 1, al 9901, VEL 100 and ACC 101.
  // Only the al lines have blanks around the equals sign and a trailing comment, so the build has
  // something to normalise.
  for (int i = 0; i < 100; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    table += "MODE" + at + "=" + std::to_string(i % 2) + "\r\nal" + at + " = " +
             std::to_string(100 * i + 1) + " ' entry\r\nVEL" + at + "=" + std::to_string(i + 1) +
             "\r\nACC" + at + "=" + std::to_string(i + 2) + "\r\n";
  }
  const std::string tableSource = folder_.write("table_2.smp", "' the whole table\r\n" + table);
  ASSERT_EQ(programs().build(tableSource), nullptr);
  fx_.clearLines();
  EXPECT_TRUE(programs().download(2, tableSource));
  // 100 indexes with four variables each give 400 lines, counted from the clearing just before the
  // download.
  EXPECT_EQ(fx_.lines(2).size(), 400u);
  EXPECT_EQ(fx_.chain().motor(2).variables.at("al[99]"), "9901");
  EXPECT_TRUE(programs().upload(2, folder_.file("back_2.dvx")));
  std::string normalised = table;
  // Searching from the start again after each replacement ends, because "=" without blanks no
  // longer matches.
  for (size_t at = normalised.find(" = "); at != std::string::npos; at = normalised.find(" = "))
    normalised.replace(at, 3, "=");
  for (size_t at = normalised.find(" ' entry"); at != std::string::npos;
       at = normalised.find(" ' entry"))
    normalised.erase(at, 8);
  // The header comment is absent because the text comes back from the actuator's variables, and
  // the closing empty line matches that of a built table file.
  EXPECT_EQ(TempLibrary::readAll(folder_.file("back_2.dvx")), normalised + "\r\n");
}

TEST_F(SingleMotorProgramTest, RunAndStopReachTheMotorsProgram) {
  EXPECT_TRUE(programs().run(1));
  EXPECT_EQ(fx_.lines(1), (Lines{"TALK", "RUN"}));
  fx_.clearLines();
  EXPECT_TRUE(programs().StopProgram(1));
  // Starting sends TALK before RUN, stopping sends END before TALK; the comparison fixes both
  // orders.
  EXPECT_EQ(fx_.lines(1), (Lines{"END", "TALK"}));
  fx_.clearLines();
  EXPECT_TRUE(programs().run(2));
  EXPECT_TRUE(programs().StopProgram(2));
  // The lines are not cleared between the two calls, so one list shows the start followed by the
  // stop.
  EXPECT_EQ(fx_.lines(2), (Lines{"BCD_ON", "BCD_OFF"}));
}

TEST_F(SingleMotorProgramTest, FailedTransfersAreFalseWithTheirLineAndSendNothing) {
  // Only the source is written and never built, so the download finds no compiled file to send.
  // The table for motor 2 is set up in the same way.
  const std::string noDvx = folder_.write("never_1.smp", "END\r\n");
  const std::string unreadableTable = folder_.write("gone_2.smp", "al[0]=1\r\n");
  // The folders in this path do not exist, so the upload from motor 2 fails when it writes, after
  // the motor has been asked.
  const std::string destination = folder_.file("no/folder/up.dvx");
  const struct {
    std::function<bool()> call;
    std::string logLine;
  } cases[] = {
      {[&] { return programs().download(1, noDvx); },
       "Can't download the program " + noDvx + " to motor 1-->"},
      {[&] { return programs().download(2, unreadableTable); },
       "Can't download the program " + unreadableTable + " to motor 2-->"},
      {[&] { return programs().upload(2, destination); },
       "Can't upload the program " + destination + " to motor 2-->"},
      {[&] { return programs().download(7, noDvx); },
       "Can't download the program " + noDvx + " to motor 7-->"},
      {[&] { return programs().upload(0, destination); },
       "Can't upload the program " + destination + " to motor 0-->"},
      {[&] { return programs().run(4); }, "Can't run the program on motor 4-->"},
      {[&] { return programs().StopProgram(-1); }, "Can't stop the program on motor -1-->"},
  };
  for (const auto& c : cases) {
    fx_.clearLines();
    EXPECT_FALSE(c.call()) << c.logLine;
    EXPECT_EQ(occurrences(log(), c.logLine), 1u) << c.logLine;
    // The upload asks the table before it writes; nothing goes to the motors otherwise.
    if (c.logLine.find("upload") == std::string::npos ||
        c.logLine.find("motor 0") != std::string::npos) {
      EXPECT_EQ(allLines(), Lines{}) << c.logLine;
    }
  }
}

TEST_F(SingleMotorProgramTest, TheLibrarysInstanceOwnsItsCompilerAndLogsItsStart) {
  fx_.lib().library().user()->setUserRole(UserRoles::DEVELOPER);
  { SingleMotorProgram made; }
  const std::string text = log();
  const size_t first = text.find("Initializing korrin.SingleMotorProgram");
  const size_t second = text.find("Created DRIScan interface");
  const size_t third = text.find("Created DRIError object");
  const size_t fourth = text.find("Created SingleMotorProgram object");
  // npos is the largest size_t, so a missing second or third line fails the comparison where it
  // stands on the left. A missing fourth line would pass on the right side, which is why it has a
  // check of its own below.
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, fourth);
  EXPECT_NE(fourth, std::string::npos);
  // The editors and scripts reach it by the member names.
  tavlo::Variant args[] = {tavlo::Variant(int16_t{1})};
  // The method is found by its name at run time and takes its argument from a Variant; the result
  // has to equal that of the direct call with 1.
  EXPECT_EQ(
      tavlo::invokeMember(programs(), "getModeName", tavlo::MemberKind::Method, args).toString(),
      "Relative");
}

}  // namespace
}  // namespace korrin
