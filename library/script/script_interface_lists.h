// The lists of the script interface, one function per group of objects, and the small builders
// they are written with. Only script_interface.cpp and the lists include this header.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "library/script/script_interface.h"

namespace korrin::interface_lists {

// The command objects: Commands, DevCommands.
std::vector<ScriptObjectInterface> commandObjects();
// The plant objects and Excel, in registration order: Hmi, Vision, Excel, Serial, External.
std::vector<ScriptObjectInterface> plantObjects();
// The script types: MotorStatus, Point, Path, DataSet.
std::vector<ScriptObjectInterface> scriptTypes();

using tavlo::CallKind;
using tavlo::MemberKind;
using tavlo::Variant;
using tavlo::VarType;

// A required parameter, and an optional one with its default.
inline ScriptParam param(std::string name, VarType type) {
  return ScriptParam{std::move(name), type, {}, false, Variant::missing()};
}
inline ScriptParam param(std::string name, VarType type, Variant defaultValue) {
  return ScriptParam{std::move(name), type, {}, true, std::move(defaultValue)};
}
// An object parameter of that class; the optional one defaults to Nothing.
inline ScriptParam objectParam(std::string name, std::string className) {
  return ScriptParam{std::move(name), VarType::Object, std::move(className), false,
                     Variant::missing()};
}
inline ScriptParam optionalObjectParam(std::string name, std::string className) {
  return ScriptParam{std::move(name), VarType::Object, std::move(className), true,
                     Variant::nothing()};
}

inline ScriptMember method(std::string name, std::vector<ScriptParam> params = {},
                           VarType result = VarType::Empty, std::string resultClass = {},
                           CallKind callKind = CallKind::Plain) {
  return ScriptMember{std::move(name), MemberKind::Method,     std::move(params),
                      result,          std::move(resultClass), callKind};
}
// A method whose result is an object of that class.
inline ScriptMember objectMethod(std::string name, std::vector<ScriptParam> params,
                                 std::string resultClass) {
  return method(std::move(name), std::move(params), VarType::Object, std::move(resultClass));
}
// The object's methods take their arguments by reference (property assignments take values).
inline ScriptObjectInterface argumentsByReference(ScriptObjectInterface object) {
  for (ScriptMember& member : object.members) {
    if (member.kind != MemberKind::Method) continue;
    for (ScriptParam& p : member.params)
      p.byRef = true;
  }
  return object;
}
inline ScriptMember withCallKind(ScriptMember member, CallKind callKind) {
  member.callKind = callKind;
  return member;
}
// Property reads and assignments (the assigned value is named "value").
inline ScriptMember get(std::string name, VarType type, std::string resultClass = {}) {
  return ScriptMember{std::move(name),        MemberKind::Get, {}, type,
                      std::move(resultClass), CallKind::Plain};
}
inline ScriptMember let(std::string name, VarType type) {
  return ScriptMember{std::move(name), MemberKind::Let, {param("value", type)}, VarType::Empty, {},
                      CallKind::Plain};
}

}  // namespace korrin::interface_lists
