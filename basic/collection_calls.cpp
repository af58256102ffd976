// Direct calls of Collection members.
#include "basic/collection_calls.h"

#include <array>

#include "basic/boundary.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {

// The parameters of each member, in order.
struct Signature {
  std::array<const char*, 4> names;
  size_t count;
  size_t required;
};

const Signature& signatureOf(CollectionMember member) {
  static const Signature add{{"Item", "Key", "Before", "After"}, 4, 1};
  static const Signature index{{"Index", nullptr, nullptr, nullptr}, 1, 1};
  static const Signature none{{nullptr, nullptr, nullptr, nullptr}, 0, 0};
  switch (member) {
    case CollectionMember::Add:
      return add;
    case CollectionMember::Item:
    case CollectionMember::Remove:
      return index;
    default:
      return none;
  }
}

// Binds the arguments to the parameters: Missing where none is given.
std::array<Value, 4> bind(Frame& f, const Signature& sig, std::vector<LateArg>& args) {
  std::array<Value, 4> bound;
  std::array<bool, 4> given{};
  size_t position = 0;
  for (LateArg& a : args) {
    size_t slot = position;
    if (!a.name.empty()) {
      slot = sig.count;
      for (size_t k = 0; k < sig.count; ++k) {
        if (equalsNoCase(a.name, sig.names[k])) slot = k;
      }
      if (slot == sig.count) raiseError(ErrorNumber::NamedArgumentNotFound);
    } else {
      ++position;
    }
    if (slot >= sig.count) raiseError(ErrorNumber::WrongNumberOfArguments);
    bound[slot] = a.expr ? a.expr->eval(f) : Value::missing();
    given[slot] = a.expr != nullptr;
  }
  for (size_t k = 0; k < sig.count; ++k) {
    if (!given[k]) bound[k] = Value::missing();
  }
  for (size_t k = 0; k < sig.required; ++k) {
    if (!given[k]) raiseError(ErrorNumber::ArgumentNotOptional);
  }
  return bound;
}

Collection::Anchor anchorOf(const Value& v) {
  if (v.kind() == Kind::Missing || v.kind() == Kind::Empty) return std::monostate{};
  if (v.kind() == Kind::String) return std::string(v.strView());
  return toLong(v);
}

// An index as a program passes it: a text is a key, anything else a position.
template <class Action>
auto atIndex(const Value& index, Action action) {
  if (index.kind() == Kind::String) return action(index.strView());
  if (index.kind() == Kind::Object || index.kind() == Kind::Array || index.kind() == Kind::Record) {
    raiseError(ErrorNumber::TypeMismatch);
  }
  return action(toLong(index));
}

}  // namespace

CollectionMember collectionMemberOf(std::string_view name) {
  if (equalsNoCase(name, "Add")) return CollectionMember::Add;
  if (equalsNoCase(name, "Item")) return CollectionMember::Item;
  if (equalsNoCase(name, "Count")) return CollectionMember::Count;
  if (equalsNoCase(name, "Remove")) return CollectionMember::Remove;
  return CollectionMember::None;
}

Value callCollection(Frame& f, ProgramCollection& collection, CollectionMember member,
                     std::vector<LateArg>& args) {
  std::array<Value, 4> a = bind(f, signatureOf(member), args);
  switch (member) {
    case CollectionMember::Add: {
      std::optional<std::string> key;
      if (a[1].kind() != Kind::Missing) key = toText(a[1]);
      collection.add(toVariant(a[0]), std::move(key), anchorOf(a[2]), anchorOf(a[3]));
      return Value();
    }
    case CollectionMember::Item:
      return atIndex(a[0], [&](auto index) { return fromVariant(collection.item(index)); });
    case CollectionMember::Remove:
      atIndex(a[0], [&](auto index) {
        collection.remove(index);
        return 0;
      });
      return Value();
    case CollectionMember::Count:
      return Value::longValue(collection.count());
    case CollectionMember::None:
      break;
  }
  raiseError(ErrorNumber::ObjectDoesntSupportMember);
}

}  // namespace tavlo::basic
