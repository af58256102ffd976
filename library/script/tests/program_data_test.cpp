// Program generation from templates on a chain of emulated motors (a Drivon motor, a Tamble
// cylinder, a motor of no known family and a second Drivon motor): golden files against the
// test's own templates, the refusals and write failures, and the shipped templates, whose
// programs go through the motor-language compiler, the table check of the single-motor build
// and the Basic engine.
#include "library/script/program_data.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <mutex>
#include <string>
#include <vector>

#include "basic/engine.h"
#include "library/context/library.h"
#include "library/foundation/error.h"
#include "library/model/node.h"
#include "library/motorlink/single_motor_program.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"
#include "testsupport/error_number.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/source_paths.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::MotorChainFixture;

// The apostrophe starts a comment in the motor program, so the rule is 58 characters long in all.
const std::string kSeparator = "'" + std::string(57, '=');

// Binary mode keeps each CR LF as it is in the file, which the golden comparisons depend on. A
// file that cannot be opened reads as empty text.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on disk before a generator reads it.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Nodes whose axis a holds the given positions (other axes 0), with per-node values that differ
// from the common ones.
std::shared_ptr<tavlo::Collection> nodesOf(const std::vector<int32_t>& positions, int16_t a = 1) {
  auto nodes = tavlo::Collection::create();
  for (size_t i = 0; i < positions.size(); ++i) {
    auto node = Node::create();
    node->setAxis(a, positions[i]);
    // Modes alternate 0, 1, 0 and so on, which makes neighbouring positions distinguishable in the
    // output.
    node->setMode(static_cast<int16_t>(i % 2));
    // Speed 50 and acceleration 20 differ from the common 10 and 10 that most tests pass, so the
    // output tells which set was used: 322125 and 160 per node, 64425 and 80 in common.
    node->setSpeed(50);
    node->setAcceleration(20);
    nodes->add(tavlo::Variant(node));
  }
  return nodes;
}

