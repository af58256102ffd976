// The keyword table of the motor language as data, checked at compile time for unique names,
// and the range codes that give the permitted values of numbers.
#include "engine/compiler/keyword_table.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace dri {
namespace {

// Holds the motor language's keywords as one constant table and answers which row a word names,
// which numbers a code permits and which words it permits. A word goes through findKeyword to a
// row number, keywordRow gives that row, and the row's codes go to rangeOfCode or wordsOfCode. The
// row number is what identifies a keyword, so inserting a row shifts the numbers of the rows after
// it. Two compile-time checks keep the rows fit for the lookup. The name index and the control
// rows are built at their first use and only read afterwards.
constexpr KeywordForm kCall = KeywordForm::Call;
// Used by the eight "AOUT" rows, each with one argument of code 8 (0 to 63) and no value code
// behind it.
constexpr KeywordForm kComma = KeywordForm::Comma;
// A numbered row has one argument code, for the number, and a value code after it if the row is
// readable. "AINA" has count 1 and {5, 15}: its number lies in 1 to 4 and its value in 0 to 255.
// "GOTO" has only {16}, a number from 0 to 999.
constexpr KeywordForm kNumbered = KeywordForm::Numbered;
// "DOUTA" has count 2 and {8, ex(15)}: a number from 0 to 63, then a value from 0 to 255 that may
// be an expression. Both codes are arguments here, unlike the 15 of "DINA", which is a value code
// because the count there is 1.
constexpr KeywordForm kNumberedWithValues = KeywordForm::NumberedWithValues;
// Command rows have no arguments, yet some have a value code: "GETCHR" gives -128 to 127 and "LEN"
// 0 to 15. "UG" even has one without any flag, so neither the form nor the flags alone tell
// whether a value code is present.
constexpr KeywordForm kCommand = KeywordForm::Command;
// The ten "PRINT" rows have neither arguments nor codes, so the table says nothing about what may
// follow these words.
constexpr KeywordForm kPrint = KeywordForm::Print;
// Register rows have argument count 0, so the value code is the first of their codes. The three
// variable rows add an index code behind it: {ex(22), 7} is a 32-bit value with index 0 to 50,
// {ex(19), 9} a 16-bit value with index 0 to 101 and {ex(14), 13} an 8-bit value with index 0 to
// 203. Places times value size is 204 bytes each time: 51 x 4, 102 x 2 and 204 x 1.
constexpr KeywordForm kRegister = KeywordForm::Register;
constexpr uint32_t kNone = KeywordFlag::None;
// Being assignable and taking an expression are marked separately. "AMPS" and "O1" have this flag
// with a plain value code, while "A" has the flag and ex(21). A new assignable row that is to take
// expressions needs both.
constexpr uint32_t kA = KeywordFlag::Assignable;
constexpr uint32_t kR = KeywordFlag::Reportable;
// Rows combine the flags with |, and none of them implies another: "WAIT" is only assignable, "CX"
// only readable, and "AMPS" assignable and reportable but not readable.
constexpr uint32_t kE = KeywordFlag::Readable;

// A code that also takes an expression ("22x" in the language's reference).
constexpr uint8_t ex(uint8_t code) {
  // The mark shares one byte with the code, so its bit must be one that no code uses. The codes go
  // up to 29 and between them take the bits 1, 2, 4, 8 and 16. rangeOfCode and wordsOfCode clear
  // the mark before they compare, so ex(22) and 22 permit the same numbers.
  return code | kExpressionAllowed;
}

// One row per keyword: name, form, flags, argument count, argument codes then the value code.
// clang-format off
constexpr std::array<KeywordRow, kKeywordCount> kRows = {{
    // The variables: user variables and "al", then "aw", then "ab"; value code, index code.
    {"",           kRegister,            kA | kE,        0, {ex(22), 7}},
    {"",           kRegister,            kA | kE,        0, {ex(19), 9}},
    {"",           kRegister,            kA | kE,        0, {ex(14), 13}},
    {"!",          kCommand,             kNone,          0, {}},
    {"BON",        kCommand,             kNone,          0, {}},
    {"BOFF",       kCommand,             kNone,          0, {}},
    {"BREAK",      kCommand,             kNone,          0, {}},
    {"BRKC",       kCommand,             kNone,          0, {}},
    {"BRKENG",     kCommand,             kNone,          0, {}},
    {"BRKF",       kCommand,             kNone,          0, {}},
    {"BRKG",       kCommand,             kNone,          0, {}},
    {"BRKI",       kCommand,             kNone,          0, {}},
    {"BRKRLS",     kCommand,             kNone,          0, {}},
    {"BRKSRV",     kCommand,             kNone,          0, {}},
    {"BRKTRJ",     kCommand,             kNone,          0, {}},
    {"CASE",       kCommand,             kNone,          0, {}},
    {"CI",         kCommand,             kNone,          0, {}},
    {"CMD",        kCommand,             kNone,          0, {}},
    {"CMD1",       kCommand,             kNone,          0, {}},
    {"DAT",        kCommand,             kNone,          0, {}},
    {"DAT1",       kCommand,             kNone,          0, {}},
    {"DD0",        kCommand,             kNone,          0, {}},
    {"DD1",        kCommand,             kNone,          0, {}},
    {"DE0",        kCommand,             kNone,          0, {}},
    {"DE1",        kCommand,             kNone,          0, {}},
    {"DEFAULT",    kCommand,             kNone,          0, {}},
    {"ECHO",       kCommand,             kNone,          0, {}},
    {"ECHO1",      kCommand,             kNone,          0, {}},
    {"ECHO_OFF",   kCommand,             kNone,          0, {}},
    {"ECHO_OFF1",  kCommand,             kNone,          0, {}},
    {"ELSE",       kCommand,             kNone,          0, {}},
    {"ELSEIF",     kCommand,             kNone,          0, {}},
    {"ENC0",       kCommand,             kNone,          0, {}},
    {"ENC1",       kCommand,             kNone,          0, {}},
    {"END",        kCommand,             kNone,          0, {}},
    {"ENDS",       kCommand,             kNone,          0, {}},
    {"ENDIF",      kCommand,             kNone,          0, {}},
    {"ES400",      kCommand,             kNone,          0, {}},
    {"ES1000",     kCommand,             kNone,          0, {}},
    {"FLON",       kCommand,             kNone,          0, {}},
    {"FLOFF",      kCommand,             kNone,          0, {}},
    {"G",          kCommand,             kNone,          0, {}},
    {"IF",         kCommand,             kNone,          0, {}},
    {"KGOFF",      kCommand,             kNone,          0, {}},
    {"KGON",       kCommand,             kNone,          0, {}},
    {"LIMD",       kCommand,             kNone,          0, {}},
    {"LIMH",       kCommand,             kNone,          0, {}},
    {"LIML",       kCommand,             kNone,          0, {}},
    {"LIMN",       kCommand,             kNone,          0, {}},
    {"LOAD",       kCommand,             kNone,          0, {}},
    {"LOCKP",      kCommand,             kNone,          0, {}},
    {"LOCKPROM",   kCommand,             kNone,          0, {}},
    {"LOOP",       kCommand,             kNone,          0, {}},
    {"MC",         kCommand,             kNone,          0, {}},
    {"MC2",        kCommand,             kNone,          0, {}},
    {"MC4",        kCommand,             kNone,          0, {}},
    {"MC8",        kCommand,             kNone,          0, {}},
    {"MD",         kCommand,             kNone,          0, {}},
    {"MD50",       kCommand,             kNone,          0, {}},
    {"MF0",        kCommand,             kNone,          0, {}},
    {"MF1",        kCommand,             kNone,          0, {}},
    {"MF2",        kCommand,             kNone,          0, {}},
    {"MF4",        kCommand,             kNone,          0, {}},
    {"MFR",        kCommand,             kNone,          0, {}},
    {"MP",         kCommand,             kNone,          0, {}},
    {"MS",         kCommand,             kNone,          0, {}},
    {"MS0",        kCommand,             kNone,          0, {}},
    {"MSR",        kCommand,             kNone,          0, {}},
    {"MT",         kCommand,             kNone,          0, {}},
    {"MTB",        kCommand,             kNone,          0, {}},
    {"MV",         kCommand,             kNone,          0, {}},
    {"MLC",        kCommand,             kNone,          0, {}},
    {"MLI",        kCommand,             kNone,          0, {}},
    {"MLO",        kCommand,             kNone,          0, {}},
    {"MLX",        kCommand,             kNone,          0, {}},
    {"OFF",        kCommand,             kNone,          0, {}},
    {"PID1",       kCommand,             kNone,          0, {}},
    {"PID2",       kCommand,             kNone,          0, {}},
    {"PID4",       kCommand,             kNone,          0, {}},
    {"PID8",       kCommand,             kNone,          0, {}},
    {"Q",          kCommand,             kNone,          0, {}},
    {"RCKS",       kCommand,             kNone,          0, {}},
    {"RCS",        kCommand,             kNone,          0, {}},
    {"RCS1",       kCommand,             kNone,          0, {}},
    {"RETURN",     kCommand,             kNone,          0, {}},
    {"RETURNF",    kCommand,             kNone,          0, {}},
    {"RETURNI",    kCommand,             kNone,          0, {}},
    {"RMODE",      kCommand,             kNone,          0, {}},
    {"RS2",        kCommand,             kNone,          0, {}},
    {"RS4",        kCommand,             kNone,          0, {}},
    {"RSP",        kCommand,             kNone,          0, {}},
    {"RUN",        kCommand,             kNone,          0, {}},
    {"RUN?",       kCommand,             kNone,          0, {}},
    {"RW",         kCommand,             kNone,          0, {}},
    {"SILENT",     kCommand,             kNone,          0, {}},
    {"SILENT1",    kCommand,             kNone,          0, {}},
    {"SLD",        kCommand,             kNone,          0, {}},
    {"SLE",        kCommand,             kNone,          0, {}},
    {"SLEEP",      kCommand,             kNone,          0, {}},
    {"SLEEP1",     kCommand,             kNone,          0, {}},
    {"STACK",      kCommand,             kNone,          0, {}},
    {"STUBA",      kCommand,             kNone,          0, {}},
    {"STUBB",      kCommand,             kNone,          0, {}},
    {"STUBC",      kCommand,             kNone,          0, {}},
    {"STUBD",      kCommand,             kNone,          0, {}},
    {"SWITCH",     kCommand,             kNone,          0, {}},
    {"TALK",       kCommand,             kNone,          0, {}},
    {"TALK1",      kCommand,             kNone,          0, {}},
    {"TWAIT",      kCommand,             kNone,          0, {}},
    {"UCP",        kCommand,             kNone,          0, {}},
    {"UDM",        kCommand,             kNone,          0, {}},
    {"ULIMDISABLE",kCommand,             kNone,          0, {}},
    {"ULIMENABLE", kCommand,             kNone,          0, {}},
    {"UP",         kCommand,             kNone,          0, {}},
    {"UPLOAD",     kCommand,             kNone,          0, {}},
    {"WAKE",       kCommand,             kNone,          0, {}},
    {"WAKE1",      kCommand,             kNone,          0, {}},
    {"WHILE",      kCommand,             kNone,          0, {}},
    {"X",          kCommand,             kNone,          0, {}},
    {"Z",          kCommand,             kNone,          0, {}},
    {"ZS",         kCommand,             kNone,          0, {}},
    {"Za",         kCommand,             kNone,          0, {}},
    {"Zb",         kCommand,             kNone,          0, {}},
    {"Zc",         kCommand,             kNone,          0, {}},
    {"Zd",         kCommand,             kNone,          0, {}},
    {"Ze",         kCommand,             kNone,          0, {}},
    {"Zf",         kCommand,             kNone,          0, {}},
    {"Zh",         kCommand,             kNone,          0, {}},
    {"Zl",         kCommand,             kNone,          0, {}},
    {"Zr",         kCommand,             kNone,          0, {}},
    {"Zs",         kCommand,             kNone,          0, {}},
    {"Zu",         kCommand,             kNone,          0, {}},
    {"Zv",         kCommand,             kNone,          0, {}},
    {"Zw",         kCommand,             kNone,          0, {}},
    {"Zy",         kCommand,             kNone,          0, {}},
    {"Zz",         kCommand,             kNone,          0, {}},
    {"@P",         kRegister,            kE,             0, {22}},
    {"@PE",        kRegister,            kE,             0, {22}},
    {"TS",         kRegister,            kE,             0, {22}},
    {"VER",        kRegister,            kE,             0, {22}},
    {"VOLTS",      kRegister,            kE,             0, {22}},
    {"@V",         kRegister,            kE,             0, {19}},
    {"PWM",        kRegister,            kE,             0, {19}},
    {"A",          kRegister,            kA | kR | kE,   0, {ex(21)}},
    {"CLK",        kRegister,            kA | kR | kE,   0, {ex(21)}},
    {"E",          kRegister,            kA | kR | kE,   0, {ex(21)}},
    {"ADDR",       kRegister,            kA | kE,        0, {ex(11)}},
    {"AINA",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AINB",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AINC",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AIND",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AINE",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AINF",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AING",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AINH",       kNumbered,            kR | kE,        1, {5, 15}},
    {"AMPS",       kRegister,            kA | kR,        0, {17}},
    {"AOUTA",      kComma,               kNone,          1, {8}},
    {"AOUTB",      kComma,               kNone,          1, {8}},
    {"AOUTC",      kComma,               kNone,          1, {8}},
    {"AOUTD",      kComma,               kNone,          1, {8}},
    {"AOUTE",      kComma,               kNone,          1, {8}},
    {"AOUTF",      kComma,               kNone,          1, {8}},
    {"AOUTG",      kComma,               kNone,          1, {8}},
    {"AOUTH",      kComma,               kNone,          1, {8}},
    {"BAUD",       kRegister,            kA,             0, {ex(23)}},
    {"BASE",       kRegister,            kA,             0, {ex(18)}},
    {"SIZE",       kRegister,            kA,             0, {ex(18)}},
    {"Ba",         kRegister,            kR | kE,        0, {3}},
    {"Bb",         kRegister,            kR | kE,        0, {3}},
    {"Bc",         kRegister,            kR | kE,        0, {3}},
    {"Bd",         kRegister,            kR | kE,        0, {3}},
    {"Be",         kRegister,            kR | kE,        0, {3}},
    {"Bf",         kRegister,            kR | kE,        0, {3}},
    {"Bh",         kRegister,            kR | kE,        0, {3}},
    {"Bi",         kRegister,            kR | kE,        0, {3}},
    {"Bk",         kRegister,            kR | kE,        0, {3}},
    {"Bl",         kRegister,            kR | kE,        0, {3}},
    {"Bm",         kRegister,            kR | kE,        0, {3}},
    {"Bo",         kRegister,            kR | kE,        0, {3}},
    {"Bp",         kRegister,            kR | kE,        0, {3}},
    {"Br",         kRegister,            kR | kE,        0, {3}},
    {"Bs",         kRegister,            kR | kE,        0, {3}},
    {"Bt",         kRegister,            kR | kE,        0, {3}},
    {"Bu",         kRegister,            kR | kE,        0, {3}},
    {"Bv",         kRegister,            kR | kE,        0, {3}},
    {"Bx",         kRegister,            kR | kE,        0, {3}},
    {"Bw",         kRegister,            kR | kE,        0, {3}},
    {"By",         kRegister,            kR | kE,        0, {3}},
    {"Bz",         kRegister,            kR | kE,        0, {3}},
    {"I1",         kRegister,            kR | kE,        0, {3}},
    {"I2",         kRegister,            kR | kE,        0, {3}},
    {"I3",         kRegister,            kR | kE,        0, {3}},
    {"I4",         kRegister,            kR | kE,        0, {3}},
    {"I5",         kRegister,            kR | kE,        0, {3}},
    {"I6",         kRegister,            kR | kE,        0, {3}},
    {"I7",         kRegister,            kR | kE,        0, {3}},
    {"I8",         kRegister,            kR | kE,        0, {3}},
    {"I9",         kRegister,            kR | kE,        0, {3}},
    {"I10",        kRegister,            kR | kE,        0, {3}},
    {"I11",        kRegister,            kR | kE,        0, {3}},
    {"I12",        kRegister,            kR | kE,        0, {3}},
    {"OF",         kRegister,            kR | kE,        0, {3}},
    {"C",          kNumbered,            kNone,          1, {16}},
    {"GOSUB",      kNumbered,            kNone,          1, {16}},
    {"GOTO",       kNumbered,            kNone,          1, {16}},
    {"CC",         kRegister,            kA | kE,        0, {ex(22)}},
    {"CF",         kRegister,            kA | kE,        0, {ex(22)}},
    {"CUR",        kRegister,            kA | kE,        0, {ex(22)}},
    {"FD",         kRegister,            kA | kE,        0, {ex(22)}},
    {"FDB",        kRegister,            kA | kE,        0, {ex(22)}},
    {"FLIM",       kRegister,            kA | kE,        0, {ex(22)}},
    {"FMB",        kRegister,            kA | kE,        0, {ex(22)}},
    {"LLA",        kRegister,            kA | kE,        0, {ex(22)}},
    {"LLB",        kRegister,            kA | kE,        0, {ex(22)}},
    {"LWA",        kRegister,            kA | kE,        0, {ex(22)}},
    {"LWB",        kRegister,            kA | kE,        0, {ex(22)}},
    {"MFRATIO",    kRegister,            kA | kE,        0, {ex(22)}},
    {"CCHN",       kCall,                kNone,          2, {25, 4}},
    {"CHN0",       kCommand,             kE,             0, {6}},
    {"CHN1",       kCommand,             kE,             0, {6}},
    {"LEN",        kCommand,             kE,             0, {6}},
    {"LEN1",       kCommand,             kE,             0, {6}},
    {"CTR",        kRegister,            kR | kE,        0, {22}},
    {"I",          kRegister,            kR | kE,        0, {22}},
    {"CX",         kRegister,            kE,             0, {9}},
    {"D",          kRegister,            kA | kR | kE,   0, {ex(22)}},
    {"KF",         kRegister,            kA | kR | kE,   0, {ex(22)}},
    {"KG",         kRegister,            kA | kR | kE,   0, {ex(22)}},
    {"P",          kRegister,            kA | kR | kE,   0, {ex(22)}},
    {"V",          kRegister,            kA | kR | kE,   0, {ex(22)}},
    {"DINA",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DINB",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DINC",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DIND",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DINE",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DINF",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DING",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DINH",       kNumbered,            kR | kE,        1, {8, 15}},
    {"DOUTA",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTB",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTC",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTD",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTE",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTF",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTG",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"DOUTH",      kNumberedWithValues,  kNone,          2, {8, ex(15)}},
    {"EPTR",       kRegister,            kA,             0, {ex(20)}},
    {"THD",        kRegister,            kA,             0, {ex(20)}},
    {"F",          kCommand,             kA | kR | kE,   0, {ex(15)}},
    {"GETCHR",     kCommand,             kE,             0, {14}},
    {"GETCHR1",    kCommand,             kE,             0, {14}},
    {"IA",         kRegister,            kR | kE,        0, {18}},
    {"KA",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KD",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KI",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KL",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KP",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KV",         kRegister,            kA | kR | kE,   0, {ex(18)}},
    {"KS",         kRegister,            kA | kR | kE,   0, {ex(15)}},
    {"MFDIV",      kRegister,            kA | kE,        0, {ex(19)}},
    {"MFMUL",      kRegister,            kA | kE,        0, {ex(19)}},
    {"MOD",        kRegister,            kA | kR | kE,   0, {ex(29)}},
    {"O",          kRegister,            kA,             0, {ex(22)}},
    {"O1",         kRegister,            kA | kR | kE,   0, {3}},
    {"O2",         kRegister,            kA | kR | kE,   0, {3}},
    {"O3",         kRegister,            kA | kR | kE,   0, {3}},
    {"O4",         kRegister,            kA | kR | kE,   0, {3}},
    {"O5",         kRegister,            kA | kR | kE,   0, {3}},
    {"O6",         kRegister,            kA | kR | kE,   0, {3}},
    {"O7",         kRegister,            kA | kR | kE,   0, {3}},
    {"O8",         kRegister,            kA | kR | kE,   0, {3}},
    {"OA",         kRegister,            kA | kR | kE,   0, {15}},
    {"OCHN",       kCall,                kNone,          7, {25, 4, 26, 23, 3, 24, 27}},
    {"PRINT",      kPrint,               kNone,          0, {}},
    {"PRINT1",     kPrint,               kNone,          0, {}},
    {"PRINTA",     kPrint,               kNone,          0, {}},
    {"PRINTB",     kPrint,               kNone,          0, {}},
    {"PRINTC",     kPrint,               kNone,          0, {}},
    {"PRINTD",     kPrint,               kNone,          0, {}},
    {"PRINTE",     kPrint,               kNone,          0, {}},
    {"PRINTF",     kPrint,               kNone,          0, {}},
    {"PRINTG",     kPrint,               kNone,          0, {}},
    {"PRINTH",     kPrint,               kNone,          0, {}},
    {"RES",        kRegister,            kA,             0, {ex(15)}},
    {"S",          kCommand,             kR | kE,        0, {15}},
    {"SADDR",      kNumbered,            kNone,          1, {11}},
    {"SLN",        kRegister,            kA | kE,        0, {22}},
    {"SLP",        kRegister,            kA | kE,        0, {22}},
    {"T",          kRegister,            kA | kR | kE,   0, {ex(19)}},
    {"TEMP",       kRegister,            kE,             0, {14}},
    {"THS",        kRegister,            kA | kE,        0, {ex(20)}},
    {"TH",         kRegister,            kA | kE,        0, {ex(15)}},
    {"U",          kRegister,            kR | kE,        0, {12}},
    {"UA",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UB",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UC",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UD",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UE",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UF",         kRegister,            kA | kR,        0, {ex(3)}},
    {"UAA",        kRegister,            kR | kE,        0, {17}},
    {"UBA",        kRegister,            kR | kE,        0, {17}},
    {"UCA",        kRegister,            kR | kE,        0, {17}},
    {"UDA",        kRegister,            kR | kE,        0, {17}},
    {"UEA",        kRegister,            kR | kE,        0, {17}},
    {"UFA",        kRegister,            kR | kE,        0, {17}},
    {"UGA",        kRegister,            kR | kE,        0, {17}},
    {"UAI",        kCommand,             kE,             0, {3}},
    {"UAO",        kCommand,             kE,             0, {3}},
    {"UBI",        kCommand,             kE,             0, {3}},
    {"UBO",        kCommand,             kE,             0, {3}},
    {"UCI",        kCommand,             kE,             0, {3}},
    {"UCO",        kCommand,             kE,             0, {3}},
    {"UDI",        kCommand,             kE,             0, {3}},
    {"UDO",        kCommand,             kE,             0, {3}},
    {"UEI",        kCommand,             kE,             0, {3}},
    {"UEO",        kCommand,             kE,             0, {3}},
    {"UFI",        kCommand,             kE,             0, {3}},
    {"UFO",        kCommand,             kE,             0, {3}},
    {"UGI",        kCommand,             kE,             0, {3}},
    {"UGO",        kCommand,             kE,             0, {3}},
    {"UG",         kCommand,             kNone,          0, {ex(3)}},
    {"UHA",        kRegister,            kE,             0, {17}},
    {"UIA",        kRegister,            kE,             0, {17}},
    {"UJA",        kRegister,            kE,             0, {17}},
    {"UKA",        kRegister,            kE,             0, {17}},
    {"ULA",        kRegister,            kE,             0, {17}},
    {"VD",         kRegister,            kA,             0, {21}},
    {"VL",         kRegister,            kA,             0, {17}},
    {"VLD",        kCall,                kNone,          2, {28, 20}},
    {"VST",        kCall,                kNone,          2, {28, 20}},
    {"WAIT",       kRegister,            kA,             0, {ex(21)}},
}};
// clang-format on

constexpr bool namesAreUnique() {
  // The three variable rows at the top share the empty name and are left out, as they would fail
  // both the length test and the uniqueness test. The same 3 stands in the loop below and in
  // nameIndex, so another unnamed row at the top means changing it in all these places.
  std::array<std::string_view, kKeywordCount - 3> names{};
  for (size_t i = 3; i < kRows.size(); ++i) {
    // The bound of 20 is the one findKeyword uses to turn long words away without a search. A row
    // with a longer name could not be found there, so it is refused while compiling. The longest
    // name in the table, "ULIMDISABLE", has 11 bytes.
    if (kRows[i].name.empty() || kRows[i].name.size() >= 20) return false;
    // Moved down by three so that the names fill the array from 0. Places left empty would hold
    // equal empty names, and the check would report them as duplicates.
    names[i - 3] = kRows[i].name;
  }
  // Sorting brings equal names next to each other, so one pass over the neighbours finds a
  // duplicate. It works on a copy because the order of kRows fixes the row numbers. Case counts:
  // "ZS" and "Zs" are two names and pass.
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}
// Without this check a second row with the same name would compile and be lost: nameIndex keeps
// the first row it meets for a name, so findKeyword could not return the later one.
static_assert(namesAreUnique(), "keyword names must be unique, non-empty and below 20 bytes");

// Looks at all rows, the three unnamed ones included, since they have a form and codes like the
// others.
constexpr bool formsHaveOneBit() {
  for (const KeywordRow& row : kRows) {
    const auto bits = static_cast<uint32_t>(row.form);
    // bits & (bits - 1) clears the lowest set bit, so it gives 0 when there was only one: 4 & 3 is
    // 0, while 6 & 5 is 4. Zero has no bit to clear and would pass that test, so it is asked for
    // first.
    if (bits == 0 || (bits & (bits - 1)) != 0) return false;
    // The value code stands right behind the argument codes, at index argumentCount. The highest
    // count allowed is therefore 11, with the value code at index 11. "OCHN" comes closest: its
    // seven argument codes take the indexes 0 to 6.
    if (row.argumentCount < 0 || row.argumentCount >= 12) return false;
  }
  return true;
}
static_assert(formsHaveOneBit(), "every row has one form and room for its value code");

// Ties a code to the lowest and highest number it permits. Both ends belong to the range: code 24
// is {8, 8} and permits just the number 8.
struct RangeEntry {
  uint8_t code;
  ValueRange range;
};

// Codes stand here without the expression mark. 25, 26 and 27 are absent because they permit
// words, and 28, used by "VLD" and "VST", has neither a range nor words. A code plus 100 is the
// number of its out-of-range message in diagnostics.cpp, except for 22, which spans all of int32_t
// and has no message. Its lower end is written -2147483647 - 1 because 2147483648 does not fit in
// an int. Code 23 gives only the two ends, so 2401 lies within it as well.
constexpr RangeEntry kRanges[] = {
    {3, {0, 1}},           {4, {0, 2}},
    {5, {1, 4}},           {6, {0, 15}},
    {7, {0, 50}},          {8, {0, 63}},
    {9, {0, 101}},         {10, {2, 100}},
    {11, {0, 120}},        {12, {0, 127}},
    {13, {0, 203}},        {14, {-128, 127}},
    {15, {0, 255}},        {16, {0, 999}},
    {17, {0, 1023}},       {18, {0, 32767}},
    {19, {-32768, 32767}}, {20, {0, 65535}},
    {21, {0, 2147483647}}, {22, {-2147483647 - 1, 2147483647}},
    {23, {2400, 38400}},   {24, {8, 8}},
    {29, {0, 16777215}},
};

// These words overlap with the keywords: "RS2" and "RS4" also have command rows of their own,
// while "IIC" has none. The meaning depends on whether the word is read as an argument of code 25
// or looked up with findKeyword.
constexpr std::string_view kCommunicationTypes[] = {"RS2", "RS4", "IIC"};
// "I", "O" and "E" are register names in the table as well; "N" is not a keyword.
constexpr std::string_view kParities[] = {"I", "N", "O", "E"};
// "C" is also a numbered keyword and "D" a register, so finding a row for such a word does not
// rule it out as an argument of code 27.
constexpr std::string_view kCommunicationSpecs[] = {"C", "D", "M"};

// Gives the map from a name to its row number. The keys are views of the string literals in kRows,
// which last as long as the program, so the map holds no text of its own and the views cannot
// dangle.
const std::unordered_map<std::string_view, int16_t>& nameIndex() {
  // The lambda fills the map at the first call, and C++ makes other threads wait until it is done.
  // As the map is local to the function, a lookup made while another file's globals are being
  // initialised still finds it complete; kRows is a compile-time constant and is ready before
  // that.
  static const std::unordered_map<std::string_view, int16_t> index = [] {
    std::unordered_map<std::string_view, int16_t> map;
    // Makes room for all rows up front, three more than are entered, so that the map is not
    // rehashed while it fills.
    map.reserve(kRows.size());
    // Starts behind the three unnamed rows, so an empty word cannot lead to a variable. The number
    // stored is the index in kRows itself, not the place among the named rows: "!" is 3 and "BON"
    // is 4. Storing it as int16_t limits the table to 32768 rows.
    for (size_t i = 3; i < kRows.size(); ++i)
      map.emplace(kRows[i].name, static_cast<int16_t>(i));
    return map;
  }();
  return index;
}

}  // namespace

// The span points at the table itself, not at a copy, and stays valid for the whole run. It
// includes the unnamed rows 0 to 2, which a caller that goes through the keywords by name has to
// pass over.
std::span<const KeywordRow, kKeywordCount> keywordTable() {
  return kRows;
}

// The index is not checked: row must lie from 0 to kKeywordCount - 1, so a result of findKeyword
// has to be compared with kNoRow before it is passed in. Rows 0 to 2 are valid here although
// findKeyword never returns them; the variables have to be reached by number.
const KeywordRow& keywordRow(int16_t row) {
  return kRows[static_cast<size_t>(row)];
}

// Matches the whole word, with case respected, so the caller has to cut the word out first. "GOTO"
// is found but "GOTO5" is not, because the number of a numbered keyword is not part of its name.
// The digit in "MC2" or "O1" is part of the name, and so are the signs in "@P" and "RUN?".
int16_t findKeyword(std::string_view word) {
  // The index has no empty name and none of 20 bytes or more, so a search would give the same
  // answer. Returning here saves hashing a long word.
  if (word.empty() || word.size() >= 20) return kNoRow;
  const auto& index = nameIndex();
  const auto it = index.find(word);
  return it == index.end() ? kNoRow : it->second;
}

// Takes a code with or without the expression mark. Having no range is an ordinary answer, not a
// failure: 25, 26 and 27 stand for words and 28 is in neither list, so the caller has to test the
// result before using its ends.
std::optional<ValueRange> rangeOfCode(uint8_t code) {
  // The ~ works on an int and sets the high bits too; the cast brings the mask back to one byte.
  // With the mark left in, ex(15) would not match the entry for 15 and would seem to have no
  // range.
  code &= static_cast<uint8_t>(~kExpressionAllowed);
  // The codes start at 3 and leave a gap between 24 and 29, so an entry is found by comparing
  // codes and not by using the code as an index.
  for (const RangeEntry& entry : kRanges)
    if (entry.code == code) return entry.range;
  return std::nullopt;
}

// The counterpart of rangeOfCode for arguments that are words. "OCHN" needs both: of its codes 25,
// 4, 26, 23, 3, 24 and 27, the first, third and last give words here, and the others give the
// ranges 0 to 2, 2400 to 38400, 0 to 1 and 8 to 8. The spans point at constant arrays, so a caller
// may keep them.
std::span<const std::string_view> wordsOfCode(uint8_t code) {
  switch (code & ~kExpressionAllowed) {
    case 25:
      return kCommunicationTypes;
    case 26:
      return kParities;
    case 27:
      return kCommunicationSpecs;
    // An empty span means that the code lists no words. Numeric codes end here, and so does 28, so
    // an empty answer alone does not prove that rangeOfCode has a range for the code.
    default:
      return {};
  }
}

const ControlRows& controlRows() {
  // Made at the first call and then shared by all callers, who can only read it. As with the name
  // index, a local static is ready whenever the first caller arrives, even during the start-up of
  // another file's globals.
  static const ControlRows rows;
  return rows;
}

}  // namespace dri
