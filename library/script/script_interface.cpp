// The script interface: lookup, the text form of its members, and the comparison of a bound
// member table with it.
#include "library/script/script_interface.h"

#include <stdexcept>

#include "library/script/script_interface_lists.h"
#include "platform/text_case.h"

namespace korrin {

namespace {

// Gathers the interface lists into one table that is built once, looks classes up in it by name,
// writes its members as text and checks bound member tables against it. The command objects come
// first, then the plant objects and the types, and that order is the one callers see. Lookups, the
// class binder and compareWithInterface all read this same table, so a change in a list reaches
// each of them. The comparison pairs each bound member with a slot, then compareMember adds one
// line per difference to the report.
std::vector<ScriptObjectInterface> buildInterfaces() {
  std::vector<ScriptObjectInterface> all = interface_lists::commandObjects();
  for (auto* group : {&interface_lists::plantObjects, &interface_lists::scriptTypes}) {
    // The vector that group() returns lives until this loop ends, so its elements can be moved out
    // without copying their member lists.
    for (ScriptObjectInterface& object : group())
      all.push_back(std::move(object));
  }
  return all;
}

// The match is exact, case included. The pointer leads into the static list, so it stays valid
// after the call.
const ScriptObjectInterface* findInterface(std::string_view className) {
  for (const ScriptObjectInterface& object : scriptInterfaces()) {
    if (object.name == className) return &object;
  }
  return nullptr;
}

// A property's get and let share one name, so messages and lists need this word to tell the two
// apart.
std::string_view kindName(tavlo::MemberKind kind) {
  switch (kind) {
    case tavlo::MemberKind::Method:
      return "method";
    case tavlo::MemberKind::Get:
      return "get";
    case tavlo::MemberKind::Let:
      return "let";
    case tavlo::MemberKind::Set:
      return "set";
  }
  return "?";
}

std::string_view callKindName(tavlo::CallKind kind) {
  switch (kind) {
    case tavlo::CallKind::Plain:
      return "plain";
    case tavlo::CallKind::Wait:
      return "wait";
    case tavlo::CallKind::LongOperation:
      return "long";
  }
  return "?";
}

std::string label(const std::string& className, const tavlo::MemberInfo& member) {
  return className + "." + member.name + " (" + std::string(kindName(member.kind)) + ")";
}

// The differences of one bound member from its interface entry.
void compareMember(const std::string& where, const tavlo::MemberInfo& bound,
                   const ScriptMember& wanted, std::vector<std::string>& faults) {
  // Faults are collected, not thrown, so one run shows all the differences found in a table.
  auto fault = [&](const std::string& what) { faults.push_back(where + ": " + what); };
  // The caller has already matched the names without regard to case, so only a difference in case
  // gets here, such as addpoint for addPoint.
  if (bound.name != wanted.name) fault("spelled " + bound.name + ", not " + wanted.name);
  // The loop below indexes both lists by the interface's count, so unequal lists must stop here.
  // With 2 bound parameters against 3, that one fault is reported and the result and call kind are
  // not compared.
  if (bound.params.size() != wanted.params.size()) {
    fault(std::to_string(bound.params.size()) + " parameters, not " +
          std::to_string(wanted.params.size()));
    return;
  }
  const bool assigns =
      wanted.kind == tavlo::MemberKind::Let || wanted.kind == tavlo::MemberKind::Set;
  for (size_t i = 0; i < wanted.params.size(); ++i) {
    const tavlo::ParamInfo& p = bound.params[i];
    const ScriptParam& w = wanted.params[i];
    const std::string which = "parameter " + std::to_string(i + 1) + " (" + w.name + ")";
    // For the let of MaxCurrent, i is 0 and the size is 1, so its only parameter is the assigned
    // value and its name is skipped. Its type and the rest are still compared.
    const bool assignedValue = assigns && i + 1 == wanted.params.size();
    if (!assignedValue && p.name != w.name) fault(which + " is named " + p.name);
    // Only the variant type is compared. The class name serves the message alone, so two object
    // parameters of different classes count as equal.
    if (p.type != w.type)
      fault(which + " is " + std::string(tavlo::typeName(p.type)) + ", not " +
            describeType(w.type, w.className));
    if (p.optional != w.optional)
      fault(which + (w.optional ? " is required, not optional" : " is optional, not required"));
    // Defaults are compared only when both sides are optional; a mismatch in that is already
    // reported above.
    if (w.optional && p.optional && !(p.defaultValue == w.defaultValue))
      fault(which + " defaults to " + describeDefault(p.defaultValue) + ", not " +
            describeDefault(w.defaultValue));
    if (p.byRef != w.byRef) fault(which + (w.byRef ? " passes by value" : " passes by reference"));
  }
  if (bound.resultType != wanted.resultType)
    fault("returns " + std::string(tavlo::typeName(bound.resultType)) + ", not " +
          describeType(wanted.resultType, wanted.resultClass));
  if (bound.callKind != wanted.callKind)
    fault("runs as a " + std::string(callKindName(bound.callKind)) + " call, not " +
          std::string(callKindName(wanted.callKind)));
}

}  // namespace

// The kind is part of the key because a get and a let are separate members with the same name. The
// result is null when no member has both, and otherwise points into members.
const ScriptMember* ScriptObjectInterface::find(std::string_view memberName,
                                                tavlo::MemberKind kind) const {
  for (const ScriptMember& member : members) {
    if (member.kind == kind && member.name == memberName) return &member;
  }
  return nullptr;
}

// The list is built on the first call and never changed, so references into it, such as the one a
// class binder keeps, remain valid.
const std::vector<ScriptObjectInterface>& scriptInterfaces() {
  static const std::vector<ScriptObjectInterface> all = buildInterfaces();
  return all;
}

const ScriptObjectInterface& scriptInterface(std::string_view className) {
  if (const ScriptObjectInterface* object = findInterface(className)) return *object;
  throw std::logic_error("no script interface for the class " + std::string(className));
}

bool hasScriptInterface(std::string_view className) {
  return findInterface(className) != nullptr;
}

// An object type without a class name falls through to the general type name.
std::string describeType(tavlo::VarType type, std::string_view className) {
  if (type == tavlo::VarType::Empty) return "-";
  if (type == tavlo::VarType::Object && !className.empty()) return std::string(className);
  return std::string(tavlo::typeName(type));
}

// Missing and object values are handled before the value is read as text. The quotes keep a text
// default such as "N" apart from a word like Nothing.
std::string describeDefault(const tavlo::Variant& value) {
  if (value.isMissing()) return "(none)";
  if (value.isObject()) return value.toObject() ? "an object" : "Nothing";
  if (value.isString()) return "\"" + value.stringRef() + "\"";
  if (value.type() == tavlo::VarType::Boolean) return value.toBool() ? "True" : "False";
  return value.toString();
}

// The let of MaxCurrent becomes "MaxCurrent | let | value Integer | -" and its get "MaxCurrent |
// get | - | Integer", so the four columns are present even when empty.
std::string describeMember(const ScriptMember& member) {
  std::string params;
  for (const ScriptParam& p : member.params) {
    if (!params.empty()) params += "; ";
    params += p.name + " " + describeType(p.type, p.className);
    if (p.optional) params += " = " + describeDefault(p.defaultValue);
  }
  std::string text = member.name + " | " + std::string(kindName(member.kind)) + " | " +
                     (params.empty() ? "-" : params) + " | " +
                     describeType(member.resultType, member.resultClass);
  if (member.callKind != tavlo::CallKind::Plain)
    text += " | " + std::string(callKindName(member.callKind));
  return text;
}

BindingReport compareWithInterface(const tavlo::ClassInfo& info) {
  BindingReport report;
  const ScriptObjectInterface* object = findInterface(info.name());
  if (!object) {
    report.faults.push_back(info.name() + " has no script interface");
    return report;
  }
  std::vector<bool> bound(object->members.size(), false);
  size_t lastSlot = 0;
  bool anySlot = false;
  // A member the interface lacks is reported and skipped without touching the slot order. A member
  // bound twice is reported and still compared.
  for (const tavlo::MemberInfo& member : info.members()) {
    const std::string where = label(info.name(), member);
    // Names are matched as scripts match them, without regard to case; the spelling is then
    // compared exactly.
    size_t slot = object->members.size();
    for (size_t i = 0; i < object->members.size(); ++i) {
      const ScriptMember& candidate = object->members[i];
      if (candidate.kind == member.kind && tavlo::equalsNoCase(candidate.name, member.name)) {
        slot = i;
        break;
      }
    }
    if (slot == object->members.size()) {
      report.faults.push_back(where + ": not in the script interface");
      continue;
    }
    if (bound[slot]) report.faults.push_back(where + ": bound twice");
    bound[slot] = true;
    // Each slot is checked against the one just before it, not the highest so far. Slots 0, 3, 1,
    // 2 give one fault, at 1, because 2 follows 1 correctly.
    if (anySlot && slot < lastSlot)
      report.faults.push_back(where + ": out of slot order (after " +
                              object->members[lastSlot].name + ")");
    lastSlot = slot;
    anySlot = true;
    compareMember(where, member, object->members[slot], report.faults);
  }
  for (size_t i = 0; i < object->members.size(); ++i) {
    if (!bound[i])
      report.unbound.push_back(object->members[i].name + " (" +
                               std::string(kindName(object->members[i].kind)) + ")");
  }
  return report;
}

}  // namespace korrin
