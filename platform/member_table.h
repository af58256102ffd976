// Member descriptor tables: late binding by member name. A class publishes its members (name,
// kind, parameters, result type) with an invoker; callers look members up without regard to
// case and invoke them with positional and named arguments converted by the value rules.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation_error.h"
#include "platform/dispatch.h"
#include "platform/text_case.h"
#include "platform/variant.h"

namespace tavlo {

enum class MemberKind : uint8_t { Method = 0, Get = 1, Let = 2, Set = 3 };

// How a call of the member from a program's thread runs. Plain: the whole call is carried to the
// GUI thread. Wait: the member runs on the program's thread and carries its own steps
// (platform/stepped_wait.h). LongOperation: the call is carried to the GUI thread through the
// gate of long operations (platform/long_operation_gate.h).
enum class CallKind : uint8_t { Plain = 0, Wait = 1, LongOperation = 2 };

struct ParamInfo {
  std::string name;
  VarType type = VarType::Variant;
  bool optional = false;
  // The value an omitted optional argument takes; Missing passes the omission on (a Variant
  // parameter then sees Missing, a typed one the type's zero value).
  Variant defaultValue = Variant::missing();
  // The callee may change the argument; the change is copied back to the caller's slot.
  bool byRef = false;
};

// Receives the bound arguments, one per declared parameter, already converted to their types.
using Invoker = std::function<Variant(Dispatch& self, std::span<Variant> args)>;

struct MemberInfo {
  std::string name;
  MemberKind kind = MemberKind::Method;
  // The identifier that callers binding by number use (a property's get and let share one);
  // members that only scripts reach by name have none.
  std::optional<int32_t> dispatchId;
  // For Let and Set the last parameter is the assigned value.
  std::vector<ParamInfo> params;
  VarType resultType = VarType::Empty;
  Invoker invoke;
  CallKind callKind = CallKind::Plain;
};

class ClassInfo {
 public:
  explicit ClassInfo(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<MemberInfo>& members() const { return members_; }

  // Adds a member; a member of the same name and kind is replaced.
  void add(MemberInfo member);
  // Sets the call kind of every member of that name.
  void setCallKind(std::string_view name, CallKind kind);
  // Passes every parameter of the method of that name by reference: the argument, converted to
  // the parameter's type, is written back into the caller's variable.
  void setArgumentsByReference(std::string_view name);
  // The member of that name and kind, or null.
  const MemberInfo* find(std::string_view name, MemberKind kind) const;
  // The member that a call or a read of that name reaches: a method, else a property get.
  const MemberInfo* findCallable(std::string_view name) const;
  // The member of that dispatch identifier and kind, or null.
  const MemberInfo* findById(int32_t dispatchId, MemberKind kind) const;
  bool has(std::string_view name) const { return index_.contains(name); }

  // The member used when the object itself is called or read with arguments (obj(1)).
  void setDefaultMember(std::string name) { defaultMember_ = std::move(name); }
  const std::string& defaultMember() const { return defaultMember_; }

  // Makes new objects of the class (New in scripts); classes that scripts may not create
  // have none.
  using Factory = std::function<std::shared_ptr<Dispatch>()>;
  void setFactory(Factory factory) { factory_ = std::move(factory); }
  bool creatable() const { return static_cast<bool>(factory_); }
  // A new object; "can't create object" (429) when the class has no factory.
  std::shared_ptr<Dispatch> create() const;

 private:
  std::string name_;
  std::string defaultMember_;
  Factory factory_;
  std::vector<MemberInfo> members_;
  std::unordered_map<std::string, std::array<int, 4>, NoCaseHash, NoCaseEqual> index_;
  std::unordered_map<int32_t, std::array<int, 4>> idIndex_;
};

struct NamedArgument {
  std::string name;
  Variant value;
};

// Binds the arguments to the member's parameters and calls it. Positional arguments that are
// Missing take the parameter's default; named arguments match parameter names without regard to
// case. Errors: unknown member 438, too many arguments 450, a required argument left out 449, an
// unknown named argument 448, conversions 13 and 6. ByRef arguments are written back.
Variant invokeMember(const MemberInfo& member, Dispatch& target, std::span<Variant> positional,
                     std::span<NamedArgument> named = {});
Variant invokeMember(Dispatch& target, std::string_view name, MemberKind kind,
                     std::span<Variant> positional, std::span<NamedArgument> named = {});

// The same by dispatch identifier, as callers bound to the class's interface call: a method
// falls back to a property get of that identifier and a let to a set, as by name. An unknown
// identifier is 438.
Variant invokeMemberById(Dispatch& target, int32_t dispatchId, MemberKind kind,
                         std::span<Variant> positional, std::span<NamedArgument> named = {});

// Reads a property (or calls a method without arguments) by name.
Variant getMember(Dispatch& target, std::string_view name);
// Assigns a property by name: Set for objects when the class has it, else Let.
void assignMember(Dispatch& target, std::string_view name, Variant value);

// ---------------------------------------------------------------------------------------------
// Typed binding of C++ member functions.

namespace binding {

template <class T>
struct IsSharedDispatch : std::false_type {};
template <class T>
struct IsSharedDispatch<std::shared_ptr<T>> : std::is_base_of<Dispatch, T> {};

// How a C++ parameter or result type maps onto automation values.
template <class T>
struct Traits;

template <>
struct Traits<Variant> {
  static constexpr VarType type = VarType::Variant;
  static Variant from(const Variant& v) { return v; }
  static Variant to(Variant v) { return v; }
};
template <>
struct Traits<bool> {
  static constexpr VarType type = VarType::Boolean;
  static bool from(const Variant& v) { return v.toBool(); }
  static Variant to(bool v) { return Variant(v); }
};
template <>
struct Traits<uint8_t> {
  static constexpr VarType type = VarType::Byte;
  static uint8_t from(const Variant& v) { return v.toByte(); }
  static Variant to(uint8_t v) { return Variant(v); }
};
template <>
struct Traits<int16_t> {
  static constexpr VarType type = VarType::Integer;
  static int16_t from(const Variant& v) { return v.toInteger(); }
  static Variant to(int16_t v) { return Variant(v); }
};
template <>
struct Traits<int32_t> {
  static constexpr VarType type = VarType::Long;
  static int32_t from(const Variant& v) { return v.toLong(); }
  static Variant to(int32_t v) { return Variant(v); }
};
template <>
struct Traits<float> {
  static constexpr VarType type = VarType::Single;
  static float from(const Variant& v) { return v.toSingle(); }
  static Variant to(float v) { return Variant(v); }
};
template <>
struct Traits<double> {
  static constexpr VarType type = VarType::Double;
  static double from(const Variant& v) { return v.toDouble(); }
  static Variant to(double v) { return Variant(v); }
};
template <>
struct Traits<Date> {
  static constexpr VarType type = VarType::Date;
  static Date from(const Variant& v) { return v.toDate(); }
  static Variant to(Date v) { return Variant(v); }
};
template <>
struct Traits<Currency> {
  static constexpr VarType type = VarType::Currency;
  static Currency from(const Variant& v) { return v.toCurrency(); }
  static Variant to(Currency v) { return Variant(v); }
};
template <>
struct Traits<std::string> {
  static constexpr VarType type = VarType::String;
  static std::string from(const Variant& v) { return v.toString(); }
  static Variant to(std::string v) { return Variant(std::move(v)); }
};
template <class T>
requires IsSharedDispatch<std::shared_ptr<T>>::value struct Traits<std::shared_ptr<T>> {
  static constexpr VarType type = VarType::Object;
  static std::shared_ptr<T> from(const Variant& v) { return v.toObjectOf<T>(); }
  static Variant to(std::shared_ptr<T> v) { return Variant(std::move(v)); }
};

template <class A>
using Bare = std::remove_cvref_t<A>;

template <class A>
constexpr bool isByRef =
    std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class R>
Variant toResult(R&& value) {
  return Traits<Bare<R>>::to(std::forward<R>(value));
}

template <class C, class Fn, class R, class... A, size_t... I>
Variant callBound(C& object, Fn fn, std::span<Variant> args, std::index_sequence<I...>) {
  std::tuple<Bare<A>...> values{Traits<Bare<A>>::from(args[I])...};
  if constexpr (std::is_void_v<R>) {
    (object.*fn)(std::get<I>(values)...);
    ((isByRef<A> ? void(args[I] = Traits<Bare<A>>::to(std::get<I>(values))) : void()), ...);
    return Variant();
  } else {
    Variant result = toResult((object.*fn)(std::get<I>(values)...));
    ((isByRef<A> ? void(args[I] = Traits<Bare<A>>::to(std::get<I>(values))) : void()), ...);
    return result;
  }
}

template <class R>
constexpr VarType resultTypeOf() {
  if constexpr (std::is_void_v<R>) {
    return VarType::Empty;
  } else {
    return Traits<Bare<R>>::type;
  }
}

}  // namespace binding

// A parameter's name and whether it may be left out, as a class declares it.
struct Param {
  std::string name;
  bool optional = false;
  Variant defaultValue = Variant::missing();
};
inline Param optionalParam(std::string name, Variant defaultValue = Variant::missing()) {
  return Param{std::move(name), true, std::move(defaultValue)};
}

// Builds a class's member table from its C++ member functions.
template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string className) : info_(std::move(className)) {}

