// Collection: the entries in a counted tree (positions both ways in logarithmic time) and an
// index of keys.
#include "platform/collection.h"

#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo {

// Keeps an ordered list of items, some of them under a text key, and lets callers add, find,
// remove and walk them by 1-based position or by key. The sequence owns the entries, while the key
// index holds plain pointers to them, so removal takes an entry out of the index before the
// sequence gives it up. Adds, removals and clears raise a change count that tells a running walk
// whether its remembered place still holds. Script calls convert their variants and then go
// through the same methods as C++ callers.
void Collection::add(Variant item, std::optional<std::string> key, Anchor before, Anchor after) {
  const bool hasBefore = !std::holds_alternative<std::monostate>(before);
  const bool hasAfter = !std::holds_alternative<std::monostate>(after);
  if (hasBefore && hasAfter) throw AutomationError(ErrorNumber::InvalidProcedureCall);

  // The hash is worked out once and serves both this duplicate check and the insert below. The
  // check comes before any change, so a refused key leaves the collection as it was.
  size_t keyHash = 0;
  if (key) {
    keyHash = CollectionKeyIndex::hashOf(*key);
    if (byKey_.find(*key, keyHash)) throw AutomationError(ErrorNumber::KeyAlreadyAssociated);
  }
  size_t insertAt = entries_.size();
  // The sequence inserts in front of the given zero-based index: before position 3 means index 2,
  // after position 3 means index 3.
  if (hasBefore) insertAt = anchorIndex(before);
  if (hasAfter) insertAt = anchorIndex(after) + 1;
  // Room first, so that an entry in the list is never missing from the index.
  if (key) byKey_.reserveOneMore();

  auto entry = std::make_unique<CollectionEntry>();
  entry->item = std::move(item);
  entry->key = std::move(key);
  // This is the last step that can fail. The index insert after it is noexcept and has its room
  // reserved, so list and index agree whether or not add succeeds.
  CollectionEntry& added = entries_.insert(insertAt, entry);
  if (added.key) byKey_.insert(&added, keyHash);
  ++changes_;
}

size_t Collection::anchorIndex(const Anchor& anchor) const {
  if (const auto* position = std::get_if<int32_t>(&anchor)) return indexOf(*position);
  return entries_.indexOf(entryOf(std::get<std::string>(anchor)));
}

// Turns a 1-based position into a zero-based index. An empty collection refuses every position,
// since count() is 0.
size_t Collection::indexOf(int32_t position) const {
  if (position < 1 || position > count()) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
  return static_cast<size_t>(position - 1);
}

CollectionEntry& Collection::entryOf(std::string_view key) const {
  CollectionEntry* entry = byKey_.find(key);
  if (!entry) throw AutomationError(ErrorNumber::InvalidProcedureCall);
  return *entry;
}

const Variant& Collection::item(int32_t position) const {
  return entries_.at(indexOf(position)).item;
}

const Variant& Collection::item(std::string_view key) const {
  return entryOf(key).item;
}

const Variant& Collection::item(const Variant& index) const {
  // A text is taken as a key even if it looks like a number: "2" finds the key "2", not the second
  // item.
  if (index.isString()) return item(std::string_view(index.stringRef()));
  if (index.isObject() || index.isArray()) throw AutomationError(ErrorNumber::TypeMismatch);
  return item(index.toLong());
}

bool Collection::contains(std::string_view key) const {
  return byKey_.find(key) != nullptr;
}

const std::optional<std::string>& Collection::keyAt(int32_t position) const {
  return entries_.at(indexOf(position)).key;
}

int32_t Collection::positionOf(std::string_view key) const {
  // Positions start at 1, so 0 is free to mean that the key is absent.
  const CollectionEntry* entry = byKey_.find(key);
  return entry ? static_cast<int32_t>(entries_.indexOf(*entry) + 1) : 0;
}

void Collection::remove(int32_t position) {
  erase(entries_.at(indexOf(position)));
}

