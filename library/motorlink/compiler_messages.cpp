// The compiler's message texts as the program editors show them, by message code: errors 1 to
// 41, the fatal error 70 and the warnings. Texts are kept exactly, double blanks and the
// typographic quotes around keywords included (UTF-8).
#include "library/motorlink/single_motor_program.h"

namespace korrin {

const CompilerMessage kCompilerMessages[64] = {
    {1, "New Line in constant string."},                   // ER_NEWLINEINSTRING
    {2, "'(' expected."},                                  // ER_OPENPXPTD
    {3, "')' expected."},                                  // ER_CLOSEPXPTD
    {4, "Number expected."},                               // ER_NUMXPTD
    {5, " \" expected."},                                  // ER_QUOTXPTD
    {6, "',' expected."},                                  // ER_COMMAXPTD
    {7, "End of program."},                                // ER_END
    {8, "String Expected."},                               // ER_STRXPTD
    {9, "# Expected."},                                    // ER_NUMSIGNXPTD
    {10, "Communication Type Expected.  (RS2,RS4,IIC)."},  // ER_COMTYPEXPTD
    {11, "Parity Expected (I,N,O,E)."},                    // ER_PARITYEXPTD
    {12, "Communication Type Expected (C,D,M)."},          // communication type letter missing
    {13, "User Parameter Expected."},                      // ER_UPARAMXPTD
    {14, "Invalid number of parameters."},                 // ER_INVALIDNOPARAM
    {15, "Invalid Expression Term."},                      // ER_INVALIDEXPTERM
    {16, "'[' expected."},                                 // ER_OBRACKETXPTD
    {17, "']' expected."},                                 // ER_CBRACKETXPTD
    {18, "Invalid Index."},                                // ER_INVALIDINDEX
    {19, "Invalid Expression."},                           // ER_INVALIDEXP
    {20, "Syntax error."},                                 // ER_SYNTAX
    {21, "Too many Errors."},                              // ER_2MANYERRORS
    {22, "Too many Warnings."},                            // ER_2MANYWARNINGS
    {23, "Lvalue required."},                              // ER_LVALUE
    {24, "‘END’ expected."},                               // ER_ENDXPTD
    {25, "Destination label not found."},                  // ER_DESTINATION
    {26, "Illegal ‘IF’ without matching ‘ENDIF’."},        // ER_IFWOENDIF
    {27, "Illegal 'ELSEIF' without matching 'IF'."},       // ER_ELSEIFWOIF
    {28, "Illegal 'ELSE' without matching 'IF'."},         // ER_ELSEWOIF
    {29, "More than one 'ELSE'."},                         // ER_2ELSE
    {30, "Illegal 'ELSEIF' after 'ELSE'."},                // ER_ELSEIFAFTERELSE
    {31, "Illegal 'ENDIF' without matching 'IF'."},        // ER_ENDIFWOIF
    {32, "Illegal 'WHILE' without matching 'LOOP'."},      // ER_WHILEWOLOOP
    {33, "Illegal ‘LOOP’ without matching ‘WHILE’."},      // ER_LOOPWOWHILE
    {34, "Illegal ‘SWITCH’ without matching ‘ENDS’."},     // ER_SWITCHWOENDS
    {35, "‘CASE’ Expected."},                              // ER_CASEXPTD
    {36, "Illegal ‘CASE’ without matching ‘SWITCH’"},      // ER_CASEWOSWITCH
    {37, "Illegal ‘DEFAULT’ without matching ‘SWITCH’."},  // ER_DEFAULTWOSWITCH
    {38, "Illegal ‘CASE’ after ‘DEFAULT’"},                // ER_CASEAFTERDEFAULT
    {39, "More than one 'DEFAULT'."},                      // ER_2DEFAULTS
    {40, "Illegal ‘ENDS’ without matching ‘SWITCH’."},     // ER_ENDSWOSWITCH
    {41, "Illegal 'BREAK' without 'WHILE' or 'SWITCH'."},  // ER_BADBREAK
    {70, "Too many nested keywords.  Cannot continue!"},   // FER_NESTING
    {103, "Constant out of range.  (0 or 1)."},            // WR_OTU1B
    {104, "Constant out of range.  (0 .. 2)."},            // WR_OT0TO2
    {105, "Constant out of range.  (1 .. 4)."},            // WR_OT1TO4
    {106, "Constant out of range.  (0 .. 15)."},           // WR_OTU4B
    {107, "Constant out of range.  (0 .. 50)."},           // WR_OTI32
    {108, "Constant out of range.  (0 .. 63)."},           // WR_OTU6B
    {109, "Constant out of range.  (0 .. 101)."},          // WR_OTI16
    {110, "Constant out of range.  (2 .. 100)."},          // WR_OT2TO100
    {111, "Constant out of range.  (0 .. 120)."},          // WR_OT0TO120
    {112, "Constant out of range.  (0 .. 127)."},          // WR_OTU7B
    {113, "Constant out of range.  (0 .. 203)."},          // WR_OTI8
    {114, "Constant out of range.  (-128 .. 127)."},       // WR_OTS8B
    {115, "Constant out of range.  (0 .. 255)."},          // WR_OTU8B
    {116, "Constant out of range.  (0 .. 999)."},          // WR_OT0TO999
    {117, "Constant out of range.  (0 .. 1023) ."},        // WR_OTU10B
    {118, "Constant out of range.  (0 .. 32767)."},        // WR_OTU15B
    {119, "Constant out of range.  (-32768 .. 32767)."},   // WR_OTS16B
    {120, "Constant out of range.  (0 .. 65535)."},        // WR_OTU16B
    {121, "Constant out of range.  (0 .. 2147483647)."},   // WR_OTU31B
    {123, "A bit rate value expected."},                   // WR_OTBR
    {124, "Constant out of range.  (Only 8)."},            // WR_OT8
    {129, "Possible loss of data.  (Range mismatch.)"},    // WR_DATARANGE
};

}  // namespace korrin