  template <class R, class... A>
  ClassBuilder& method(std::string name, R (C::*fn)(A...), std::vector<Param> params = {}) {
    return addBound<R, A...>(std::move(name), MemberKind::Method, fn, std::move(params));
  }
  template <class R, class... A>
  ClassBuilder& method(std::string name, R (C::*fn)(A...) const, std::vector<Param> params = {}) {
    return addBound<R, A...>(std::move(name), MemberKind::Method, fn, std::move(params));
  }
  template <class R, class... A>
  ClassBuilder& get(std::string name, R (C::*fn)(A...) const, std::vector<Param> params = {}) {
    return addBound<R, A...>(std::move(name), MemberKind::Get, fn, std::move(params));
  }
  template <class R, class... A>
  ClassBuilder& get(std::string name, R (C::*fn)(A...), std::vector<Param> params = {}) {
    return addBound<R, A...>(std::move(name), MemberKind::Get, fn, std::move(params));
  }
  template <class... A>
  ClassBuilder& let(std::string name, void (C::*fn)(A...), std::vector<Param> params = {}) {
    return addBound<void, A...>(std::move(name), MemberKind::Let, fn, std::move(params));
  }
  template <class... A>
  ClassBuilder& set(std::string name, void (C::*fn)(A...), std::vector<Param> params = {}) {
    return addBound<void, A...>(std::move(name), MemberKind::Set, fn, std::move(params));
  }
  // A read-write property: get and let (or set, for object values).
  template <class R, class V>
  ClassBuilder& property(std::string name, R (C::*getter)() const, void (C::*setter)(V)) {
    get(name, getter);
    if constexpr (binding::Traits<binding::Bare<V>>::type == VarType::Object) {
      return set(std::move(name), setter);
    } else {
      return let(std::move(name), setter);
    }
  }
  // Sets how programs' calls of the members of that name run (default Plain).
  ClassBuilder& callKind(std::string_view name, CallKind kind) {
    info_.setCallKind(name, kind);
    return *this;
  }
  // The methods of these names take their arguments by reference.
  ClassBuilder& argumentsByReference(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
      info_.setArgumentsByReference(name);
    return *this;
  }
  // A member with a hand-written invoker.
  ClassBuilder& member(MemberInfo info) {
    info_.add(std::move(info));
    return *this;
  }
  ClassBuilder& defaultMember(std::string name) {
    info_.setDefaultMember(std::move(name));
    return *this;
  }
  // Scripts may create objects of the class with New (default construction).
  ClassBuilder& creatable() {
    info_.setFactory([] { return std::make_shared<C>(); });
    return *this;
  }
  ClassBuilder& factory(ClassInfo::Factory make) {
    info_.setFactory(std::move(make));
    return *this;
  }
  ClassInfo build() { return std::move(info_); }

 private:
  template <class R, class... A, class Fn>
  ClassBuilder& addBound(std::string name, MemberKind kind, Fn fn, std::vector<Param> params) {
    MemberInfo member;
    member.name = std::move(name);
    member.kind = kind;
    member.resultType = binding::resultTypeOf<R>();
    constexpr VarType types[] = {binding::Traits<binding::Bare<A>>::type..., VarType::Empty};
    constexpr bool byRef[] = {binding::isByRef<A>..., false};
    for (size_t i = 0; i < sizeof...(A); ++i) {
      ParamInfo p;
      if (i < params.size()) {
        p.name = params[i].name;
        p.optional = params[i].optional;
        p.defaultValue = params[i].defaultValue;
      } else {
        p.name = "arg" + std::to_string(i + 1);
      }
      p.type = types[i];
      p.byRef = byRef[i];
      member.params.push_back(std::move(p));
    }
    member.invoke = [fn](Dispatch& self, std::span<Variant> args) -> Variant {
      return binding::callBound<C, Fn, R, A...>(static_cast<C&>(self), fn, args,
                                                std::index_sequence_for<A...>{});
    };
    info_.add(std::move(member));
    return *this;
  }

  ClassInfo info_;
};

}  // namespace tavlo
