// Binds a class's C++ members to its script interface (script_interface.h): the member table
// takes every name, parameter, default, result type and call kind from the interface, in slot
// order, so a script object cannot drift from it. A binding whose C++ types differ from the
// interface fails when the table is built (std::logic_error), which the first test of the class
// shows. Members left unbound are absent: a script calling them gets error 438.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/script/script_interface.h"
#include "platform/member_table.h"

namespace korrin {

template <class C>
class ScriptClassBinder {
 public:
  explicit ScriptClassBinder(std::string_view className)
      : interface_(scriptInterface(className)),
        info_(interface_.name),
        bound_(interface_.members.size()) {}

  template <class R, class... A>
  ScriptClassBinder& method(std::string_view name, R (C::*fn)(A...)) {
    return bind<R, A...>(name, tavlo::MemberKind::Method, fn);
  }
  template <class R, class... A>
  ScriptClassBinder& method(std::string_view name, R (C::*fn)(A...) const) {
    return bind<R, A...>(name, tavlo::MemberKind::Method, fn);
  }
  template <class R>
  ScriptClassBinder& get(std::string_view name, R (C::*fn)() const) {
    return bind<R>(name, tavlo::MemberKind::Get, fn);
  }
  template <class R>
  ScriptClassBinder& get(std::string_view name, R (C::*fn)()) {
    return bind<R>(name, tavlo::MemberKind::Get, fn);
  }
  template <class V>
  ScriptClassBinder& let(std::string_view name, void (C::*fn)(V)) {
    return bind<void, V>(name, tavlo::MemberKind::Let, fn);
  }
  // A member with an invoker of its own (a wait that runs its steps, a hand-made conversion);
  // it receives the arguments converted to the interface's types.
  ScriptClassBinder& custom(std::string_view name, tavlo::MemberKind kind, tavlo::Invoker invoke) {
    tavlo::MemberInfo member = fromInterface(name, kind);
    member.invoke = std::move(invoke);
    return store(std::move(member));
  }
  ScriptClassBinder& creatable() {
    info_.setFactory([] { return std::make_shared<C>(); });
    return *this;
  }

  // The table: the bound members in slot order.
  tavlo::ClassInfo build() {
    for (std::optional<tavlo::MemberInfo>& member : bound_) {
      if (member) info_.add(std::move(*member));
    }
    bound_.clear();
    return std::move(info_);
  }

 private:
  size_t slotOf(std::string_view name, tavlo::MemberKind kind) const {
    for (size_t i = 0; i < interface_.members.size(); ++i) {
      if (interface_.members[i].kind == kind && interface_.members[i].name == name) return i;
    }
    throw std::logic_error(interface_.name + "." + std::string(name) +
                           " is not in the script interface");
  }

  tavlo::MemberInfo fromInterface(std::string_view name, tavlo::MemberKind kind) const {
    const ScriptMember& wanted = interface_.members[slotOf(name, kind)];
    tavlo::MemberInfo member;
    member.name = wanted.name;
    member.kind = wanted.kind;
    member.resultType = wanted.resultType;
    member.callKind = wanted.callKind;
    for (const ScriptParam& p : wanted.params) {
      tavlo::ParamInfo param;
      param.name = p.name;
      param.type = p.type;
      param.optional = p.optional;
      param.defaultValue = p.defaultValue;
      param.byRef = p.byRef;
      member.params.push_back(std::move(param));
    }
    return member;
  }

  ScriptClassBinder& store(tavlo::MemberInfo member) {
    const size_t slot = slotOf(member.name, member.kind);
    if (bound_[slot])
      throw std::logic_error(interface_.name + "." + member.name + " is bound twice");
    bound_[slot] = std::move(member);
    return *this;
  }

  template <class R, class... A, class Fn>
  ScriptClassBinder& bind(std::string_view name, tavlo::MemberKind kind, Fn fn) {
    // The C++ members take values; a parameter the interface passes by reference hands the
    // converted argument back to the caller's variable.
    static_assert((!tavlo::binding::isByRef<A> && ...),
                  "script members do not change their arguments");
    tavlo::MemberInfo member = fromInterface(name, kind);
    const std::string where = interface_.name + "." + member.name;
    constexpr tavlo::VarType types[] = {tavlo::binding::Traits<tavlo::binding::Bare<A>>::type...,
                                        tavlo::VarType::Empty};
    if (member.params.size() != sizeof...(A))
      throw std::logic_error(where + " binds " + std::to_string(sizeof...(A)) +
                             " parameters, the interface has " +
                             std::to_string(member.params.size()));
    for (size_t i = 0; i < sizeof...(A); ++i) {
      if (member.params[i].type != types[i])
        throw std::logic_error(where + " parameter " + member.params[i].name + " binds a " +
                               std::string(tavlo::typeName(types[i])));
    }
    if (tavlo::binding::resultTypeOf<R>() != member.resultType)
      throw std::logic_error(where + " returns a " +
                             std::string(tavlo::typeName(tavlo::binding::resultTypeOf<R>())));
    member.invoke = [fn](tavlo::Dispatch& self, std::span<tavlo::Variant> args) -> tavlo::Variant {
      return tavlo::binding::callBound<C, Fn, R, A...>(static_cast<C&>(self), fn, args,
                                                       std::index_sequence_for<A...>{});
    };
    return store(std::move(member));
  }

  const ScriptObjectInterface& interface_;
  tavlo::ClassInfo info_;
  std::vector<std::optional<tavlo::MemberInfo>> bound_;
};

}  // namespace korrin