// Lines joined with CR LF, each ended by one.
std::string crlf(const std::vector<std::string>& lines) {
  // An empty entry becomes a blank line: {"a", ""} gives "a", CR LF, CR LF.
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

using tavlo::testing::errorNumber;

// The header of motor 1 of the fixture: gains 1 to 8, homing offsets 2.5 mm and 5 mm (1000 and
// 2000 counts with a pitch of 10).
constexpr const char* kMotorSql =
    "UPDATE Motor SET kp = 101, ki = 2, kd = 303, kl = 4, ks = 5, kv = 6, ka = 7, kg = 8, "
    "negativeHomingOffset = 2.5, positiveHomingOffset = 5 WHERE motorKey = 1;";

// Runs each test on a new chain of four motors. Motors 1 and 4 get programs built from the
// templates, motor 2 gets a plain table, and motor 3 gets no file. The constructor writes the
// gains, reloads the records and makes the output folder, and a test then puts its templates in
// place before it generates anything.
class ProgramDataTest : public ::testing::Test {
 protected:
  ProgramDataTest() : fixture_({.types = {1, 2, 8, 1}}) {
    tavlo::testing::sqlite3Cli(fixture_.lib().file("data/data.mdb"), kMotorSql);
    // The records were read at the bootstrap: load them again with the gains.
    fixture_.lib().library().linearSlides()->databaseRelatedInit("data.mdb");
    fs::create_directories(programs());
  }

  // Gives the library's own object, the same one throughout a test. That matters because
  // generateSMP takes up values that an earlier generateBCD left in it. The slot must be filled,
  // as the result is dereferenced unchecked.
  ProgramData& data() {
    return *std::dynamic_pointer_cast<ProgramData>(
        fixture_.lib().library().object(LibrarySlot::ProgramData));
  }
  // Templates lie in the same folder as the database.
  std::string dataFile(const std::string& name) { return fixture_.lib().file("data/" + name); }
  std::string programs() { return fixture_.lib().file("programs"); }
  std::string program(const std::string& name) { return programs() + "/" + name; }
  std::string motorName(int index) { return fixture_.motor(index)->name(); }

  // The test's own templates: every placeholder in view.
  void ownTemplates() {
    // The blank before the array type and before the factor belongs to the placeholder and
    // vanishes with it: "p= __BCD_ARRAY_TYPE__[n]* __BCD_MULTIPLY_FACTOR__" comes out as
    // "p=al[n]*1". The other placeholders are replaced without touching the text around them.
    writeText(dataFile("bcd_template.txt"),
              "BCD e=__DIFFERENT_VALUES__ m=__COMMON_MODE__ s=__COMMON_SPEED__ "
              "c=__COMMON_ACCELERATION__\r\np= __BCD_ARRAY_TYPE__[n]* __BCD_MULTIPLY_FACTOR__\r\n");
    // Seven values on one line, so a single comparison shows each of them and their order.
    writeText(dataFile("smp_homing.txt"),
              "HOME __NEGATIVE_HOMING_OFFSET__ __POSITIVE_HOMING_OFFSET__ "
              "__DEFAULT_JOG_ACCELERATION__ __DEFAULT_JOG_SPEED__ __DEFAULT_HOME_ACCELERATION__ "
              "__DEFAULT_HOME_SPEED__ __MOTOR_ENCODER_COUNT__\r\n");
    writeText(dataFile("smp_template.txt"),
              "BODY e=__DIFFERENT_VALUES__ s=__COMMON_SPEED__ a= __BCD_ARRAY_TYPE__ f= "
              "__BCD_MULTIPLY_FACTOR__\r\n");
    // Has a text of its own, so that a program called cell.cus can be seen to pick this template
    // and not the one for .bcd.
    writeText(dataFile("cell_template.txt"), "CUSTOM\r\n");
    writeText(dataFile("mmp_pre_template.txt"), "PRE\r\n");
    writeText(dataFile("mmp_post_template.txt"), "POST\r\n");
  }
  // Overwriting lets the copy succeed where the library's data folder already holds a template of
  // that name. No cell template is among them.
  void shippedTemplates() {
    for (const char* name : {"bcd_template.txt", "smp_template.txt", "smp_homing.txt",
                             "mmp_pre_template.txt", "mmp_post_template.txt"})
      fs::copy_file(std::string(TAVLO_SOURCE_DIR) + "/data/" + name, dataFile(name),
                    fs::copy_options::overwrite_existing);
  }

  // The header that writeHeaderedProgram puts before the body of motor 1.
  std::string drivonHeader() {
    // The gains repeat those of kMotorSql and the address is 1, so the text fits files of motor 1
    // only. It is compared byte for byte, blank lines included.
    return crlf({kSeparator,
                 "'===============TAVLO Initialization========================",
                 "'=== variables used",
                 "'=== y = (reserved)",
                 kSeparator,
                 "ZS 'reset system flags",
                 "BRKSRV 'brake only when servo inactive",
                 "SADDR1 'motor address",
                 "F=2 'right handed screw",
                 "'Tuning values for " + motorName(1),
                 "KP=101",
                 "KI=2",
                 "KD=303",
                 "KL=4",
                 "KS=5",
                 "KV=6",
                 "KA=7",
                 "KG=8",
                 "F  'load the Tuning values",
                 "",
                 "SILENT  'Comment this for allowing PRINT statements (e.g. "
                 "PRINT(\"Test\",#13)) on Motor Terminal in TAVLO OS",
                 "",
                 kSeparator,
                 "'===============TAVLO Main Program=========================="});
  }

  // Constructed before the constructor's body, which already needs its database and library. gtest
  // makes a new object for each test, so no stored generation carries over to the next one.
  MotorChainFixture fixture_;
};

// Slides of the fixture: pitch 10, 100 mm/s, 500 mm/s^2. 10 % speed is 10 mm/s, 64425 native
// units; 50 % is 322125. 10 % acceleration is 50 mm/s^2, 80 native units; 20 % is 160.
TEST_F(ProgramDataTest, GoldenFilesFromTheTestsTemplates) {
  ownTemplates();
  // Three positions count, the flag 0 asks for common values, and these are mode 1, speed 10 % and
  // acceleration 10 %. The given name is only a base: the files are cell_1.smp, cell_2.smp and so
  // on, one per motor.
  data().generateBCD(nodesOf({15, 25, -15}), program("cell.bcd"), 3, 0, 1, 10, 10);
  // The encoder has 4000 counts a turn and the pitch is 10, so 2.5 mm is 2.5 / 10 * 4000 = 1000
  // counts and 5 mm is 2000. Both offsets are written with a minus sign.
  const std::string homing = "HOME -1000 -2000 100 500000 100 10000 4000\r\n";
  // The parts follow in a fixed order: header, position list, filled template, homing. The
  // template and the homing text each get one more CR LF after their own, which makes the blank
  // lines. With three nodes the long array al and the factor 1 are used.
  EXPECT_EQ(readAll(program("cell_1.smp")),
            drivonHeader() +
                crlf({"'=== variables used", "'=== d = directionHoming", "'=== t = totalPositions",
                      kSeparator, "'3 positions are listed below.", "t = 3", "",
                      "al[0]=15 'position", "", "al[1]=25 'position", "", "al[2]=-15 'position", "",
                      "", "BCD e=0 m=1 s=64425 c=80", "p=al[n]*1"}) +
                "\r\n" + homing + "\r\n");
  // The Tamble cylinder: its own axis (all 0 here), the common values, no template.
  EXPECT_EQ(readAll(program("cell_2.smp")),
            crlf({kSeparator,
                  "'===============TAVLO Main Program==========================",
                  kSeparator,
                  "'3 positions are listed below.",
                  "",
                  "MODE[0]=1 'mode",
                  "al[0]=0 'position",
                  "VEL[0]=64425 'speed",
                  "ACC[0]=80 'acceleration",
                  "",
                  "MODE[1]=1 'mode",
                  "al[1]=0 'position",
                  "VEL[1]=64425 'speed",
                  "ACC[1]=80 'acceleration",
                  "",
                  "MODE[2]=1 'mode",
                  "al[2]=0 'position",
                  "VEL[2]=64425 'speed",
                  "ACC[2]=80 'acceleration",
                  "",
                  ""}) +
                "\r\n\r\n");
  EXPECT_FALSE(fs::exists(program("cell_3.smp"))) << "no file for a motor of neither family";
  // Skipping motor 3 must not end the loop over the motors.
  EXPECT_TRUE(fs::exists(program("cell_4.smp")));

  // Values per position with more than 50 nodes: "al" tables, the note and "aw"/10 for the
  // template; the per-node values converted.
  std::vector<int32_t> many(51, 7);
  // The number of nodes, 51, selects the word array for the template, although only two positions
  // are written. The flag 1 asks for each node's own values, while the last three arguments remain
  // the common ones.
  data().generateBCD(nodesOf(many), program("cell.bcd"), 2, 1, 0, 10, 10);
  const std::string perNode = readAll(program("cell_1.smp"));
  // Each position takes four entries in the order mode, position, speed, acceleration, so the
  // second one starts at al[4]. The common values still reach the template's placeholders.
  for (const char* expected :
       {"'Note: Using aw[] array below with multiplication factor of 10.\r\n",
        "al[0]=0 'mode\r\nal[1]=7 'position\r\nal[2]=322125 'speed\r\nal[3]=160 "
        "'acceleration\r\n\r\nal[4]=1 'mode\r\nal[5]=7 'position\r\n",
        "BCD e=1 m=0 s=64425 c=80\r\np=aw[n]*10\r\n"})
    EXPECT_NE(perNode.find(expected), std::string::npos) << expected;
  // Position i begins at entry 4 * i, so a third position would begin at al[8].
  EXPECT_EQ(perNode.find("al[8]"), std::string::npos) << "two positions written";
  // The cylinder keeps separate arrays for the four values, all indexed by position. Its position
  // is 0 because the nodes set axis 1 only, but mode, speed and acceleration come from the node.
  const std::string table = readAll(program("cell_2.smp"));
  EXPECT_NE(table.find("MODE[1]=1 'mode\r\nal[1]=0 'position\r\nVEL[1]=322125 'speed\r\n"
                       "ACC[1]=160 'acceleration\r\n"),
            std::string::npos);

  // A new program after that generation takes its stored values; the Tamble frame is bare.
  data().generateSMP(1, program("new_1.smp"));
  // The flag, the array name and the factor are those of the latest generateBCD: 1, aw and 10, not
  // the 0, al and 1 of the first one. The speed is the common 10 %, not the nodes' 50 %.
  EXPECT_EQ(
      readAll(program("new_1.smp")),
      drivonHeader() + kSeparator + "\r\nBODY e=1 s=64425 a=aw f=10\r\n\r\n" + homing + "\r\n");
  data().generateSMP(2, program("new_2.smp"));
  EXPECT_EQ(readAll(program("new_2.smp")),
            crlf({kSeparator,
                  "'===============TAVLO Main Program==========================", kSeparator, ""}) +
                "\r\n");
  // A motor of neither family is passed over without an error, since the call is made unguarded
  // here.
  data().generateSMP(3, program("new_3.smp"));
  EXPECT_FALSE(fs::exists(program("new_3.smp")));

  // The body stands between the two frames and the extra procedures come last. The body and the
  // procedures have no line end of their own and get one each, and a blank line follows each
  // frame.
  data().generateMMP(program("job.mmp"), "\tbody", "Sub Later\r\nEnd Sub");
  EXPECT_EQ(readAll(program("job.mmp")),
            "PRE\r\n\r\n\tbody\r\nPOST\r\n\r\nSub Later\r\nEnd Sub\r\n");
}

TEST_F(ProgramDataTest, ANewObjectFillsThePlaceholdersWithEmptyTextAndZeros) {
  ownTemplates();
  // Made directly and not taken from the library's slot, so no generateBCD has ever stored values
  // in it.
  ProgramData fresh;
  fresh.generateSMP(1, program("new_1.smp"));
  // The array type is empty and its leading blank goes with it, so the blank still seen after "a="
  // is the one in front of "f=".
  EXPECT_NE(readAll(program("new_1.smp")).find("BODY e=0 s=0 a= f=0\r\n"), std::string::npos);
}

TEST_F(ProgramDataTest, TheArrayAndTheTemplateFollowTheNodesAndTheProgramName) {
  ownTemplates();
  // The size of the node collection and the count of positions to write are separate inputs: the
  // first selects the array, the second the length of the list.
  struct Case {
    size_t nodes;
    int16_t valid;
    const char* file;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  std::vector<int32_t> positions = {15, 25, -15};
  // The switch lies between 50 and 51 nodes. On the word array positions are stored as tenths,
  // with halves rounded to the even neighbour: 15 gives 1.5 and so 2, 25 gives 2.5 and also 2, -15
  // gives -2. The extension is matched by case: .bcd takes the common template, .BCD takes none,
  // and .cus takes the program's own.
  const Case cases[] = {
      {50,
       3,
       "cell.bcd",
       {"t = 3\r\n", "al[0]=15 'position", "al[2]=-15 'position", "p=al[n]*1"},
       {"Note:"}},
      {51,
       3,
       "cell.bcd",
       {"'Note: Using aw[] array below with multiplication factor of 10.\r\n" + kSeparator +
            "\r\n'3 positions",
        "aw[0]=2 'position", "aw[1]=2 'position", "aw[2]=-2 'position", "p=aw[n]*10"},
       {"al["}},
      {3, 0, "cell.bcd", {"'0 positions are listed below.\r\nt = 0\r\n\r\n\r\nBCD"}, {"al[0]"}},
      {3, 3, "cell.BCD", {"al[2]=-15 'position\r\n\r\n\r\n\r\nHOME"}, {"BCD e"}},
      {3, 3, "cell.cus", {"al[2]=-15 'position\r\n\r\n\r\nCUSTOM\r\n\r\nHOME"}, {"BCD e"}},
  };
  for (const Case& c : cases) {
    // Zeros fill the collection up to the wanted size. No case has fewer than three nodes, so the
    // three positions fit when copied in.
    std::vector<int32_t> all(c.nodes, 0);
    std::copy(positions.begin(), positions.end(), all.begin());
    data().generateBCD(nodesOf(all), program(c.file), c.valid, 0, 0, 10, 10);
    // Every name in the table starts with the four letters "cell", so the cases write to the same
    // output file.
    const std::string stem = std::string(c.file).substr(0, 4);
    const std::string text = readAll(program(stem + "_1.smp"));
    for (const std::string& p : c.present)
      EXPECT_NE(text.find(p), std::string::npos) << c.file << " " << c.nodes << ": " << p;
    for (const std::string& a : c.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << c.file << " " << c.nodes << ": " << a;
    // Without this, a case that writes nothing would be judged by the file of the case before it.
    fs::remove(program(stem + "_1.smp"));
  }
}

TEST_F(ProgramDataTest, NumbersStayPlainUnderALocaleWithCommasAndGrouping) {
  // Under this facet a stream would print 1234567 as 1.234.567, which a motor program could not
  // use as a number.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  ownTemplates();
  // The locale takes ownership of the facet. The global locale applies to streams created from now
  // on, the generator's included.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  data().generateBCD(nodesOf({1234567, -7654321}), program("cell.bcd"), 2, 1, 0, 10, 10);
  // Put back before the checks, so that neither these nor later tests run under the changed
  // locale.
  std::locale::global(before);
  const std::string text = readAll(program("cell_1.smp"));
  // With values per position the positions stand at entries 1 and 5, the second of each group of
  // four.
  EXPECT_NE(text.find("al[1]=1234567 'position"), std::string::npos);
  EXPECT_NE(text.find("al[5]=-7654321 'position"), std::string::npos);
  EXPECT_NE(text.find("al[2]=322125 'speed"), std::string::npos);
}

TEST_F(ProgramDataTest, APositionBeyondTheWordArrayIsRefusedBeforeItsFileIsWritten) {
  ownTemplates();
  // 51 nodes force the word array, on which each position is divided by ten and must fit 16 signed
  // bits.
  std::vector<int32_t> positions(51, 0);
  positions[4] = 327680;  // its tenth, 32768, does not fit 16 bits
  std::string description;
  // Only axis 4 holds the large value, so motors 1 and 2 are written before motor 4 is refused.
  // Files already written stay, and the error names the position and the motor.
  EXPECT_EQ(
      errorNumber(
          [&] { data().generateBCD(nodesOf(positions, 4), program("cell.bcd"), 51, 0, 0, 10, 10); },
          &description),
      11);
  EXPECT_NE(description.find("327680"), std::string::npos) << description;
  EXPECT_NE(description.find("motor 4"), std::string::npos) << description;
  EXPECT_TRUE(fs::exists(program("cell_1.smp")));
  EXPECT_TRUE(fs::exists(program("cell_2.smp")));
  EXPECT_FALSE(fs::exists(program("cell_4.smp")));
  // The last tenth that fits, and the same value on the long array, are written.
  positions[4] = 327674;
  // 327674 / 10 is 32767.4, which rounds to 32767, the largest 16-bit value.
  data().generateBCD(nodesOf(positions, 4), program("cell.bcd"), 51, 0, 0, 10, 10);
  EXPECT_NE(readAll(program("cell_4.smp")).find("aw[4]=32767 'position"), std::string::npos);
  // With one node fewer the long array is used again. It holds the position undivided, so the
  // value refused above is accepted.
  positions.resize(50);
  positions[4] = 327680;
  data().generateBCD(nodesOf(positions, 4), program("cell.bcd"), 50, 0, 0, 10, 10);
  EXPECT_NE(readAll(program("cell_4.smp")).find("al[4]=327680 'position"), std::string::npos);
}

TEST_F(ProgramDataTest, FilesThatCannotBeWrittenAreNamedAfterTheOthersWereWritten) {
  ownTemplates();
  // A folder in the place of an output file cannot be written, not even by root.
  fs::create_directories(program("cell_1.smp"));
  // Two blocked files show that the error raised at the end names every failure and not just the
  // first or the last.
  fs::create_directories(program("cell_2.smp"));
  std::string description;
  EXPECT_EQ(
      errorNumber([&] { data().generateBCD(nodesOf({1}), program("cell.bcd"), 1, 0, 0, 10, 10); },
                  &description),
      2);
  EXPECT_NE(description.find(program("cell_1.smp")), std::string::npos) << description;
  EXPECT_NE(description.find(program("cell_2.smp")), std::string::npos) << description;
  EXPECT_TRUE(fs::is_regular_file(program("cell_4.smp"))) << "the other motors go on";
  // Besides the error raised to the caller, the failure is written to the log with the file's
  // name.
  EXPECT_NE(fixture_.lib().logText().find("Error writing to file " + program("cell_1.smp") + "-->"),
            std::string::npos);

  fs::create_directories(program("taken.smp"));
  fs::create_directories(program("taken.mmp"));
  // The single-program and the multi-motor generator report a file they cannot write with the same
  // number as generateBCD.
  EXPECT_EQ(errorNumber([&] { data().generateSMP(1, program("taken.smp")); }, &description), 2);
  EXPECT_NE(description.find(program("taken.smp")), std::string::npos);
  EXPECT_EQ(errorNumber([&] { data().generateMMP(program("taken.mmp"), "", ""); }), 2);
  EXPECT_EQ(errorNumber([&] { data().generateBCD(nodesOf({1}), "bcd", 1, 0, 0, 10, 10); }), 5)
      << "a name shorter than four characters";
}

TEST_F(ProgramDataTest, NamesAndMembers) {
  ownTemplates();
  struct Case {
    const char* name;
    bool valid;
  };
  // One plain name passes. Refused are an empty name, a leading digit, and names with a blank, a
  // hyphen, a dot or a slash, so a name cannot lead to another folder.
  const Case cases[] = {{"Pallet1", true}, {"", false},    {"two words", false}, {"a-b", false},
                        {"9lives", false}, {"a.b", false}, {"../x", false},      {"x/y", false}};
  for (const Case& c : cases)
    EXPECT_EQ(data().isValidProgramName(c.name), c.valid) << c.name;
  // Takes a whole path and tells whether a file is there; the kind of file does not matter, as the
  // template shows.
  EXPECT_TRUE(data().isExistingProgramName(dataFile("cell_template.txt")));
  EXPECT_FALSE(data().isExistingProgramName(dataFile("none.txt")));

  std::vector<tavlo::Variant> args = {tavlo::Variant(program("by_name.mmp")),
                                      tavlo::Variant("\tx = 1"), tavlo::Variant("")};
  // Goes through the member table as a program's call does. The capitals show that names are
  // matched without regard to case.
  tavlo::invokeMember(data(), "GENERATEMMP", tavlo::MemberKind::Method, args);
  // Empty procedures still get their line end, so the text closes with the frame's own CR LF and
  // two more.
  EXPECT_EQ(readAll(program("by_name.mmp")), "PRE\r\n\r\n\tx = 1\r\nPOST\r\n\r\n\r\n");
  EXPECT_EQ(BCDConstants::BCD_MAX_NODES_SAME, 100);
  EXPECT_EQ(ProgramTypeConstants::SMP, 2);
  // The role has to be set before the next object is made, because its constructor logs a
  // developer line that would otherwise not pass the gate.
  fixture_.lib().library().user()->setUserRole(UserRoles::DEVELOPER);
  ProgramData another;
  EXPECT_NE(fixture_.lib().logText().find("] Initializing programData\r\n"), std::string::npos);
}

// The shipped templates on chains of eight motors of one type: every generated Drivon program
// compiles without errors and every table program passes the table check, both through the
// single-motor program build.
class ShippedTemplatesTest : public ::testing::TestWithParam<int16_t> {
 protected:
  // All eight motors have the type the test is instantiated with, so one run covers every address
  // for that type.
  ShippedTemplatesTest() : fixture_({.types = std::vector<int16_t>(8, GetParam())}) {
    fs::create_directories(fixture_.lib().file("programs"));
    for (const char* name : {"bcd_template.txt", "smp_template.txt", "smp_homing.txt",
                             "mmp_pre_template.txt", "mmp_post_template.txt"})
      fs::copy_file(std::string(TAVLO_SOURCE_DIR) + "/data/" + name,
                    fixture_.lib().file(std::string("data/") + name),
                    fs::copy_options::overwrite_existing);
  }
  ProgramData& data() {
    return *std::dynamic_pointer_cast<ProgramData>(
        fixture_.lib().library().object(LibrarySlot::ProgramData));
  }
  // The library's single-motor build, given a program's file. Like data(), it needs its slot
  // filled.
  SingleMotorProgram& build() {
    return *std::dynamic_pointer_cast<SingleMotorProgram>(
        fixture_.lib().library().object(LibrarySlot::SingleMotorProgram));
  }
  std::string program(const std::string& name) { return fixture_.lib().file("programs/" + name); }
  // Every motor's file of that program builds.
  void expectBuilds(const std::string& stem, const std::string& what) {
    for (int motor = 1; motor <= 8; ++motor) {
      const std::string file = program(stem + "_" + std::to_string(motor) + ".smp");
      // A missing file ends this function at once, since building it would only give a less clear
      // message.
      ASSERT_TRUE(fs::exists(file)) << what << " " << file;
      const std::shared_ptr<Error> error = build().build(file);
      // The build returns null on success. The message may still dereference the error, because
      // gtest evaluates the streamed part only when the expectation fails.
      EXPECT_EQ(error, nullptr) << what << " motor " << motor << ": " << error->message()
                                << " at line " << error->line() << "\n"
                                << readAll(file);
    }
  }

  MotorChainFixture fixture_;
};

TEST_P(ShippedTemplatesTest, GeneratedProgramsBuildForEveryMotor) {
  struct Case {
    const char* what;
    size_t nodes;
    int16_t valid;
    int16_t differentValues;
  };
  // Together these reach both arrays, both kinds of values and an empty list. In the fourth case
  // 60 nodes select the word array while 12 positions of four entries each are written.
  const Case cases[] = {{"common values", 12, 12, 0},
                        {"common values, word array", 100, 100, 0},
                        {"values per position", 12, 12, 1},
                        {"values per position, many nodes", 60, 12, 1},
                        {"no position", 3, 0, 0}};
  for (const Case& c : cases) {
    auto nodes = tavlo::Collection::create();
    for (size_t i = 0; i < c.nodes; ++i) {
      auto node = Node::create();
      // The product is unsigned, so it is cast before 20000 is taken off; subtracting first would
      // wrap for small i. The largest position is 99 * 300 * 8 - 20000 = 217600, whose tenth,
      // 21760, still fits the word array.
      for (int16_t a = 1; a <= 8; ++a)
        node->setAxis(a, static_cast<int32_t>(i * 300 * a) - 20000);
      node->setMode(static_cast<int16_t>(i % 2));
      // Speeds run from 10 to 99 and the accelerations below from 5 to 94, so every node has
      // values between 1 and 100 %.
      node->setSpeed(static_cast<int16_t>(10 + i % 90));
      node->setAcceleration(static_cast<int16_t>(5 + i % 90));
      nodes->add(tavlo::Variant(node));
    }
    data().generateBCD(nodes, program("cell.bcd"), c.valid, c.differentValues, 1, 30, 40);
    expectBuilds("cell", c.what);
  }
  // These programs take the values stored by the last case above, the one without positions. The
  // names follow the pattern stem_motor.smp that expectBuilds looks for.
  for (int motor = 1; motor <= 8; ++motor)
    data().generateSMP(motor, program("new_" + std::to_string(motor) + ".smp"));
  expectBuilds("new", "new program");
}

// A type listed here must belong to a family that gets files, as expectBuilds requires one for
// every motor. Type 8 of the other fixture would fail there.
INSTANTIATE_TEST_SUITE_P(MotorTypes, ShippedTemplatesTest, ::testing::Values(1, 2, 4));

// A path and the commands object of a multi-motor program, recording the calls in order.
class RecordedPath final : public tavlo::Dispatch {
 public:
  explicit RecordedPath(std::string name) : name_(std::move(name)) {}
  std::string name() const { return name_; }
  // The table that makes "name" readable by name is built once, at the first call, and shared by
  // all paths.
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info =
        tavlo::ClassBuilder<RecordedPath>("Path").get("name", &RecordedPath::name).build();
    return info;
  }

 private:
  std::string name_;
};

// Stands in for the commands a program calls: it moves nothing and notes each call as text, so
// that the order and the arguments can be compared after the run.
class RecordingCommands final : public tavlo::Dispatch {
 public:
  // Returning the first path is what makes nested calls work: AppendPaths(AppendPaths(Line1,
  // Line2), Arc1) records the inner call first and then (Line1, Arc1).
  std::shared_ptr<tavlo::Dispatch> AppendPaths(std::shared_ptr<tavlo::Dispatch> first,
                                               std::shared_ptr<tavlo::Dispatch> second) {
    record("AppendPaths(" + nameOf(first) + ", " + nameOf(second) + ")");
    return first;
  }
  void DoPath(std::shared_ptr<tavlo::Dispatch> path, double speed, double acceleration) {
    // Numbers become text through doubleToText, so 20 is recorded as "20" and 1.5 as "1.5".
    record("DoPath(" + nameOf(path) + ", " + tavlo::doubleToText(speed) + ", " +
           tavlo::doubleToText(acceleration) + ")");
  }
  // Returns a copy made under the lock, so the caller's list does not change if a program is still
  // recording.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  const tavlo::ClassInfo& classInfo() const override {
    using R = RecordingCommands;
    // Programs reach the two methods by these names, with the arguments in the order listed.
    static const tavlo::ClassInfo info =
        tavlo::ClassBuilder<R>("Commands")
            .method("AppendPaths", &R::AppendPaths, {{"first"}, {"second"}})
            .method("DoPath", &R::DoPath, {{"path"}, {"speed"}, {"acceleration"}})
            .build();
    return info;
  }

 private:
  // Reads the name through the member table, so any object with such a member will do. A null
  // pointer is how the program's Nothing arrives.
  static std::string nameOf(const std::shared_ptr<tavlo::Dispatch>& object) {
    return object ? tavlo::getMember(*object, "name").toString() : "Nothing";
  }
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Guards calls_ in record and calls, as a program may run on another thread than the one that
  // reads the list.
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

TEST_F(ProgramDataTest, AMultiMotorProgramFromTheShippedFrameRunsItsDispensingBody) {
  shippedTemplates();
  // The dispensing body the wizard builds for three paths, and a procedure appended after it.
  const std::string body =
      "\ttavlo.AppendPaths(Pallet.Line1, Nothing) 'removing any appended paths\r\n"
      "\ttavlo.AppendPaths(tavlo.AppendPaths(Pallet.Line1,Pallet.Line2),Pallet.Arc1)\r\n"
      "\r\n"
      "\ttavlo.DoPath Pallet.Line1, 20, 5\r\n"
      "\tFinish\r\n";
  // The body calls Finish, which is defined only in the text appended after the frame, so the run
  // succeeds only if both parts land in one program.
  data().generateMMP(program("dispense.mmp"), body,
                     "Sub Finish\r\n\ttavlo.DoPath Pallet.Arc1, 1.5, 2\r\nEnd Sub\r\n");
  auto commands = std::make_shared<RecordingCommands>();
  tavlo::basic::Engine engine;
  // The objects are registered before the file is loaded and started, so that the names used in
  // the body can be resolved.
  ASSERT_TRUE(engine.addExtension("-tavlo.", commands));
  for (const char* path : {"Line1", "Line2", "Arc1"})
    ASSERT_TRUE(engine.addExtension(std::string("-Pallet.") + path + ".",
                                    std::make_shared<RecordedPath>(path)));
  ASSERT_TRUE(engine.loadFile(program("dispense.mmp")));
  ASSERT_TRUE(engine.start());
  // Waits at most 20 seconds, so a program that never ends fails the test and does not hang it.
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(engine.lastResult().outcome, tavlo::basic::RunResult::Outcome::Completed)
      << engine.lastResult().description;
  // The two nested appends come inner call first, and the last entry comes from Finish, which
  // shows that the appended procedure ran.
  EXPECT_EQ(commands->calls(),
            (std::vector<std::string>{"AppendPaths(Line1, Nothing)", "AppendPaths(Line1, Line2)",
                                      "AppendPaths(Line1, Arc1)", "DoPath(Line1, 20, 5)",
                                      "DoPath(Arc1, 1.5, 2)"}));
}

}  // namespace
}  // namespace korrin
