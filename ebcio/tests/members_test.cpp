// The control's member table: slot order, names, kinds, dispatch identifiers, parameters and
// defaults, each member invoked by identifier and by name; creation by programmatic identifier.
#include <gtest/gtest.h>

#include "ebcio/tests/ebc_fixture.h"
#include "platform/member_table.h"
#include "platform/object_factory.h"

namespace vrel::testing {
namespace {

using tavlo::MemberKind;
using tavlo::Variant;
using tavlo::VarType;

// Describes the control's members in one table, memberCases, and checks the class information
// against it. Each row is run as a test of its own, which compares the declaration and then
// invokes the member by identifier and by name. The order of the rows is also data, because
// MembersStandInSlotOrder compares it with the order of the members. The last test makes the
// control through the object factory instead of constructing it.
struct ParamCase {
  const char* name;
  VarType type;
  bool optional;
  Variant defaultValue;
  bool byRef;
};

struct MemberCase {
  const char* name;
  MemberKind kind;
  // The Let and Get of a property share one identifier, so a lookup needs the kind as well.
  int32_t dispatchId;
  std::vector<ParamCase> params;
  VarType result;
  // A call on a control with one listed T1H device, and what it returns.
  std::vector<Variant> args;
  // An empty Variant where the member returns nothing.
  Variant expected;
};

// gtest shows a case by its member's name.
void PrintTo(const MemberCase& m, std::ostream* os) {
  *os << m.name;
}

// An optional argument whose default of -1 means the control's current selection; it is by
// reference so that the value used can be returned.
ParamCase selectable(const char* name) {
  return {name, VarType::Integer, true, Variant(int16_t{-1}), true};
}

// Wraps each byte in a Variant of its own at its offset from zero, giving an argument for the
// members that take a Buffer.
Variant byteArray(std::vector<uint8_t> bytes) {
  auto array = std::make_shared<tavlo::VariantArray>(
      VarType::Byte, std::vector<tavlo::ArrayBound>{{0, static_cast<int32_t>(bytes.size())}});
  for (size_t i = 0; i < bytes.size(); ++i)
    array->atOffset(i) = Variant(bytes[i]);
  return Variant(array);
}

// The parts combine to 0x2011, the type a Buffer parameter has to declare in place of plain
// VarType::Byte.
constexpr VarType kByteArray = static_cast<VarType>(0x2000 | 17);

std::vector<MemberCase> memberCases() {
  // The casts fix the width, so that the Variant holds an Integer or a Long as the member
  // declares; a plain int would leave that to overload choice.
  const auto i16 = [](int v) { return Variant(static_cast<int16_t>(v)); };
  const auto i32 = [](int v) { return Variant(static_cast<int32_t>(v)); };
  // Fills the default of required parameters, where it is not compared.
  const Variant none = Variant::missing();
  const ParamCase device{"device", VarType::Integer, false, none, true};
  const ParamCase buffer{"Buffer", kByteArray, false, none, true};
  const ParamCase count{"Count", VarType::Integer, false, none, true};
  // Rows have to stay in slot order, with the Let and Get of a property side by side. Getter rows
  // expect the values of a control that has only browsed, such as -1 for SelectedSlot and 500 for
  // ScanInterval, because no row sees the effect of another. The point rows rest on t1hDevice's
  // states: 00 80 sets output point 15, and 5A sets input point 1.
  return {
      {"MonitorDeviceForInputChanges",
       MemberKind::Method,
       0x60030007,
       {device},
       VarType::Empty,
       {i16(0)},
       Variant()},
      {"About", MemberKind::Method, 0x60030008, {}, VarType::Empty, {}, Variant()},
      {"IsMonitoredForInputChanges",
       MemberKind::Method,
       0x60030009,
       {device},
       VarType::Variant,
       {i16(0)},
       Variant(false)},
      {"StopMonitoringDeviceForInputChanges",
       MemberKind::Method,
       0x6003000A,
       {device},
       VarType::Empty,
       {i16(0)},
       Variant()},
      {"BrowseDevices",
       MemberKind::Method,
       0x60030010,
       {{"Protocol", VarType::Integer, true, i16(3), true},
        {"MAXDEVICES", VarType::Long, true, i32(100), true}},
       VarType::Long,
       {},
       i32(1)},
      {"NumberDevices", MemberKind::Get, 0x68030004, {}, VarType::Long, {}, i32(1)},
      {"SelectedSlot",
       MemberKind::Let,
       0x68030003,
       {{"Slot", VarType::Integer, false, none, true}},
       VarType::Empty,
       {i16(4)},
       Variant()},
      {"SelectedSlot", MemberKind::Get, 0x68030003, {}, VarType::Integer, {}, i16(-1)},
      {"SelectedDevice",
       MemberKind::Let,
       0x68030002,
       {{"index", VarType::Integer, false, none, true}},
       VarType::Empty,
       {i16(0)},
       Variant()},
      {"SelectedDevice", MemberKind::Get, 0x68030002, {}, VarType::Integer, {}, i16(-1)},
      {"SetDeviceOutput",
       MemberKind::Method,
       0x60030017,
       {{"Value", VarType::Boolean, false, none, true},
        selectable("index"),
        selectable("aSlot"),
        selectable("device")},
       VarType::Boolean,
       {Variant(true), i16(3), i16(1), i16(0)},
       Variant(true)},
      {"GetDeviceOutput",
       MemberKind::Method,
       0x6003001A,
       {selectable("index"), selectable("aSlot"), selectable("device")},
       VarType::Boolean,
       {i16(15), i16(1), i16(0)},
       Variant(true)},
      {"GetDeviceInput",
       MemberKind::Method,
       0x6003001B,
       {selectable("index"), selectable("aSlot"), selectable("device")},
       VarType::Boolean,
       {i16(1), i16(0), i16(0)},
       Variant(true)},
      {"SelectedIndex",
       MemberKind::Let,
       0x68030001,
       {{"index", VarType::Integer, false, none, true}},
       VarType::Empty,
       {i16(2)},
       Variant()},
      {"SelectedIndex", MemberKind::Get, 0x68030001, {}, VarType::Integer, {}, i16(0)},
      {"ScanInterval",
       MemberKind::Let,
       0x68030000,
       {{"interval", VarType::Long, false, none, true}},
       VarType::Empty,
       {i32(250)},
       Variant()},
      {"ScanInterval", MemberKind::Get, 0x68030000, {}, VarType::Long, {}, i32(500)},
      {"GetDeviceIP",
       MemberKind::Method,
       0x6003001C,
       {{"index", VarType::Long, false, none, true}},
       VarType::String,
       {i32(0)},
       Variant(" 10. 0. 0. 7")},
      {"StringToByteArray",
       MemberKind::Method,
       0x6003001E,
       {{"inString", VarType::String, false, none, false}, buffer, count},
       VarType::Integer,
       {Variant("ab"), byteArray({0, 0}), i16(1)},
       i16(0)},
      {"HexConvert",
       MemberKind::Method,
       0x6003001F,
       {buffer, count},
       VarType::Integer,
       {byteArray({'1', 'F'}), i16(1)},
       i16(1)},
      {"ByteSwap",
       MemberKind::Method,
       0x60030020,
       {buffer, count},
       VarType::Integer,
       {byteArray({1, 2}), i16(0)},
       i16(2)},
      {"EtherQuery", MemberKind::Method, 0x60030021, {}, VarType::Empty, {}, Variant()},
  };
}

class MemberTableTest : public EbcTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(MemberTableTest, DeclaresAndInvokesTheMember) {
  const MemberCase& m = GetParam();
  auto c = control({t1hDevice()});
  const tavlo::MemberInfo* info = c->classInfo().find(m.name, m.kind);
  // Stops here when the member is absent, since everything below dereferences info.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dispatchId, m.dispatchId);
  EXPECT_EQ(info->resultType, m.result);
  ASSERT_EQ(info->params.size(), m.params.size());
  for (size_t i = 0; i < m.params.size(); ++i) {
    const tavlo::ParamInfo& p = info->params[i];
    EXPECT_EQ(p.name, m.params[i].name);
    EXPECT_EQ(p.type, m.params[i].type) << p.name;
    EXPECT_EQ(p.optional, m.params[i].optional) << p.name;
    EXPECT_EQ(p.byRef, m.params[i].byRef) << p.name;
    // A required parameter has no default worth comparing.
    if (p.optional) {
      EXPECT_EQ(p.defaultValue, m.params[i].defaultValue) << p.name;
    }
  }
  // Compares pointers: both lookups have to reach the same entry, not merely equal ones.
  EXPECT_EQ(c->classInfo().findById(m.dispatchId, m.kind), info);

