// Conformance of the script interface: each object's list against the published reference
// lists of the user-program interface (names, slot order, parameter names, types, defaults,
// results, and how a program's call runs), and every bound member table against the interface.
#include "library/script/script_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/datasets/data_set.h"
#include "library/import/excel.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/script/commands.h"
#include "library/script/dev_commands.h"
#include "library/script/external.h"
#include "library/script/hmi.h"
#include "library/script/script_binding.h"
#include "library/script/serial.h"
#include "library/script/vision.h"
#include "platform/automation_error.h"

namespace korrin {
namespace {

// The reference lists, transcribed from the user-program documentation in the form
// describeMember writes: member | kind | parameters | result [| wait or long]. The lines of an
// object are in slot order; its header names how its methods take their arguments (ByRef or
// ByVal; an assigned property value always passes by value).
constexpr const char* kReferenceLists = R"(
[Commands -tavlo. ByRef]
LogMessage | method | message String; level Integer = 1 | -
MotorStatus | method | motorIndex Integer | MotorStatus
WaitForStop | method | motorIndex Integer = 0; monitorMotorIndex Integer = -1; monitorInputSwitch String = ""; monitorInputSwitchStatus Integer = 1; decelerate Boolean = True; timeOutSeconds Long = -1 | Boolean | wait
StopMotion | method | motorIndex Integer = 0; decelerate Boolean = True | -
DoRelativeMove | method | motorIndex Integer; relativeMoveDistance Double; speed Double; acceleration Double | -
DoPositionMove | method | motorIndex Integer; absolutePosition Double; speed Double; acceleration Double | -
DoVelocityMove | method | motorIndex Integer; direction Integer; speed Double; acceleration Double | -
DoLine | method | toPoint Point; speed Double; acceleration Double | - | long
DoPath | method | Path Path; speed Double; acceleration Double; cornerRadius Double = 0 | - | long
AppendPaths | method | first Path; second Path = Nothing | Path
BeginningPathPoint | method | Path Path | Point
CurrentPoint | method | - | Point
Calibrate | method | motorIndex Integer = 0; direction Integer = -1; force Boolean = False; speed Double = -1; acceleration Double = -1 | - | long
Reset | method | - | -
WaitForSwitch | method | motorIndex Integer; inputSwitch String; status Integer; timeOutSeconds Long = -1 | Boolean | wait
SetSwitch | method | motorIndex Integer; outputSwitch String; status Integer | -
CheckSwitch | method | motorIndex Integer; switchName String; isInputSwitch Boolean = True | Integer
SetServoOff | method | motorIndex Integer; autoBrake Boolean = True | -
RunDiagnostics | method | - | Boolean | long
SaveValue | method | key String; value String; isPersistence Boolean = False | -
GetValue | method | key String | String
RemoveValue | method | key String | -
StartTimer | method | timerKey String | -
ElapsedTimer | method | timerKey String; resetTimer Boolean = False | Double
ShiftAxis | method | xShift Double = 0; yShift Double = 0; zShift Double = 0; isChained Boolean = False | -
RotateAxis | method | angle Double = 0; aroundAxis Integer = 1; isChained Boolean = False | -
RotateAxisAroundPoint | method | aroundPoint Point = Nothing; angle Double = 0; aroundAxis Integer = 1; isChained Boolean = False | -
ScaleAxis | method | xScale Double = 1; yScale Double = 1; zScale Double = 1; isChained Boolean = False | -
ReversePath | method | xReverse Boolean = True; yReverse Boolean = True; zReverse Boolean = True | -
ReflectAxis | method | xReflection Boolean = False; yReflection Boolean = False; zReflection Boolean = False; isChained Boolean = False | -
ApplyTransformation | method | - | -
ApplyTransformationToDataset | method | tmpDataset DataSet | -
ApplyTransformationToPath | method | tmpPath Path | -
ApplyTransformationToPoint | method | tmpPoint Point | -
CurrentCoordinateSystem | method | systemName String | Boolean
MinOfPath | method | Path Path; axis Integer | Double
MaxOfPath | method | Path Path; axis Integer | Double
StartProgram | method | programName String | -
StopProgram | method | programName String = "" | -
SendMail | method | smtpServer String; recipient String; message String | - | wait

[DevCommands -tavlodev. ByRef]
WriteDrivonCommand | method | motorIndex Integer; motorCommand String | -
ReadDrivonResponse | method | - | String

[Hmi -hmi. ByVal]
SaveIO | method | - | -
WriteBinary | method | ioNumber Integer; value Integer | -
ReadBinary | method | ioNumber Integer | Integer
WriteRegister | method | ioNumber Integer; value Long | -
ReadRegister | method | ioNumber Integer | Long
WaitForStop | method | motorIndex Integer = 0; monitorIONumber Integer = -1; monitorIOStatus Integer = 1; decelerate Boolean = True | - | wait

[Vision -vision. ByVal]
ConnectCognex | method | host String; port Integer; User String = ""; password String = "" | Boolean | wait
ConnectDVT | method | host String; port Integer; User String = ""; password String = "" | Boolean | wait
ProcessCognex | method | - | Boolean | wait
ProcessDVT | method | - | Boolean
GetCognexValue | method | col String; row Integer | String | wait
GetDVTValue | method | key String | String

[Excel -excel. ByRef]
ReadFile | method | fileName String; sheetName String | Boolean
GetValue | method | row Integer; col String | String

[Serial -serial. ByVal]
OpenPort | method | portNum Integer; baudRate Long = 9600; parity String = "N"; dataBits Integer = 8; stopBit Double = 1; handshake Integer = 1 | -
ReadPort | method | - | String
WritePort | method | data String | -
ClosePort | method | - | -

[External -external. ByVal]
InitializeLoadCell | method | deviceNumber Integer; channelNumber Integer; offsetFactor Single = 0; scaleFactor Single = 2.204; integralTimeInSeconds Double = 0.016666 | Boolean
GetLoadCellReading | method | deviceNumber Integer; channelNumber Integer | Single
FinalizeLoadCell | method | - | -

[MotorStatus ~ ByVal]
Bt | get | - | Boolean
Be | get | - | Boolean
Bh | get | - | Boolean
Bo | get | - | Boolean
Bp | get | - | Boolean
Bm | get | - | Boolean
Bd | get | - | Boolean
Bu | get | - | Boolean
Bs | get | - | Boolean
Ba | get | - | Boolean
Bk | get | - | Boolean
Calibration | get | - | Boolean
MaxCurrent | let | value Integer | -
MaxCurrent | get | - | Integer
MaxPositionError | let | value Integer | -
MaxPositionError | get | - | Integer

[Point ~ ByVal]
name | let | value String | -
name | get | - | String
x | get | - | Double
x | let | value Double | -
y | get | - | Double
y | let | value Double | -
z | get | - | Double
z | let | value Double | -
x4 | get | - | Double
x4 | let | value Double | -
x5 | get | - | Double
x5 | let | value Double | -
x6 | get | - | Double
x6 | let | value Double | -
x7 | get | - | Double
x7 | let | value Double | -
x8 | get | - | Double
x8 | let | value Double | -

[Path ~ ByRef]
addPoint | method | tmpPoint Point; whichPoint String = "end" | -
name | let | value String | -
name | get | - | String
pathType | let | value Integer | -
pathType | get | - | Integer

[DataSet - ByRef]
key | get | - | Long
key | let | value Long | -
name | let | value String | -
name | get | - | String
addPathInMemory | method | tmpNodePath NodePath | -
removePathInMemory | method | tmpNodePath NodePath | -
nodes | get | - | Collection
paths | get | - | Collection
insertNode | method | Node Node; pathKey Long; beforeNode Node | Node
addNodeInMemory | method | pathKey Long; tmpNode Node; beforeNode Node | -
deleteNode | method | Node Node; pathKey Long | -
removeNodeInMemory | method | pathKey Long; tmpNode Node | -
insertPath | method | tmpNodePath NodePath | NodePath
updateNode | method | Node Node; tmpNodePath NodePath | Boolean
updatePath | method | tmpNodePath NodePath; pathType Integer | -
deletePath | method | tmpNodePath NodePath | -
getPathByName | method | pathName String | NodePath
isValidPathName | method | pathName String | Boolean
isValidNodeName | method | nodeName String; pathKey Long | Boolean
isValidAxisValue | method | axisValue String | Boolean
)";

// One bracketed block of the reference text. The member lines stay as raw text, because the test
// compares them one to one with what describeMember writes and never takes them apart; a change to
// that format therefore means rewriting the reference text too.
struct ReferenceList {
  std::string object;
  // The middle word of the header, compared character by character with the interface's prefix, so
  // "-tavlo." keeps its dash and its dot.
  std::string prefix;
  // Applies to method parameters only; the value parameter of a let member is expected by value
  // even in a ByRef object.
  bool byRef = false;
  std::vector<std::string> lines;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside
// ReferenceList. With it a failing case shows the object's name instead of a dump of the
// structure.
void PrintTo(const ReferenceList& list, std::ostream* out) {
  *out << list.object;
}

// Splits the reference text into one list per header, in the order of the text; the registration
// order test relies on that order. A member line goes to the latest header, so the text must begin
// with a header: back() on an empty vector is undefined.
std::vector<ReferenceList> referenceLists() {
  std::vector<ReferenceList> lists;
  std::istringstream in(kReferenceLists);
  std::string line;
  while (std::getline(in, line)) {
    // The raw string begins with a line break and the blocks are parted by blank lines. Skipping
    // empty lines also keeps front() below valid.
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Cuts off both brackets: "[Path ~ ByRef]" has 14 characters, and substr(1, 12) leaves "Path
      // ~ ByRef". A trailing blank after the closing bracket would shift this cut.
      std::istringstream header(line.substr(1, line.size() - 2));
      ReferenceList list;
      std::string passing;
      // Extraction stops at blanks, so a header needs exactly three words. An object with a bare
      // "~" or "-" must still write it, or the passing word would be read as the prefix.
      header >> list.object >> list.prefix >> passing;
      // Any other word reads as by value, so a misspelt ByRef shows up as failures of the byRef
      // check and not as a parse error.
      list.byRef = passing == "ByRef";
      lists.push_back(std::move(list));
    } else {
      lists.back().lines.push_back(line);
    }
  }
  return lists;
}

// ---- The interface against the reference lists.

class ScriptInterfaceListTest : public ::testing::TestWithParam<ReferenceList> {};

// Runs once per object. The text comparison covers names, order, types, defaults, results and call
// kinds, while passing by reference is not part of the described line and gets its own loop below.
TEST_P(ScriptInterfaceListTest, MatchesTheReferenceList) {
  const ReferenceList& reference = GetParam();
  // Has to be an ASSERT: scriptInterface throws std::logic_error for a name it does not hold, and
  // the plain failure here reads better than an exception.
  ASSERT_TRUE(hasScriptInterface(reference.object));
  const ScriptObjectInterface& object = scriptInterface(reference.object);
  EXPECT_EQ(object.prefix, reference.prefix);
  std::vector<std::string> described;
  for (const ScriptMember& member : object.members)
    described.push_back(describeMember(member));
  // Only the slots that both lists have are compared, which keeps the indexes in range when the
  // counts differ. One member missing in the middle makes each slot after it differ, so the first
  // failing slot is the one to look at.
  const size_t common = std::min(described.size(), reference.lines.size());
  for (size_t i = 0; i < common; ++i)
    EXPECT_EQ(described[i], reference.lines[i]) << "slot " << i + 1;
  // Catches members missing or added at the end, which the loop over the common slots cannot see.
  EXPECT_EQ(described.size(), reference.lines.size()) << "number of members";
  for (const ScriptMember& member : object.members) {
    for (const ScriptParam& p : member.params) {
      // A parameter of a let member is an assigned value. In Path, which is ByRef, both parameters
      // of addPoint are expected by reference, but the value of name and of pathType by value.
      const bool assigned = member.kind != tavlo::MemberKind::Method;
      EXPECT_EQ(p.byRef, reference.byRef && !assigned) << member.name << " " << p.name;
    }
  }
}

// GoogleTest appends this to the test name, so it must be unique and made of letters, digits or
// underscores. An object name that breaks this would stop the suite from registering.
std::string objectName(const ::testing::TestParamInfo<ReferenceList>& info) {
  return info.param.object;
}

// The reference text is parsed when GoogleTest registers the tests, before a test body runs, so an
// error in parsing hits the whole test program and not one case.
INSTANTIATE_TEST_SUITE_P(EveryObject, ScriptInterfaceListTest,
                         ::testing::ValuesIn(referenceLists()), objectName);

// Guards the set of objects as a whole. The per-object test starts from the reference, so an
// object that only the interface has would go unnoticed there.
TEST(ScriptInterfaceTest, HoldsTheObjectsOfTheReferenceInRegistrationOrder) {
  std::vector<std::string> expected;
  for (const ReferenceList& list : referenceLists())
    expected.push_back(list.object);
  std::vector<std::string> actual;
  for (const ScriptObjectInterface& object : scriptInterfaces())
    actual.push_back(object.name);
  // Comparing whole vectors finds a missing object, an additional one and two that changed places.
  EXPECT_EQ(actual, expected);
  // Looking up an unknown class is an error of the caller and throws, while hasScriptInterface
  // answers the same question without throwing.
  EXPECT_THROW(scriptInterface("LinearSlides"), std::logic_error);
  EXPECT_FALSE(hasScriptInterface("commands")) << "class names are exact";
}

// ---- Bound tables against the interface.

struct BoundTable {
  // Serves three ends: the name of the test case, its printed form, and the class name that the
  // table itself must report.
  std::string name;
  // A function, so that the object is made only when its test runs. The reference is used after a
  // temporary such as Excel() is gone, so a class listed here must keep its ClassInfo beyond the
  // life of one object. A class like Probe below, which holds it as a member, could not be listed.
  std::function<const tavlo::ClassInfo&()> table;
  // Interface members that the class does not bind yet.
  std::vector<std::string> unbound;
};

// A class added here must also be known to the interface under the same name. The last field is
// empty in each entry, so a single member left unbound fails that class's test.
std::vector<BoundTable> boundTables() {
  return {
      {"Point", []() -> const tavlo::ClassInfo& { return Point::create()->classInfo(); }, {}},
      {"Path", []() -> const tavlo::ClassInfo& { return Path::create()->classInfo(); }, {}},
      {"DataSet", []() -> const tavlo::ClassInfo& { return DataSet::create()->classInfo(); }, {}},
      {"Excel", []() -> const tavlo::ClassInfo& { return Excel().classInfo(); }, {}},
      {"Commands", []() -> const tavlo::ClassInfo& { return Commands().classInfo(); }, {}},
      {"DevCommands", []() -> const tavlo::ClassInfo& { return DevCommands().classInfo(); }, {}},
      {"Hmi", []() -> const tavlo::ClassInfo& { return Hmi().classInfo(); }, {}},
      {"Vision", []() -> const tavlo::ClassInfo& { return Vision().classInfo(); }, {}},
      {"Serial", []() -> const tavlo::ClassInfo& { return Serial().classInfo(); }, {}},
      {"External", []() -> const tavlo::ClassInfo& { return External().classInfo(); }, {}},
  };
}

void PrintTo(const BoundTable& table, std::ostream* out) {
  *out << table.name;
}

class BoundTableTest : public ::testing::TestWithParam<BoundTable> {};

// Compares what a class really offers to scripts with the interface, which the suite above has
// checked against the reference text. Together the two steps tie the bound classes to the
// reference.
TEST_P(BoundTableTest, MatchesTheInterface) {
  const BoundTable& bound = GetParam();
  const tavlo::ClassInfo& info = bound.table();
  // The comparison is given nothing but the table, so the name inside it decides which object it
  // is held against. A wrong name would make each later message misleading, hence the ASSERT.
  ASSERT_EQ(info.name(), bound.name);
  const BindingReport report = compareWithInterface(info);
  // Each fault becomes a failure of its own, so one run shows all differences of a class.
  for (const std::string& fault : report.faults)
    ADD_FAILURE() << fault;
  // Equality works both ways: a member that is not bound fails unless it is listed, and a listed
  // one fails once it is bound, so the list cannot go stale.
  EXPECT_EQ(report.unbound, bound.unbound);
}

std::string tableName(const ::testing::TestParamInfo<BoundTable>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryBoundClass, BoundTableTest, ::testing::ValuesIn(boundTables()),
                         tableName);

// ---- The comparison and the binder find what differs.

class Probe final : public tavlo::Dispatch {
 public:
  // Fits LogMessage: String is taken as std::string and Integer as int16_t. The bodies do nothing,
  // since only the signatures matter to the binder.
  void log(std::string, int16_t) {}
  // Six parameters matching WaitForStop of Commands. Its last is a Long and therefore int32_t,
  // where the Integers are int16_t.
  bool waitForStop(int16_t, int16_t, std::string, int16_t, bool, int32_t) { return true; }
  // Fits neither member it is tried on: SetSwitch takes Integer, String, Integer and DoLine begins
  // with a Point, while this takes a Long and a String.
  void wrongType(int32_t, std::string) {}
  const tavlo::ClassInfo& classInfo() const override { return info_; }
  // Only satisfies the Dispatch interface. The table checked in the binder test is the one that
  // build() returns.
  tavlo::ClassInfo info_{"Commands"};
};

// Builds a table by hand, bypassing the binder, because the binder refuses or corrects most of
// these differences. Four members carry ten faults, and the exact texts are pinned.
TEST(ScriptInterfaceTest, TheComparisonNamesEveryDifference) {
  tavlo::ClassInfo table("Commands");
  // Takes the member by value, so the named locals can be passed as they are and the copy is moved
  // into the table.
  auto add = [&](tavlo::MemberInfo member) { table.add(std::move(member)); };
  tavlo::MemberInfo stop;
  stop.name = "stopMotion";  // misspelt
  // The fields are name, type, optional, default and by reference. The default 1 differs from the
  // interface's 0, and the second parameter leaves out the last field, which makes it by value.
  stop.params = {{"motorIndex", tavlo::VarType::Integer, true, tavlo::Variant(int16_t{1}), true},
                 {"decelerate", tavlo::VarType::Boolean, true, tavlo::Variant(true)}};
  // The name differs only in case, so it is still matched to StopMotion. It is reported as
  // misspelt and does not count as unbound.
  add(stop);
  tavlo::MemberInfo log;
  log.name = "LogMessage";  // before StopMotion in slot order
  log.params = {{"text", tavlo::VarType::String, false, tavlo::Variant::missing(), true},
                {"level", tavlo::VarType::Long, false, tavlo::Variant::missing(), true}};
  // LogMessage has no result in the interface, so a result type alone is already a difference.
  log.resultType = tavlo::VarType::Boolean;
  add(log);
  tavlo::MemberInfo extra;
  extra.name = "Shutdown";
  add(extra);
  // Right in name, parameters and result. Only the call kind is left at its default, so the single
  // fault expected for this member is that it does not run as a wait.
  tavlo::MemberInfo wait;
  wait.name = "WaitForSwitch";
  for (auto [name, type] : {std::pair{"motorIndex", tavlo::VarType::Integer},
                            {"inputSwitch", tavlo::VarType::String},
                            {"status", tavlo::VarType::Integer}})
    wait.params.push_back({name, type, false, tavlo::Variant::missing(), true});
  wait.params.push_back(
      {"timeOutSeconds", tavlo::VarType::Long, true, tavlo::Variant(int32_t{-1}), true});
  wait.resultType = tavlo::VarType::Boolean;
  add(wait);

  const BindingReport report = compareWithInterface(table);
  // The order of the texts is part of the check: members in the order they were added, and within
  // a member the name or slot first, then the parameters from left to right, then the result.
  const std::vector<std::string> expected = {
      "Commands.stopMotion (method): spelled stopMotion, not StopMotion",
      "Commands.stopMotion (method): parameter 1 (motorIndex) defaults to 1, not 0",
      "Commands.stopMotion (method): parameter 2 (decelerate) passes by value",
      "Commands.LogMessage (method): out of slot order (after StopMotion)",
      "Commands.LogMessage (method): parameter 1 (message) is named text",
      "Commands.LogMessage (method): parameter 2 (level) is Long, not Integer",
      "Commands.LogMessage (method): parameter 2 (level) is required, not optional",
      "Commands.LogMessage (method): returns Boolean, not -",
      "Commands.Shutdown (method): not in the script interface",
      "Commands.WaitForSwitch (method): runs as a plain call, not wait",
  };
  EXPECT_EQ(report.faults, expected);
  // Commands has 40 members. StopMotion, LogMessage and WaitForSwitch were matched, in spite of
  // their faults, and Shutdown matches nothing: 40 - 3 = 37. The number changes with each member
  // added to Commands.
  EXPECT_EQ(report.unbound.size(), 37u);
  // Unbound members come in slot order. Slot 1, LogMessage, is bound, so slot 2 is the first one
  // open.
  EXPECT_EQ(report.unbound.front(), "MotorStatus (method)");
}

// The C++ side gives only a name and a function; parameter names, defaults, passing and call kind
// must come from the interface. The members are bound in reverse here to show that slot order
// wins.
TEST(ScriptInterfaceTest, TheBinderTakesEverythingFromTheInterface) {
  const tavlo::ClassInfo info = ScriptClassBinder<Probe>("Commands")
                                    .method("WaitForStop", &Probe::waitForStop)
                                    .method("LogMessage", &Probe::log)
                                    .build();
  ASSERT_EQ(info.members().size(), 2u);
  EXPECT_EQ(info.members()[0].name, "LogMessage") << "slot order, whatever the binding order";
  const tavlo::MemberInfo& wait = info.members()[1];
  // Nothing in Probe::waitForStop says that it waits, so this can only come from the interface.
  EXPECT_EQ(wait.callKind, tavlo::CallKind::Wait);
  EXPECT_EQ(wait.params[5].name, "timeOutSeconds");
  EXPECT_EQ(wait.params[5].defaultValue, tavlo::Variant(int32_t{-1}));
  EXPECT_TRUE(wait.params[5].byRef) << "passed as the interface passes it";
  const BindingReport report = compareWithInterface(info);
  // Members not yet bound are no fault; they are reported apart, here 40 - 2 = 38, which lets a
  // class be bound step by step.
  EXPECT_TRUE(report.faults.empty());
  EXPECT_EQ(report.unbound.size(), 38u);

  // A C++ member of other types, a name the interface does not have, a member bound twice.
  EXPECT_THROW(ScriptClassBinder<Probe>("Commands").method("SetSwitch", &Probe::wrongType),
               std::logic_error);
  EXPECT_THROW(ScriptClassBinder<Probe>("Commands").method("DoLine", &Probe::wrongType),
               std::logic_error);
  // The function fits LogMessage, so the name is the only possible cause of the exception: a
  // shortened name is not matched.
  EXPECT_THROW(ScriptClassBinder<Probe>("Commands").method("Log", &Probe::log), std::logic_error);
  // The first binding is valid, as the test above shows, so the exception comes from the repeated
  // name.
  EXPECT_THROW(ScriptClassBinder<Probe>("Commands")
                   .method("LogMessage", &Probe::log)
                   .method("LogMessage", &Probe::log),
               std::logic_error);
}

}  // namespace
}  // namespace korrin