void Collection::remove(std::string_view key) {
  const size_t hash = CollectionKeyIndex::hashOf(key);
  CollectionEntry* entry = byKey_.find(key, hash);
  if (!entry) throw AutomationError(ErrorNumber::InvalidProcedureCall);
  // Reuses the hash from the lookup. The key view is not read after this point, so it may even
  // refer to the text of the entry being removed.
  byKey_.erase(entry, hash);
  ++changes_;
  // The item goes last, once the collection is whole again.
  const std::unique_ptr<CollectionEntry> gone = entries_.erase(*entry);
}

void Collection::remove(const Variant& index) {
  if (index.isString()) return remove(std::string_view(index.stringRef()));
  if (index.isObject() || index.isArray()) throw AutomationError(ErrorNumber::TypeMismatch);
  remove(index.toLong());
}

const Variant* Collection::next(Walk& walk) const {
  if (walk.position_ >= count()) return nullptr;
  // The remembered place is reused only if nothing has changed since. Otherwise position_, the
  // number of items taken, is also the zero-based index of the next one. With a, b, c, d and two
  // taken, removing a makes index 2 point to d, so c is skipped.
  if (walk.position_ > 0 && walk.changes_ == changes_) {
    walk.place_.advance();
  } else {
    walk.place_ = entries_.placeOf(static_cast<size_t>(walk.position_));
    walk.changes_ = changes_;
  }
  ++walk.position_;
  return &walk.place_.entry()->item;
}

void Collection::clear() {
  // The index goes first, because its slots point to entries that the next call deletes.
  byKey_.clear();
  entries_.clear();
  ++changes_;
}

void Collection::erase(CollectionEntry& entry) {
  // The index needs the entry's key to find its slot, so the entry must still be alive here; one
  // without a key passes through unchanged.
  byKey_.erase(&entry);
  ++changes_;
  // The item goes last, once the collection is whole again.
  const std::unique_ptr<CollectionEntry> gone = entries_.erase(entry);
}

void Collection::scriptAdd(Variant item, Variant key, Variant before, Variant after) {
  auto anchor = [](const Variant& v) -> Anchor {
    // Empty counts as no anchor, while for the key below only a missing argument means none.
    if (v.isMissing() || v.isEmpty()) return std::monostate{};
    if (v.isString()) return v.stringRef();
    return v.toLong();
  };
  std::optional<std::string> keyText;
  if (!key.isMissing()) keyText = key.toString();
  add(std::move(item), std::move(keyText), anchor(before), anchor(after));
}

const ClassInfo& Collection::classInfo() const {
  static const ClassInfo info =
      ClassBuilder<Collection>("Collection")
          .method("Add", &Collection::scriptAdd,
                  {{"Item"}, optionalParam("Key"), optionalParam("Before"), optionalParam("After")})
          .method("Item", &Collection::scriptItem, {{"Index"}})
          .method("Remove", &Collection::scriptRemove, {{"Index"}})
          .get("Count", &Collection::count)
          .defaultMember("Item")
          .build();
  return info;
}

namespace {

class CollectionEnumerator : public Enumerator {
 public:
  explicit CollectionEnumerator(std::shared_ptr<Collection> collection)
      : collection_(std::move(collection)) {}
  bool next(Variant& item) override {
    const Variant* found = collection_->next(walk_);
    if (!found) return false;
    item = *found;
    return true;
  }

 private:
  // Shared ownership keeps the collection alive while a loop still runs over it.
  std::shared_ptr<Collection> collection_;
  Collection::Walk walk_;
};

}  // namespace

std::unique_ptr<Enumerator> Collection::enumerate() {
  // shared_from_this needs the collection to be owned by a shared_ptr already, as create()
  // arranges; otherwise it throws std::bad_weak_ptr.
  return std::make_unique<CollectionEnumerator>(
      std::static_pointer_cast<Collection>(shared_from_this()));
}

}  // namespace tavlo
