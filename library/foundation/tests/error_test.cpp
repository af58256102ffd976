/*
 * Tests an object that plays two parts: a set of argument checks that raise automation errors with
 * fixed sentences, and a record of an error whose members can be read and written by name. One
 * helper turns a raised error into its description and a silent check into nullopt, so a table of
 * cases can compare both results in the same way. The checks take the motor count and the programs
 * folder from outside: the table test supplies fixed ones, while the library test takes them from
 * a library and changes them between calls.
 */
#include "library/foundation/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "platform/member_table.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::Variant;

// The description a check raised, or nullopt when it passed; a check must raise 11 only.
std::optional<std::string> outcome(const std::function<void()>& check) {
  // The expectations in the handler do not stop the function, so a wrong number is reported and
  // the description still comes back for comparison. An exception of another type is not caught
  // here and fails the calling test.
  try {
    check();
    return std::nullopt;
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::INVALID_ARGUMENTS);
    EXPECT_EQ(e.helpContext(), 0);
    EXPECT_EQ(e.helpFile(), "");
    return e.description();
  }
}

// The array covers lower to lower + count - 1: (3, 3) gives 3 To 5, (-1, 1) gives the single index
// -1, and a count of 0 leaves no valid index.
Variant array(tavlo::VarType type, int32_t lower, int32_t count) {
  return Variant(
      std::make_shared<tavlo::VariantArray>(type, std::vector<tavlo::ArrayBound>{{lower, count}}));
}

