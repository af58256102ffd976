// The statement checks: one program per diagnostic the checks produce, with its exact code,
// position and message; every keyword row in a valid and an invalid statement; the links of
// control flow and jumps; statement starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compiler/program_scanner.h"
#include "engine/tests/compiler_test_support.h"
#include "engine/tests/dvx_structure.h"

namespace dri {
namespace {

using testing::compiled;

// One program with its complete expected findings. Empty diagnostics mean the program must compile
// without any finding, and an empty message means no text is compared.
struct Conformance {
  std::string program;
  std::string diagnostics;  // "code@line:column ..."
  std::string message;      // the first entry's message
};

// Each program is compiled and its whole list of findings is compared as one string, so an extra
// or reordered finding fails as well as a missing one. Lines and columns count from 0: in the
// first case the constant's text begins after PRINT(" at column 7, which gives 1@0:7.
TEST(CompilerChecksTest, EveryDiagnosticWithItsPositionAndMessage) {
  std::string nested;
  for (int i = 0; i < 51; ++i)
    nested += "WHILE a\n";
  const Conformance cases[] = {
      {"PRINT(\"abc\nEND", "1@0:7", "New Line in constant string."},
      {"OCHN RS4\nEND", "2@0:5", "'(' expected."},
      {"PRINT a\nEND", "2@0:6", "'(' expected."},
      {"OCHN(RS4,1,N,9600,1,8,C,1)\nEND", "3@0:23", "')' expected."},
      {"AINA-x\nEND", "4@0:5", "Number expected."},
      {"SWITCH a CASE -x\nENDS\nEND", "4@0:15", "Number expected."},
      {"a-x\nEND", "4@0:2", "Number expected."},
      {"AOUTA 5\nEND", "6@0:6", "',' expected."},
      {"PRINT(a b)\nEND", "6@0:8", "',' expected."},
      {"CCHN(RS3,1)\nEND", "10@0:5", "Communication type expected.(RS2,RS4,IIC)."},
      {"OCHN(RS4,1,X,9600,1,8,C)\nEND", "11@0:11", "Parity expected (I,N,O,E)."},
      {"OCHN(RS4,1,N,9600,1,8,X)\nEND", "12@0:22", "Communication spec. expected (C,D,M)."},
      {"VLD(5,1)\nEND", "13@0:4", "User variable expected."},
      {"OCHN(RS4,1,N,9600,1,8)\nEND", "14@0:21", "Invalid number of parameters."},
      {"a=RP\nEND", "15@0:2", "Invalid expression term."},
      {"a=GOTO\nEND", "15@0:2", "Invalid expression term."},
      {"al 3\nEND", "16@0:3", "'[' expected."},
      {"al[3 5]\nEND", "17@0:5", "']' expected."},
      {"a=xyz\nEND", "19@0:2", "Invalid expression."},
      {"a=b+c+d\nEND", "20@0:5", "Syntax error."},
      {"AINA x\nEND", "20@0:5", "Syntax error."},
      {"IF a=1\nENDIF\nEND", "23@0:4", "Lvalue required."},
      {"a=1", "24@1:0", "'END' expected."},
      {"a=1\n\n", "24@2:0", "'END' expected."},
      {"GOTO5\nEND", "25@0:0", "Destination label not found."},
      {"IF a\nEND", "26@0:0", "Illegal 'IF' without matching 'ENDIF'."},
      {"ELSEIF a\nEND", "27@0:0", "Illegal 'ELSEIF' without matching 'IF'."},
      {"ELSE\nEND", "28@0:0", "Illegal 'ELSE' without matching 'IF'."},
      {"IF a\nELSE\nELSE\nb=1\nENDIF\nEND", "29@3:0", "More than one 'ELSE'."},
      {"IF a\nELSE\nELSEIF b\nENDIF\nEND", "30@2:0", "Illegal 'ELSEIF' after 'ELSE'."},
      {"ENDIF\nEND", "31@0:0", "Illegal 'ENDIF' without matching 'IF'."},
      {"WHILE a\nEND", "32@0:0", "Illegal 'WHILE' without matching 'LOOP'."},
      {"LOOP\nEND", "33@0:0", "Illegal 'LOOP' without matching 'WHILE'."},
      {"SWITCH a CASE 1\nEND", "34@0:0", "Illegal 'SWITCH' without matching 'ENDS'."},
      {"SWITCH a\nb=1\nENDS\nEND", "35@1:0", "'CASE' expected."},
      {"CASE 1\nEND", "36@0:0", "Illegal 'CASE' without matching 'SWITCH'."},
      {"DEFAULT\nEND", "37@0:0", "Illegal 'DEFAULT' without matching 'SWITCH'."},
      {"SWITCH a CASE 1\nDEFAULT\nCASE 2\nENDS\nEND", "38@2:0", "Illegal 'CASE' after 'DEFAULT'."},
      {"SWITCH a CASE 1\nDEFAULT\nDEFAULT\nENDS\nEND", "39@2:0", "More than one 'DEFAULT'."},
      {"ENDS\nEND", "40@0:0", "Illegal 'ENDS' without matching 'SWITCH'."},
      {"BREAK\nEND", "41@0:0", "Illegal 'BREAK' without 'WHILE' or 'SWITCH'."},
      {nested + "END", "70@50:0", "Too many nested keywords. Cannot continue!"},
      {"O1=2\nEND", "103@0:3", "Constant out of range. (0 or 1)."},
      {"UA=-1\nEND", "103@0:3", "Constant out of range. (0 or 1)."},
      {"CCHN(RS2,3)\nEND", "104@0:9", "Constant out of range. (0 .. 2)."},
      {"AINA5\nEND", "105@0:0", "Constant out of range. (1 .. 4)."},
      {"al[51]=1\nEND", "107@0:3", "Constant out of range. (0 .. 50)."},
      {"AOUTA,70\nEND", "108@0:6", "Constant out of range. (0 .. 63)."},
      {"aw[102]=1\nEND", "109@0:3", "Constant out of range. (0 .. 101)."},
      {"SADDR121\nEND", "111@0:0", "Constant out of range. (0 .. 120)."},
      {"ab[204]=5\nEND", "113@0:3", "Constant out of range. (0 .. 203)."},
      {"ab[0]=200\nEND", "114@0:6", "Constant out of range. (-128 .. 127)."},
      {"ab[0] 1 -129\nEND", "114@0:8", "Constant out of range. (-128 .. 127)."},
      {"DOUTA3,300\nEND", "115@0:7", "Constant out of range. (0 .. 255)."},
      {"GOTO1000\nC1000\nEND", "116@0:0 116@1:0", "Constant out of range. (0 .. 999)."},
      {"AMPS=2000\nEND", "117@0:5", "Constant out of range. (0 .. 1023)."},
      {"BASE=40000\nEND", "118@0:5", "Constant out of range. (0 .. 32767)."},
      {"T=40000\nEND", "119@0:2", "Constant out of range. (-32768 .. 32767)."},
      {"EPTR=70000\nEND", "120@0:5", "Constant out of range. (0 .. 65535)."},
      {"A=-1\nEND", "121@0:2", "Constant out of range. (0 .. 2147483647)."},
      {"OCHN(RS4,1,N,1200,1,8,C)\nEND", "123@0:13", "A bitrate value expected."},
      {"BAUD=1200\nEND", "123@0:5", "A bitrate value expected."},
      {"OCHN(RS4,1,N,9600,1,7,C)\nEND", "124@0:20", "Constant out of range. (Only 8)."},
      {"MOD=20000000\nEND", "129@0:4", "Constant out of range. (0 .. 16777215)."},
      {"ab[0]=a\nEND", "200@0:6", "Possible loss of data/Range mismatch."},
      {"aw[0]=b*c\nEND", "200@0:6", "Possible loss of data/Range mismatch."},
      {"DOUTA1,-a\nEND", "", ""},  // without union a term that is no number counts as 0
      // Faults of the language that are refused with a located error.
      {"a=5/0\nEND", "19@0:4", "Invalid expression. (Division by 0.)"},
      {"a=-2147483648/-1\nEND", "19@0:15", "Invalid expression. (Division overflow.)"},
      {"C65532\nEND", "116@0:0 20@0:0", "Constant out of range. (0 .. 999)."},
      {"C4294967295\nEND", "116@0:0 20@0:0", "Constant out of range. (0 .. 999)."},
      {"GOTO-5\nEND", "116@0:4 25@0:0", "Constant out of range. (0 .. 999)."},
      {"PRINT(\"a\xFF\")\nEND", "20@0:7", "Invalid character (0xFF)."},
      {"a1\xFF=1\nEND", "20@0:0", "Invalid character (0xFF)."},
      {"PRINT(\"$Abc\")\nEND", "20@0:7", "Invalid text ('$' followed by a letter)."},
      {"A2$eNDS\nEND", "20@0:0", "Invalid character ('$')."},
      {"b=P1$I0000+1\nEND", "20@0:2", "Invalid character ('$')."},
      {"O3$\nEND", "20@0:0", "Invalid character ('$')."},
      {"C21474836483\nEND", "20@0:0", "Label number out of range. (0 .. 65531)."},
      {"C3\nGOTO4294967299\nEND", "25@1:0", "Destination label not found."},
      {"C00000000000007\nGOTO007\nEND", "", ""},
      {"PRINT(\"$5, 10$\")\nEND", "", ""},
      {"END\nGOSUB", "25@1:0", "Destination label not found."},
      {"END\nGOTO -", "25@1:0", "Destination label not found."},
  };
  for (const Conformance& c : cases) {
    // A new scanner for each case keeps limits and findings of one program from reaching the next.
    CProgramScanner scanner;
    scanner.compileText(c.program);
    EXPECT_EQ(testing::diagnosticsText(scanner), c.diagnostics) << c.program;
    if (!c.message.empty()) {
      // The assertion guards the access to entries()[0] below, which would be out of bounds if the
      // program gave no finding.
      ASSERT_FALSE(scanner.diagnostics().entries().empty()) << c.program;
      EXPECT_EQ(scanner.diagnostics().entries()[0].text, c.message) << c.program;
    }
  }
}

// A valid program must pass two checks: the scanner reports nothing, and the program file built
// from it has a sound structure. The helper returns an empty string when it has nothing to object
// to, so the comparison also shows the objection when it fails.
TEST(CompilerChecksTest, AcceptsTheLanguagesValidForms) {
  // Several entries are the accepted neighbours of refused programs in the test above. Dividing
  // -2147483648 by 1 is valid while dividing it by -1 overflows, and GOSUB6 finds its label
  // although C6 comes only after END.
  const std::string valid[] = {
      "END",
      "IF a==1\nEND\nENDIF",  // an END inside a block counts
      "IF a==1\nb=1\nELSEIF a==2\nb=2\nELSEIF a>3\nb=3\nELSE\nb=4\nENDIF\nEND",
      "SWITCH a CASE 1\nb=1\nCASE -2\nb=2\nBREAK\nDEFAULT\nb=3\nENDS\nEND",
      "WHILE a<10\na=a+1\nIF a==5\nBREAK\nENDIF\nLOOP\nEND",
      "C5\nGOTO5\nGOSUB6\nEND\nC6\nRETURN",
      "P-100\na-5\na 5 -6 7\nEND",
      "OCHN(RS4,1,N,9600,1,8,C)\nCCHN(IIC,2)\nVLD(ab[3],1)\nVST(a,65535)\nEND",
      "PRINT(\"x y\",#13,a)\nPRINT1(a+1)\nEND",
      "a=1 b=2 RP Ra Ral[2] RAINA1\nEND",
      "P=AINA1+CHN0\nV=-GETCHR\nal[0]=ab[1]\nEND",
      "P1000\na5\nEND",
      "IF a\n'comment\n\n  ENDIF 'closing\nEND",
      "F=255 KS=5\nEND",
      "a=-2147483648/1\nEND",
  };
  for (const std::string& program : valid) {
    CProgramScanner scanner;
    scanner.compileText(program);
    EXPECT_EQ(testing::diagnosticsText(scanner), "") << program;
    EXPECT_EQ(testing::checkProgramFileStructure(scanner.programFileBytes()), "") << program;
  }
}

// These cases fix the order in which findings appear and the places where checking stops, which
// the single-fault programs above cannot show.
TEST(CompilerChecksTest, EdgeCasesOfBlocksAndLimits) {
  // ENDIF with a WHILE left open inside reports the WHILE, then closes the IF.
  EXPECT_EQ(compiled("IF a\nWHILE b\nENDIF\nEND"), "32@1:0");
  // Blocks left open are reported from the top down, then the missing END.
  EXPECT_EQ(compiled("IF a\nSWITCH b CASE 1\nWHILE c"), "32@2:0 34@1:0 26@0:0 24@3:0");
  // 51 nested WHILE lines: error 70 and nothing after it.
  std::string nested;
  for (int i = 0; i < 60; ++i)
    nested += "WHILE a\n";
  EXPECT_EQ(compiled(nested + "xyz\n"), "70@50:0");
  // A statement that runs past the program's end stops the checks without a finding.
  EXPECT_EQ(compiled("END\nKS=300"), "");
  // With END behind it the same division gives error 19 at column 4. Here the statement reaches
  // the end of the program, so only the missing END is reported.
  EXPECT_EQ(compiled("a=5/0"), "24@1:0");
  // Text after END is still checked, and the END before it is enough to avoid error 24.
  EXPECT_EQ(compiled("END\nELSE"), "28@1:0");
  EXPECT_EQ(compiled("END\nIF a\nELSE\nELSE"), "29@3:0 26@1:0");
  // Checks resume at the next line after an error, also when a statement spans lines.
  EXPECT_EQ(compiled("xyz a=1\nb=\nc\nEND"), "20@0:0");
  EXPECT_EQ(compiled("a=\n\nxyz\nEND"), "19@2:0");
}

// Covers three ways to reach a limit: too many errors, too many warnings, and a list with no room
// left. The entries that announce a limit have no place in the program, so their line and column
// are -1.
TEST(CompilerChecksTest, ErrorAndWarningLimitsStopTheChecks) {
  // The 50th error is followed by entry 21; the rest of the program is not checked, the open
  // block is still reported.
  std::string program = "IF a\n";
  for (int i = 0; i < 60; ++i)
    program += "xyz\n";
  CProgramScanner scanner;
  scanner.compileText(program);
  const auto& entries = scanner.diagnostics().entries();
  // The 53 entries are 50 syntax errors, the notice 21, the open IF as 26, and a second notice 21
  // because that late error is over the limit too. The missing END is not among them.
  ASSERT_EQ(entries.size(), 53u);
  EXPECT_EQ(entries[49].line, 50);
  EXPECT_EQ(entries[50].code, 21);
  EXPECT_EQ(entries[50].line, -1);
  EXPECT_EQ(entries[50].column, -1);
  EXPECT_EQ(entries[50].text, "Too many Errors.");
  EXPECT_EQ(entries[51].code, 26);
  EXPECT_EQ(entries[52].code, 21);
  // The notices count as errors themselves, so the total is 53 and not 51.
  EXPECT_EQ(scanner.diagnostics().errors(), 53);

  // With MaxWarnings 10 the 10th warning is followed by entry 22, counted as an error; the next
  // error stops the checks, so no error 24 follows.
  std::string warnings;
  for (int i = 0; i < 12; ++i)
    warnings += "AOUTA,70\n";
  EXPECT_EQ(compiled(warnings + "xyz\nxyz\n", 50, 10),
            "108@0:6 108@1:6 108@2:6 108@3:6 108@4:6 108@5:6 108@6:6 108@7:6 108@8:6 108@9:6 "
            "22@-1:-1 108@10:6 22@-1:-1 108@11:6 22@-1:-1 20@12:0");

  // Warnings beyond the limit never write past the list's capacity: it ends the compile.
  std::string many;
  for (int i = 0; i < 1000; ++i)
    many += "AOUTA,70\n";
  // The limits are set before compiling and must survive the start of the next compile on the same
  // scanner.
  scanner.diagnostics().setMaxErrors(3);
  scanner.diagnostics().setMaxWarnings(2);
  // The IF left open and the missing END would both be findings, but the list is full long before
  // the program ends, so neither appears.
  scanner.compileText(many + "IF a\n");
  EXPECT_EQ(scanner.diagnostics().capacity(), 7);
  EXPECT_EQ(testing::diagnosticsText(scanner),
            "108@0:6 108@1:6 22@-1:-1 108@2:6 22@-1:-1 108@3:6 22@-1:-1");
  EXPECT_TRUE(scanner.diagnostics().full());
  // The three notices 22 are the errors and the four 108 entries are the warnings, which together
  // fill the capacity of 7.
  EXPECT_EQ(scanner.diagnostics().errors(), 3);
  EXPECT_EQ(scanner.diagnostics().warnings(), 4);
}

// Every keyword row in one valid and one invalid statement of its form.
TEST(CompilerChecksTest, EveryKeywordRowInAValidAndAnInvalidForm) {
  // These keywords are left out because most of them are valid only together with others, such as
  // IF with ENDIF. One statement alone cannot show them in a valid form; the other tests cover
  // them.
  const std::vector<std::string_view> control = {"IF",     "ENDIF", "ELSEIF",  "ELSE",
                                                 "SWITCH", "CASE",  "DEFAULT", "BREAK",
                                                 "ENDS",   "WHILE", "LOOP",    "END"};
  // Gives a text that is valid for an argument of the given code. The flag that permits
  // expressions is masked off first, so an argument is treated alike with and without it.
  auto valueFor = [](uint8_t code) -> std::string {
    switch (code & ~kExpressionAllowed) {
      case 23:
        return "9600";
      case 25:
        return "RS2";
      case 26:
        return "N";
      case 27:
        return "C";
      case 28:
        return "a";
    }
    // The number closest to 0 that the range allows is used: 1 for a range of 1 to 4, 0 for -128
    // to 127, and 0 when the code has no range.
    const auto range = rangeOfCode(code);
    return std::to_string(range ? std::clamp(0, range->min, range->max) : 0);
  };
  const auto table = keywordTable();
  // The first three rows of the table are skipped, so this test says nothing about them.
  for (size_t i = 3; i < table.size(); ++i) {
    const KeywordRow& row = table[i];
    const std::string name(row.name);
    if (std::find(control.begin(), control.end(), row.name) != control.end()) continue;
    std::string args;
    // In this form codes[0] describes the number joined to the keyword, so the list of values
    // starts at the second code. Starting at 0 would pass that number twice.
    const int32_t first = row.form == KeywordForm::NumberedWithValues ? 1 : 0;
    for (int32_t a = first; a < row.argumentCount; ++a)
      args += (a > first ? "," : "") + valueFor(row.codes[static_cast<size_t>(a)]);
    std::string valid;
    std::string invalid;
    int32_t invalidCode = 0;
    // Each form gets a valid statement and one that breaks the first thing the form requires, so
    // the expected code follows from the form: 2 for a missing parenthesis, 6 for a missing comma.
    switch (row.form) {
      case KeywordForm::Call:
        valid = name + "(" + args + ")";
        invalid = name;
        invalidCode = 2;
        break;
      case KeywordForm::Comma:
        valid = name + "," + args;
        invalid = name + " 1";
        invalidCode = 6;
        break;
      case KeywordForm::Numbered:
        // A jump is valid only if its label exists, so C0 is added for these two. Without it the
        // valid form would end in error 25.
        valid = name + valueFor(row.codes[0]) + (name == "GOTO" || name == "GOSUB" ? "\nC0" : "");
        invalid = name + " x";
        invalidCode = 20;
        break;
      case KeywordForm::NumberedWithValues:
        valid = name + valueFor(row.codes[0]) + "," + args;
        invalid = name + valueFor(row.codes[0]) + " 1";
        invalidCode = 6;
        break;
      case KeywordForm::Print:
        valid = name + "(\"x\",#13,a)";
        invalid = name + " a";
        invalidCode = 2;
        break;
      case KeywordForm::Command:
      case KeywordForm::Register:
        // An assignable row is spoiled by a bad value, error 19. A row that cannot be assigned is
        // spoiled by the assignment itself, error 23.
        if (row.has(KeywordFlag::Assignable)) {
          valid = name + "=" + valueFor(row.valueCode());
          invalid = name + "=xyz";
          invalidCode = 19;
        } else {
          valid = name;
          invalid = name + " =1";
          invalidCode = 23;
        }
        break;
    }
    CProgramScanner scanner;
    // END is appended here and below so that a missing END cannot add error 24 to the findings.
    scanner.compileText(valid + "\nEND");
    EXPECT_EQ(testing::diagnosticsText(scanner), "") << valid;
    EXPECT_EQ(testing::checkProgramFileStructure(scanner.programFileBytes()), "") << valid;
    scanner.compileText(invalid + "\nEND");
    ASSERT_FALSE(scanner.diagnostics().entries().empty()) << invalid;
    // Only the first finding is compared, because a broken statement may cause further ones.
    EXPECT_EQ(scanner.diagnostics().entries()[0].code, invalidCode) << invalid;

    // Numbered keywords need their number in reports and expressions too, as in RAINA1 or a=AINA1;
    // for the other forms this stays empty.
    const std::string number =
        row.form == KeywordForm::Numbered || row.form == KeywordForm::NumberedWithValues
            ? valueFor(row.codes[0])
            : "";
    if (row.has(KeywordFlag::Reportable)) {
      EXPECT_EQ(compiled("R" + name + number + "\nEND"), "");
    }
    const std::string term = "a=" + name + number;
    if (row.has(KeywordFlag::Readable)) {
      EXPECT_EQ(compiled(term + "\nEND"), "") << term;
    } else {
      // A row that is not readable must be refused as a term, at column 2 where the term begins
      // behind "a=".
      EXPECT_EQ(compiled(term + "\nEND"), "15@0:2") << term;
    }
  }
}

// The links the compiled file is written from.
TEST(CompilerChecksTest, LinksControlFlowAndJumps) {
  // The remarks beside the program give the index of the first token on each line. The
  // expectations below use these indexes, so a change to the program text shifts every number
  // after it.
  CProgramScanner scanner;
  scanner.compileText(
      "IF a==1\n"          // 0: IF a == 1
      "ELSEIF a==2\n"      // 4: ELSEIF a == 2
      "ELSE\n"             // 8: ELSE
      "b=1\n"              // 9: b = 1
      "ENDIF\n"            // 12: ENDIF
      "SWITCH a CASE 1\n"  // 13: SWITCH a CASE 1
      "WHILE b\n"          // 17: WHILE b
      "BREAK\n"            // 19: BREAK
      "LOOP\n"             // 20: LOOP
      "CASE 2\n"           // 21: CASE 2
      "DEFAULT\n"          // 23: DEFAULT
      "ENDS\n"             // 24: ENDS
      "C7 GOTO7\n"         // 25: C7 GOTO7
      "END\n");            // 27: END
  ASSERT_EQ(testing::diagnosticsText(scanner), "");
  const auto& t = scanner.tokens();
  auto next = [&](TokenRef r) { return t[static_cast<size_t>(r)].nextBranch; };
  auto block = [&](TokenRef r) { return t[static_cast<size_t>(r)].blockLink; };
  // Checks the counting itself: if ENDIF is not token 12, the link checks below compare the wrong
  // tokens.
  EXPECT_EQ(t[12].text, "ENDIF");
  // The branch goes to ELSEIF itself, because its own condition has still to be evaluated. An ELSE
  // has none, so the branch from ELSEIF goes past it to token 9.
  EXPECT_EQ(next(0), 4);    // IF → ELSEIF
  EXPECT_EQ(block(0), 13);  // IF → the token after ENDIF
  EXPECT_EQ(next(4), 9);    // ELSEIF → the token after ELSE
  EXPECT_EQ(block(4), 0);
  EXPECT_EQ(next(8), kNoToken);
  EXPECT_EQ(block(8), 0);
  EXPECT_EQ(next(13), 15);   // SWITCH → its first CASE
  EXPECT_EQ(block(13), 24);  // SWITCH → ENDS
  EXPECT_EQ(next(15), 21);   // CASE → CASE
  EXPECT_EQ(next(21), 23);   // CASE → DEFAULT
  EXPECT_EQ(next(23), kNoToken);
  EXPECT_EQ(block(19), 13);  // BREAK inside a WHILE inside a SWITCH → the SWITCH
  // LOOP is token 20, so the link leads to CASE at 21, the first token behind the loop.
  EXPECT_EQ(block(17), 21);  // WHILE → the token after LOOP
  EXPECT_EQ(block(20), 17);  // LOOP → WHILE
  EXPECT_EQ(next(26), 25);   // GOTO7 → C7

  // Without DEFAULT the last CASE leads to ENDS; ENDIF as the program's last token links to none.
  scanner.compileText("SWITCH a CASE 1\nENDS\nIF a\nEND\nENDIF");
  // END inside the open IF counts as the program's END, so this program is valid although ENDIF
  // comes last.
  ASSERT_EQ(testing::diagnosticsText(scanner), "");
  // The tokens here are SWITCH 0, a 1, CASE 2, 1 3, ENDS 4, IF 5, a 6, END 7 and ENDIF 8, so the
  // CASE at 2 leads to ENDS at 4.
  EXPECT_EQ(scanner.tokens()[2].nextBranch, 4);
  EXPECT_EQ(scanner.tokens()[5].nextBranch, kNoToken);
  EXPECT_EQ(scanner.tokens()[5].blockLink, kNoToken);
}

// Statements need no line break between them: b and IF start new ones on the first line, and RP
// starts one right after the condition of the IF. Operators, values and indexes are not marked,
// and the comment 'x adds nothing to the list.
TEST(CompilerChecksTest, MarksTheFirstTokenOfEveryStatement) {
  CProgramScanner scanner;
  scanner.compileText("a=1 b=2 IF a==b RP\nP1000 Ra Ral[1] al[0]=1 'x\nEND");
  std::string marked;
  for (const ProgramToken& t : scanner.tokens())
    if (t.statementStart) marked += std::string(t.text) + " ";
  EXPECT_EQ(marked, "a b IF RP P1000 Ra Ral al END ");
}

}  // namespace
}  // namespace dri
