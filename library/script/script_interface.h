// The script interface of multi-motor programs, written once: for every object that a program
// window registers (the command objects, the plant objects, Excel) and every script type, its
// members in slot order with their parameter names, types, defaults and results, and how a
// program's call of each runs (plain call, wait, long operation). The methods of the command
// objects, Excel, Path and DataSet take their arguments by reference, those of the plant objects
// by value; no member changes its arguments. The classes of this folder bind their member tables to
// it (script_binding.h); the classes below this folder keep tables of their own, which
// compareWithInterface checks against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/member_table.h"
#include "platform/variant.h"

namespace korrin {

struct ScriptParam {
  std::string name;
  tavlo::VarType type = tavlo::VarType::Variant;
  // The class of an object parameter ("Point"); empty for other types.
  std::string className;
  bool optional = false;
  // The value an omitted argument takes (Missing when there is none; Nothing for an object).
  tavlo::Variant defaultValue = tavlo::Variant::missing();
  // Passed by reference: the argument, converted to the parameter's type, is written back into
  // the caller's variable (no member changes its arguments otherwise).
  bool byRef = false;
};

struct ScriptMember {
  std::string name;
  tavlo::MemberKind kind = tavlo::MemberKind::Method;
  // For a Let or Set the last parameter is the assigned value.
  std::vector<ScriptParam> params;
  tavlo::VarType resultType = tavlo::VarType::Empty;
  std::string resultClass;
  tavlo::CallKind callKind = tavlo::CallKind::Plain;
};

struct ScriptObjectInterface {
  // The class name of the object or type ("Commands", "Point").
  std::string name;
  // How a program window registers it: "-tavlo." and the like for the objects, "~" for types.
  std::string prefix;
  // In slot order; a property's get and let are two members.
  std::vector<ScriptMember> members;

  const ScriptMember* find(std::string_view memberName, tavlo::MemberKind kind) const;
};

// Every object and type of the script interface, the registered objects first in the order the
// program window registers them, then the types.
const std::vector<ScriptObjectInterface>& scriptInterfaces();
// The interface of that class; std::logic_error for a class that has none.
const ScriptObjectInterface& scriptInterface(std::string_view className);
// Whether the class belongs to the script interface.
bool hasScriptInterface(std::string_view className);

// One member as the reference lists write it: "WaitForStop | method | motorIndex Integer = 0;
// ... | Boolean". Parameters are "name Type", with " = default" when optional; an object type is
// its class name; the result is empty for none; a wait or long operation ends with "| wait" or
// "| long".
std::string describeMember(const ScriptMember& member);
// The text of a type ("Integer", "Point") and of a default value ("0", "\"\"", "True",
// "Nothing").
std::string describeType(tavlo::VarType type, std::string_view className);
std::string describeDefault(const tavlo::Variant& value);

// What a bound member table shows against the interface of its class.
struct BindingReport {
  // Members of the table that differ from the interface (name, kind, parameters, defaults,
  // passing by reference, result, call kind, slot order) or that the interface does not have,
  // one line each.
  std::vector<std::string> faults;
  // Members of the interface that the table does not bind (a script calling them gets 438).
  std::vector<std::string> unbound;
};
// Compares the table with the interface of the class of the same name. The name of the assigned
// value of a Let or Set is not compared: scripts cannot name it.
BindingReport compareWithInterface(const tavlo::ClassInfo& info);

}  // namespace korrin