TEST(ErrorTest, ChecksPassOrRaiseTheirExactSentence) {
  // Three motors make 1 to 3 the valid axes; 0 passes when the second argument is true, and 4
  // fails even then. The folder goes in front of the program's name, so "cut.bas" is reported as
  // /opt/tavlo/programs/cut.bas.
  const Error e(Error::Surroundings{[] { return 3; }, "/opt/tavlo/programs"});
  const std::string baud =
      "Invalid baudrate is specified.Valid values are 110, 300, 600, 1200, 2400, 9600 (default), "
      "14400, 19200, 28800, 38400, 56000, 128000 or 256000.";
  const Variant ints = array(tavlo::VarType::Integer, 3, 3);  // 3 To 5
  const Variant longs = array(tavlo::VarType::Long, 0, 2);
  const Variant doubles = array(tavlo::VarType::Double, -1, 1);
  const Variant singles = array(tavlo::VarType::Single, 1, 4);
  struct Case {
    const char* name;
    std::function<void()> check;
    // nullopt, written {} in the table, means that the check must pass. A text must match the
    // raised sentence to the character, including the double space that an empty argument leaves.
    std::optional<std::string> raised;
  };
  // Numeric limits are tried at the edge and just past it, such as 32000 and 32001 for the
  // position error. The NaN case guards the form of the comparison: NaN <= 0 is false, so a check
  // that refuses on that condition would let NaN pass. Words are matched with their case ("ABC" is
  // not found in "xabcx"), coordinate systems without it ("User" passes), and an empty word counts
  // as found. The lambdas hold references to e and the arrays, so the table must not outlive them.
  const Case cases[] = {
      {"object set", [&] { e.validateObject(std::make_shared<Error>()); }, {}},
      {"object empty", [&] { e.validateObject(nullptr); },
       "Object is uninitialized. Please assign a new object to the variable."},
      {"log level 4", [&] { e.validateLogLevels(4); }, {}},
      {"log level 0", [&] { e.validateLogLevels(0); }, {}},
      {"log level 5", [&] { e.validateLogLevels(5); },
       "Log levels can only be 0, 1 (default), 2, 3, 4."},
      {"log level -1", [&] { e.validateLogLevels(-1); },
       "Log levels can only be 0, 1 (default), 2, 3, 4."},
      {"word in other case", [&] { e.validateDisallowedWord("xabcx", "ABC"); }, {}},
      {"word found", [&] { e.validateDisallowedWord("xabcx", "abc"); },
       "Disallowed word abc appears in xabcx"},
      {"empty word", [&] { e.validateDisallowedWord("text", ""); },
       "Disallowed word  appears in text"},
      {"axis 1", [&] { e.validateAxis(1, false); }, {}},
      {"axis 3", [&] { e.validateAxis(3, false); }, {}},
      {"axis 0", [&] { e.validateAxis(0, false); }, "Motor Index 0 is invalid."},
      {"axis 0 all", [&] { e.validateAxis(0, true); }, {}},
      {"axis 4", [&] { e.validateAxis(4, true); }, "Motor Index 4 is invalid."},
      {"axis -1", [&] { e.validateAxis(-1, true); }, "Motor Index -1 is invalid."},
      {"system world", [&] { e.validateCoordinateSystem("world"); }, {}},
      {"system User", [&] { e.validateCoordinateSystem("User"); }, {}},
      {"system empty", [&] { e.validateCoordinateSystem(""); },
       "Coordinate system can only be WORLD or USER.  is not a valid name."},
      {"system TOOL", [&] { e.validateCoordinateSystem("TOOL"); },
       "Coordinate system can only be WORLD or USER. TOOL is not a valid name."},
      {"program missing", [&] { e.validateProgram("cut.bas"); },
       "Program /opt/tavlo/programs/cut.bas is not found."},
      {"position error 0", [&] { e.validateMaxPositionError(0); },
       "MaxPositionError (1 to 32000) is out of bounds."},
      {"position error 32000", [&] { e.validateMaxPositionError(32000); }, {}},
      {"position error 32001", [&] { e.validateMaxPositionError(32001); },
       "MaxPositionError (1 to 32000) is out of bounds."},
      {"current 0", [&] { e.validateMaxCurrent(0); }, {}},
      {"current 1023", [&] { e.validateMaxCurrent(1023); }, {}},
      {"current 1024", [&] { e.validateMaxCurrent(1024); },
       "MaxCurrent (0 to 1023) is out of bounds."},
      {"acceleration 0.1", [&] { e.validateAcceleration(0.1); }, {}},
      {"acceleration 0", [&] { e.validateAcceleration(0); },
       "Acceleration has to be positive number."},
      {"acceleration NaN", [&] { e.validateAcceleration(std::nan("")); },
       "Acceleration has to be positive number."},
      {"speed 0", [&] { e.validateSpeed(0); }, "Speed has to be positive number."},
      {"speed -1", [&] { e.validateSpeed(-1); }, "Speed has to be positive number."},
      {"speed 5", [&] { e.validateSpeed(5); }, {}},
      {"baud 56000", [&] { e.validateBaudRate(56000); }, {}},
      {"baud 128000", [&] { e.validateBaudRate(128000); }, {}},
      {"baud 110", [&] { e.validateBaudRate(110); }, {}},
      {"baud 57600", [&] { e.validateBaudRate(57600); }, baud},
      {"baud 115200", [&] { e.validateBaudRate(115200); }, baud},
      {"radius 0", [&] { e.validateCornerRadius(0); }, {}},
      {"radius -0.5", [&] { e.validateCornerRadius(-0.5); },
       "Corner radius can not be negative number."},
      {"percent 0", [&] { e.validatePercentage(0); }, {}},
      {"percent 100", [&] { e.validatePercentage(100); }, {}},
      {"percent 100.5", [&] { e.validatePercentage(100.5); },
       "Percentage (0 to 100) is out of bounds."},
      {"percent -0.1", [&] { e.validatePercentage(-0.1); },
       "Percentage (0 to 100) is out of bounds."},
      {"direction 1", [&] { e.validateDirection(1); }, {}},
      {"direction -1", [&] { e.validateDirection(-1); }, {}},
      {"direction 0", [&] { e.validateDirection(0); }, "Direction value can only be +1 or -1."},
      {"binary 1", [&] { e.validateBinary(1); }, {}},
      {"binary 2", [&] { e.validateBinary(2); }, "Status value can only be 0 or 1."},
      {"binary -1", [&] { e.validateBinary(-1); }, "Status value can only be 0 or 1."},
      {"integers 3", [&] { e.validateIntegerArrayBounds(ints, 3); }, {}},
      {"integers 5", [&] { e.validateIntegerArrayBounds(ints, 5); }, {}},
      {"integers 2", [&] { e.validateIntegerArrayBounds(ints, 2); },
       "Index 2 is out of bound of the array"},
      {"integers 6", [&] { e.validateIntegerArrayBounds(ints, 6); },
       "Index 6 is out of bound of the array"},
      {"longs 1", [&] { e.validateLongArrayBounds(longs, 1); }, {}},
      {"longs 2", [&] { e.validateLongArrayBounds(longs, 2); },
       "Index 2 is out of bound of the array"},
      {"doubles -1", [&] { e.validateDoubleArrayBounds(doubles, -1); }, {}},
      {"doubles 0", [&] { e.validateDoubleArrayBounds(doubles, 0); },
       "Index 0 is out of bound of the array"},
      {"singles 4", [&] { e.validateSingleArrayBounds(singles, 4); }, {}},
      {"singles 0", [&] { e.validateSingleArrayBounds(singles, 0); },
       "Index 0 is out of bound of the array"},
      {"empty array", [&] { e.validateLongArrayBounds(array(tavlo::VarType::Long, 0, 0), 0); },
       "Index 0 is out of bound of the array"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(c.check), c.raised) << c.name;
}

// Index 1 lies within 0 to 2, so the refusal can come from the element type alone. It carries the
// type mismatch number and not the 11 of a failed check, which is why outcome() cannot be used
// here.
TEST(ErrorTest, ArrayChecksRefuseAnArrayOfAnotherType) {
  const Error e;
  try {
    e.validateIntegerArrayBounds(array(tavlo::VarType::Double, 0, 3), 1);
    FAIL();
  } catch (const tavlo::AutomationError& error) {
    EXPECT_EQ(error.number(), tavlo::ErrorNumber::TypeMismatch);
  }
}

// Member names are matched without regard to case: "Line" must reach what line() returns, and
// "COLUMN" what was assigned as "column". Values written by name are read back through the typed
// getters and by name.
TEST(ErrorTest, RecordMembersAreReadAndWrittenByName) {
  auto record = std::make_shared<Error>();
  EXPECT_EQ(record->code(), 0);
  EXPECT_EQ(record->message(), "");
  tavlo::assignMember(*record, "Line", Variant(int32_t{12}));
  tavlo::assignMember(*record, "column", Variant(int32_t{4}));
  tavlo::assignMember(*record, "message", Variant("Unknown keyword"));
  EXPECT_EQ(record->line(), 12);
  EXPECT_EQ(tavlo::getMember(*record, "COLUMN").toLong(), 4);
  EXPECT_EQ(tavlo::getMember(*record, "message").toString(), "Unknown keyword");
}

TEST(ErrorTest, LibraryCheckerFollowsTheChainAndTheProgramsFolder) {
  tavlo::testing::TempLibrary lib;
  Error& e = *lib.library().error();
  // No motors: only 0 with the all-motors index passes.
  EXPECT_TRUE(outcome([&] { e.validateAxis(0, true); }) == std::nullopt);
  EXPECT_EQ(outcome([&] { e.validateAxis(1, false); }), "Motor Index 1 is invalid.");
  // The count is read at every call.
  auto motors = lib.library().linearSlides()->motors();
  // Two motors move the highest valid axis from 0 to 2 for the same checker, so a count kept from
  // the library's start would fail the next two expectations.
  motors->add(Variant("motor 1"), "1");
  motors->add(Variant("motor 2"), "2");
  EXPECT_TRUE(outcome([&] { e.validateAxis(2, false); }) == std::nullopt);
  EXPECT_EQ(outcome([&] { e.validateAxis(3, false); }), "Motor Index 3 is invalid.");

  EXPECT_EQ(outcome([&] { e.validateProgram("run.bas"); }),
            "Program " + lib.file("programs/run.bas") + " is not found.");
  // Writing the file between two calls with the same name turns the refusal into a pass, so the
  // check has to look at the disk at every call.
  lib.folder().write("programs/run.bas", "Sub Main\r\nEnd Sub\r\n");
  EXPECT_TRUE(outcome([&] { e.validateProgram("run.bas"); }) == std::nullopt);

  // Through the member table, as scripts call it.
  std::vector<Variant> args{Variant(int16_t{9}), Variant(false)};
  try {
    // Axis 9 is above the two motors added earlier. The error must come through the member table
    // with its number and sentence unchanged.
    tavlo::invokeMember(e, "validateAxis", tavlo::MemberKind::Method, args);
    FAIL();
  } catch (const tavlo::AutomationError& error) {
    EXPECT_EQ(error.number(), 11);
    EXPECT_EQ(error.description(), "Motor Index 9 is invalid.");
  }
}

}  // namespace
}  // namespace korrin