  // Invoking can write to by-reference arguments, so each call works on a copy and the row stays
  // intact for the second.
  std::vector<Variant> byId = m.args;
  EXPECT_EQ(tavlo::invokeMemberById(*c, m.dispatchId, m.kind, byId), m.expected) << "by id";
  // A new control on a reloaded network, so that nothing the first call changed can affect the
  // call by name.
  auto other = control({t1hDevice()});
  std::vector<Variant> byName = m.args;
  EXPECT_EQ(tavlo::invokeMember(*other, m.name, m.kind, byName), m.expected) << "by name";
}

std::string caseName(const ::testing::TestParamInfo<MemberCase>& info) {
  // Indexed by the numeric value of MemberKind, so the order of the texts has to follow the enum.
  // The suffix keeps names unique, as gtest requires: SelectedSlotLet and SelectedSlotGet.
  static const char* const kKinds[] = {"Method", "Get", "Let", "Set"};
  return std::string(info.param.name) + kKinds[static_cast<int>(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(EBCComm, MemberTableTest, ::testing::ValuesIn(memberCases()), caseName);

TEST_F(EbcTest, MembersStandInSlotOrder) {
  // Needs no device, as only the class information is read.
  auto c = control({}, false);
  std::vector<std::string> names;
  for (const tavlo::MemberInfo& m : c->classInfo().members()) {
    // Joins neighbours of the same name, so a Let and Get pair counts once. A name that returns
    // after another one is added again, which would reveal a split pair.
    if (names.empty() || names.back() != m.name) names.push_back(m.name);
  }
  std::vector<std::string> expected;
  for (const MemberCase& m : memberCases()) {
    if (expected.empty() || expected.back() != m.name) expected.push_back(m.name);
  }
  EXPECT_EQ(names, expected);
}

TEST_F(EbcTest, CreatedByProgrammaticIdentifier) {
  // Loaded before creation, so that the control made by the factory has one device to find.
  sim_.load({t1hDevice()});
  // The identifier has to be registered before createObject can resolve it.
  registerEBCComm();
  const std::shared_ptr<tavlo::Dispatch> made = tavlo::createObject("vrel.ebccomm");
  // The factory returns the general Dispatch type; the cast gives null if another class was made.
  auto control = std::dynamic_pointer_cast<EBCComm>(made);
  ASSERT_NE(control, nullptr);
  // Called without arguments, so the declared defaults, protocol 3 and at most 100 devices, have
  // to be filled in.
  EXPECT_EQ(tavlo::invokeMemberById(*control, 0x60030010, MemberKind::Method, {}).toLong(), 1);
}

}  // namespace
}  // namespace vrel::testing
