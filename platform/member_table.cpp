// Member lookup and argument binding of late-bound calls.
#include "platform/member_table.h"

namespace tavlo {

// Each name maps to four slots, one per member kind, so a get, a let, a set and a method can share
// a name. A slot holds an index into members_, or -1 for none. Adding the same name and kind again
// overwrites the entry in place, so the indices kept for other members stay valid.
void ClassInfo::add(MemberInfo member) {
  const size_t kind = static_cast<size_t>(member.kind);
  auto [it, inserted] = index_.try_emplace(member.name, std::array<int, 4>{-1, -1, -1, -1});
  int& slot = it->second[kind];
  if (slot >= 0) {
    // A replaced member gives up its identifier.
    MemberInfo& old = members_[static_cast<size_t>(slot)];
    if (old.dispatchId) {
      auto byId = idIndex_.find(*old.dispatchId);
      // The identifier is released only if it still points here. If A took id 5 and B of the same
      // kind took it later, replacing A must leave id 5 with B.
      if (byId != idIndex_.end() && byId->second[kind] == slot) byId->second[kind] = -1;
    }
    old = std::move(member);
  } else {
    slot = static_cast<int>(members_.size());
    members_.push_back(std::move(member));
  }
  const MemberInfo& added = members_[static_cast<size_t>(slot)];
  if (added.dispatchId) {
    auto [byId, fresh] =
        idIndex_.try_emplace(*added.dispatchId, std::array<int, 4>{-1, -1, -1, -1});
    byId->second[kind] = slot;
  }
}

// Applies to every kind registered under the name. It changes only members already added, and an
// unknown name is ignored.
void ClassInfo::setCallKind(std::string_view name, CallKind kind) {
  const auto it = index_.find(name);
  if (it == index_.end()) return;
  for (int slot : it->second)
    if (slot >= 0) members_[static_cast<size_t>(slot)].callKind = kind;
}

// Touches the method of that name only, not its property accessors. Adding the method again
// replaces its parameters and so drops the marks.
void ClassInfo::setArgumentsByReference(std::string_view name) {
  const auto it = index_.find(name);
  if (it == index_.end()) return;
  const int slot = it->second[static_cast<size_t>(MemberKind::Method)];
  if (slot < 0) return;
  for (ParamInfo& param : members_[static_cast<size_t>(slot)].params)
    param.byRef = true;
}

const MemberInfo* ClassInfo::find(std::string_view name, MemberKind kind) const {
  const auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  const int slot = it->second[static_cast<size_t>(kind)];
  return slot < 0 ? nullptr : &members_[static_cast<size_t>(slot)];
}

const MemberInfo* ClassInfo::findById(int32_t dispatchId, MemberKind kind) const {
  const auto it = idIndex_.find(dispatchId);
  if (it == idIndex_.end()) return nullptr;
  const int slot = it->second[static_cast<size_t>(kind)];
  return slot < 0 ? nullptr : &members_[static_cast<size_t>(slot)];
}

// A class without a factory and a factory that returns null fail with the same error, so the
// caller never gets a null object.
std::shared_ptr<Dispatch> ClassInfo::create() const {
  if (!factory_) throw AutomationError(ErrorNumber::CantCreateObject);
  std::shared_ptr<Dispatch> object = factory_();
  if (!object) throw AutomationError(ErrorNumber::CantCreateObject);
  return object;
}

const MemberInfo* ClassInfo::findCallable(std::string_view name) const {
  if (const MemberInfo* m = find(name, MemberKind::Method)) return m;
  return find(name, MemberKind::Get);
}

// Binds the arguments to parameter positions, fills the gaps, converts, calls, then writes back.
// With parameters (a, b, c), positional (1, missing) and named c = 3, a is 1, b gets its default
// and c is 3. Binding errors are thrown before the member runs.
Variant invokeMember(const MemberInfo& member, Dispatch& target, std::span<Variant> positional,
                     std::span<NamedArgument> named) {
  const std::vector<ParamInfo>& params = member.params;
  if (positional.size() > params.size()) {
    throw AutomationError(ErrorNumber::WrongNumberOfArguments);
  }

  // Small argument lists stay on the stack.
  constexpr size_t inlineCount = 8;
  Variant inlineArgs[inlineCount];
  std::vector<Variant> heapArgs;
  std::span<Variant> bound;
  if (params.size() <= inlineCount) {
    bound = std::span<Variant>(inlineArgs, params.size());
  } else {
    heapArgs.resize(params.size());
    bound = heapArgs;
  }
  bool given[64] = {};
  // Must come before the loops below, which index given by parameter position.
  if (params.size() > 64) throw AutomationError(ErrorNumber::WrongNumberOfArguments);

  for (size_t i = 0; i < positional.size(); ++i) {
    // A missing positional argument leaves its parameter open, so a named argument or the default
    // can still fill it.
    if (!positional[i].isMissing()) {
      bound[i] = positional[i];
      given[i] = true;
    }
  }
  for (NamedArgument& arg : named) {
    size_t i = 0;
    while (i < params.size() && !equalsNoCase(params[i].name, arg.name))
      ++i;
    // Naming a parameter that already has a value fails just like an unknown name.
    if (i == params.size() || given[i]) throw AutomationError(ErrorNumber::NamedArgumentNotFound);
    bound[i] = arg.value;
    given[i] = true;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamInfo& p = params[i];
    if (!given[i]) {
      if (!p.optional) throw AutomationError(ErrorNumber::ArgumentNotOptional);
      bound[i] = p.defaultValue;
      // A typed parameter without a declared default gets its type's default value. A Variant one
      // stays missing, so the member can tell that it was omitted.
      if (bound[i].isMissing() && p.type != VarType::Variant) {
        bound[i] = VariantArray::defaultValueOf(p.type);
      }
      continue;
    }
    if (p.type != VarType::Variant) bound[i] = bound[i].convertTo(p.type);
  }

  Variant result = member.invoke(target, bound);

  // Copy ByRef arguments back into the caller's slots.
  for (size_t i = 0; i < params.size(); ++i) {
    // Omitted parameters have no caller's slot to write to. If the member throws, this loop is not
    // reached and the caller's arguments keep their values.
    if (!params[i].byRef || !given[i]) continue;
    if (i < positional.size() && !positional[i].isMissing()) {
      positional[i] = bound[i];
    } else {
      for (NamedArgument& arg : named) {
        if (equalsNoCase(params[i].name, arg.name)) arg.value = bound[i];
      }
    }
  }
  return result;
}

namespace {

// The member that a call of that kind reaches: a method or a property get, a let or a set.
template <class Find>
const MemberInfo* findReachable(MemberKind kind, Find find) {
  if (const MemberInfo* member = find(kind)) return member;
  switch (kind) {
    case MemberKind::Method:
      return find(MemberKind::Get);
    case MemberKind::Get:
      return find(MemberKind::Method);
    case MemberKind::Set:
      return find(MemberKind::Let);
    case MemberKind::Let:
      return find(MemberKind::Set);
  }
  return nullptr;
}

}  // namespace

Variant invokeMember(Dispatch& target, std::string_view name, MemberKind kind,
                     std::span<Variant> positional, std::span<NamedArgument> named) {
  const ClassInfo& info = target.classInfo();
  const MemberInfo* member = findReachable(kind, [&](MemberKind k) { return info.find(name, k); });
  if (!member) throw AutomationError(ErrorNumber::ObjectDoesntSupportMember);
  return invokeMember(*member, target, positional, named);
}

Variant invokeMemberById(Dispatch& target, int32_t dispatchId, MemberKind kind,
                         std::span<Variant> positional, std::span<NamedArgument> named) {
  const ClassInfo& info = target.classInfo();
  const MemberInfo* member =
      findReachable(kind, [&](MemberKind k) { return info.findById(dispatchId, k); });
  if (!member) throw AutomationError(ErrorNumber::ObjectDoesntSupportMember);
  return invokeMember(*member, target, positional, named);
}

// Passes no arguments, so a property with a required parameter fails here. A method of that name
// is called if there is no get.
Variant getMember(Dispatch& target, std::string_view name) {
  return invokeMember(target, name, MemberKind::Get, {});
}

void assignMember(Dispatch& target, std::string_view name, Variant value) {
  // The kind is chosen before value is moved from on the next line.
  const MemberKind kind = value.isObject() ? MemberKind::Set : MemberKind::Let;
  Variant args[1] = {std::move(value)};
  invokeMember(target, name, kind, args);
}

}  // namespace tavlo
