// The control's member table in slot order, as late-bound callers reach it by name or by
// dispatch identifier. Every parameter is passed by reference; -1 in an optional device, slot
// or point argument stands for the selection and comes back holding the value used.
#include "ebcio/ebc_comm.h"
#include "platform/member_table.h"

namespace vrel {
namespace {

using tavlo::Dispatch;
using tavlo::MemberInfo;
using tavlo::MemberKind;
using tavlo::ParamInfo;
using tavlo::Variant;
using tavlo::VarType;

// The cast is unchecked, so an invoker may only run on an object that really is an EBCComm.
// EBCComm::classInfo hands out the table, which ties the invokers to that class.
EBCComm& control(Dispatch& self) {
  return static_cast<EBCComm&>(self);
}

// Marks the parameter by reference in every case; optional and selectable build on this and
// inherit it. A parameter passed by value must have the flag cleared afterwards.
ParamInfo required(std::string name, VarType type) {
  ParamInfo p;
  p.name = std::move(name);
  p.type = type;
  p.byRef = true;
  return p;
}

// The default is only recorded here. The invokers index args by position without testing its
// length, so an omitted argument must already have been filled in when an invoker runs.
ParamInfo optional(std::string name, VarType type, Variant defaultValue) {
  ParamInfo p = required(std::move(name), type);
  p.optional = true;
  p.defaultValue = std::move(defaultValue);
  return p;
}

// An optional device, slot or point argument.
ParamInfo selectable(std::string name) {
  // The explicit int16_t makes the default a 16-bit value, matching VarType::Integer; a plain -1
  // would be a 32-bit int.
  return optional(std::move(name), VarType::Integer, Variant(int16_t{-1}));
}

// A property takes two entries with the same dispatchId, one Let and one Get, so the identifier
// alone does not name an entry: kind has to be compared too.
MemberInfo member(std::string name, MemberKind kind, int32_t dispatchId,
                  std::vector<ParamInfo> params, VarType resultType, tavlo::Invoker invoke) {
  MemberInfo m;
  m.name = std::move(name);
  m.kind = kind;
  m.dispatchId = dispatchId;
  m.params = std::move(params);
  m.resultType = resultType;
  m.invoke = std::move(invoke);
  return m;
}

// A point operation on (index, aSlot, device) from the given first argument on, writing the
// values used back.
template <class Op>
Variant withPoint(std::span<Variant> args, size_t first, Op op) {
  // The operation takes int16_t references, so the three arguments are first converted into
  // locals. With first = 1, as SetDeviceOutput uses it, they come from args[1], args[2] and
  // args[3]. A conversion that throws does so before op has run.
  int16_t index = args[first].toInteger();
  int16_t slot = args[first + 1].toInteger();
  int16_t device = args[first + 2].toInteger();
  const bool result = op(index, slot, device);
  // Reached only when op returns: if it throws, the arguments keep what the caller passed. If op
  // turns a device of -1 into 2, args[first + 2] holds 2 afterwards.
  args[first] = Variant(index);
  args[first + 1] = Variant(slot);
  args[first + 2] = Variant(device);
  return Variant(result);
}

// The caller's byte array, changed in place and written back.
constexpr VarType kByteArray = static_cast<VarType>(static_cast<uint16_t>(VarType::Array) |
                                                    static_cast<uint16_t>(VarType::Byte));

// Each invoker converts its arguments, calls the method and wraps the result; members declared
// VarType::Empty return an empty Variant. The lambdas stored here capture nothing and reach the
// object only through self, so one table can serve every control. Parameter positions in each list
// must match the args indices its lambda uses.
tavlo::ClassInfo buildClassInfo() {
  tavlo::ClassInfo info("EBCComm");
  info.add(member("MonitorDeviceForInputChanges", MemberKind::Method, 0x60030007,
                  {required("device", VarType::Integer)}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant> args) {
                    control(self).MonitorDeviceForInputChanges(args[0].toInteger());
                    return Variant();
                  }));
  info.add(member("About", MemberKind::Method, 0x60030008, {}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant>) {
                    control(self).About();
                    return Variant();
                  }));
  // The result type is Variant because the method itself already returns one, which is passed on
  // without wrapping.
  info.add(member("IsMonitoredForInputChanges", MemberKind::Method, 0x60030009,
                  {required("device", VarType::Integer)}, VarType::Variant,
                  [](Dispatch& self, std::span<Variant> args) {
                    return control(self).IsMonitoredForInputChanges(args[0].toInteger());
                  }));
  info.add(member("StopMonitoringDeviceForInputChanges", MemberKind::Method, 0x6003000A,
                  {required("device", VarType::Integer)}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant> args) {
                    control(self).StopMonitoringDeviceForInputChanges(args[0].toInteger());
                    return Variant();
                  }));
  info.add(member("BrowseDevices", MemberKind::Method, 0x60030010,
                  {optional("Protocol", VarType::Integer, Variant(int16_t{3})),
                   optional("MAXDEVICES", VarType::Long, Variant(int32_t{100}))},
                  VarType::Long, [](Dispatch& self, std::span<Variant> args) {
                    // The limit goes through a local so that whatever BrowseDevices leaves in it
                    // can be handed back in args[1]. The call has to come before that assignment.
                    // Protocol is passed straight from its conversion, so args[0] stays unchanged.
                    int32_t maxDevices = args[1].toLong();
                    const int32_t found =
                        control(self).BrowseDevices(args[0].toInteger(), maxDevices);
                    args[1] = Variant(maxDevices);
                    return Variant(found);
                  }));
  // There is no Let entry for this identifier, so late-bound callers can read the count but not
  // assign it.
  info.add(member(
      "NumberDevices", MemberKind::Get, 0x68030004, {}, VarType::Long,
      [](Dispatch& self, std::span<Variant>) { return Variant(control(self).NumberDevices()); }));
  // Shares 0x68030003 with the Get entry that follows; the other Let and Get pairs in the table
  // are built the same way.
  info.add(member("SelectedSlot", MemberKind::Let, 0x68030003, {required("Slot", VarType::Integer)},
                  VarType::Empty, [](Dispatch& self, std::span<Variant> args) {
                    control(self).setSelectedSlot(args[0].toInteger());
                    return Variant();
                  }));
  info.add(member(
      "SelectedSlot", MemberKind::Get, 0x68030003, {}, VarType::Integer,
      [](Dispatch& self, std::span<Variant>) { return Variant(control(self).SelectedSlot()); }));
  info.add(member("SelectedDevice", MemberKind::Let, 0x68030002,
                  {required("index", VarType::Integer)}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant> args) {
                    control(self).setSelectedDevice(args[0].toInteger());
                    return Variant();
                  }));
  info.add(member(
      "SelectedDevice", MemberKind::Get, 0x68030002, {}, VarType::Integer,
      [](Dispatch& self, std::span<Variant>) { return Variant(control(self).SelectedDevice()); }));
  info.add(member("SetDeviceOutput", MemberKind::Method, 0x60030017,
                  {required("Value", VarType::Boolean), selectable("index"), selectable("aSlot"),
                   selectable("device")},
                  VarType::Boolean, [](Dispatch& self, std::span<Variant> args) {
                    // Converted before withPoint runs, so a value that cannot become a Boolean
                    // stops the call before any output is touched. It is not written back.
                    const bool value = args[0].toBool();
                    return withPoint(args, 1, [&](int16_t& i, int16_t& s, int16_t& d) {
                      return control(self).SetDeviceOutput(value, i, s, d);
                    });
                  }));
  // Without a leading value the point arguments start at position 0, here and in GetDeviceInput.
  info.add(member("GetDeviceOutput", MemberKind::Method, 0x6003001A,
                  {selectable("index"), selectable("aSlot"), selectable("device")},
                  VarType::Boolean, [](Dispatch& self, std::span<Variant> args) {
                    return withPoint(args, 0, [&](int16_t& i, int16_t& s, int16_t& d) {
                      return control(self).GetDeviceOutput(i, s, d);
                    });
                  }));
  info.add(member("GetDeviceInput", MemberKind::Method, 0x6003001B,
                  {selectable("index"), selectable("aSlot"), selectable("device")},
                  VarType::Boolean, [](Dispatch& self, std::span<Variant> args) {
                    return withPoint(args, 0, [&](int16_t& i, int16_t& s, int16_t& d) {
                      return control(self).GetDeviceInput(i, s, d);
                    });
                  }));
  info.add(member("SelectedIndex", MemberKind::Let, 0x68030001,
                  {required("index", VarType::Integer)}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant> args) {
                    control(self).setSelectedIndex(args[0].toInteger());
                    return Variant();
                  }));
  info.add(member(
      "SelectedIndex", MemberKind::Get, 0x68030001, {}, VarType::Integer,
      [](Dispatch& self, std::span<Variant>) { return Variant(control(self).SelectedIndex()); }));
  // The interval is a Long, so it is converted with toLong and can exceed 32767, unlike the
  // Integer selection properties.
  info.add(member("ScanInterval", MemberKind::Let, 0x68030000,
                  {required("interval", VarType::Long)}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant> args) {
                    control(self).setScanInterval(args[0].toLong());
                    return Variant();
                  }));
  info.add(member(
      "ScanInterval", MemberKind::Get, 0x68030000, {}, VarType::Long,
      [](Dispatch& self, std::span<Variant>) { return Variant(control(self).ScanInterval()); }));
  // The index is a required Long, not one of the selectable Integer arguments, so it has no
  // default of -1.
  info.add(member("GetDeviceIP", MemberKind::Method, 0x6003001C, {required("index", VarType::Long)},
                  VarType::String, [](Dispatch& self, std::span<Variant> args) {
                    return Variant(control(self).GetDeviceIP(args[0].toLong()));
                  }));
  // Built ahead of the call because required sets byRef; the flag has to be cleared before the
  // parameter is copied into the list.
  ParamInfo text = required("inString", VarType::String);
  text.byRef = false;  // the one argument passed by value
  info.add(member("StringToByteArray", MemberKind::Method, 0x6003001E,
                  {text, required("Buffer", kByteArray), required("Count", VarType::Integer)},
                  VarType::Integer, [](Dispatch& self, std::span<Variant> args) {
                    // The method works directly on the array from mutableArray, so nothing is
                    // assigned to args afterwards, unlike in withPoint. Count is converted but has
                    // no effect on the result, which is 0 on success.
                    return Variant(control(self).StringToByteArray(
                        args[0].toString(), args[1].mutableArray(), args[2].toInteger()));
                  }));
  // Count is the highest index to handle, not the number of bytes. With the digits "1A2B" and
  // Count 3, the array becomes 0x1A, 0x2B, 0, 0 and the result is 2, the number of packed bytes.
  info.add(member("HexConvert", MemberKind::Method, 0x6003001F,
                  {required("Buffer", kByteArray), required("Count", VarType::Integer)},
                  VarType::Integer, [](Dispatch& self, std::span<Variant> args) {
                    return Variant(
                        control(self).HexConvert(args[0].mutableArray(), args[1].toInteger()));
                  }));
  // Count is again the highest index. Bytes 1, 2, 3, 4 with Count 3 become 2, 1, 4, 3, and the
  // result is 4, the index after the last pair.
  info.add(member("ByteSwap", MemberKind::Method, 0x60030020,
                  {required("Buffer", kByteArray), required("Count", VarType::Integer)},
                  VarType::Integer, [](Dispatch& self, std::span<Variant> args) {
                    return Variant(
                        control(self).ByteSwap(args[0].mutableArray(), args[1].toInteger()));
                  }));
  // Returns nothing to the caller: the lines, failures included, go out through the listingLine
  // signal and are kept in listing_.
  info.add(member("EtherQuery", MemberKind::Method, 0x60030021, {}, VarType::Empty,
                  [](Dispatch& self, std::span<Variant>) {
                    control(self).EtherQuery();
                    return Variant();
                  }));
  return info;
}

}  // namespace

// Built on the first call and then shared by all controls; C++ makes this initialization happen
// once even with several threads. The reference stays valid until static objects are destroyed at
// program end.
const tavlo::ClassInfo& EBCComm::classInfo() const {
  static const tavlo::ClassInfo info = buildClassInfo();
  return info;
}

}  // namespace vrel
