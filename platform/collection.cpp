// Collection: a vector for positional access in constant time and an index of keys.
#include "platform/collection.h"

#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo {

void Collection::add(Variant item, std::optional<std::string> key, Anchor before, Anchor after) {
  const bool hasBefore = !std::holds_alternative<std::monostate>(before);
  const bool hasAfter = !std::holds_alternative<std::monostate>(after);
  if (hasBefore && hasAfter) throw AutomationError(ErrorNumber::InvalidProcedureCall);

  size_t keyHash = 0;
  if (key) {
    keyHash = CollectionKeyIndex::hashOf(*key);
    if (byKey_.find(*key, keyHash)) throw AutomationError(ErrorNumber::KeyAlreadyAssociated);
  }
  size_t insertAt = entries_.size();
  if (hasBefore) insertAt = anchorIndex(before);
  if (hasAfter) insertAt = anchorIndex(after) + 1;
  // Room first, so that an entry in the list is never missing from the index.
  if (key) byKey_.reserveOneMore();

  auto entry = std::make_unique<CollectionEntry>();
  entry->item = std::move(item);
  entry->key = std::move(key);
  entry->index = insertAt;
  CollectionEntry* raw = entry.get();
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
  if (raw->key) byKey_.insert(raw, keyHash);
  renumberFrom(insertAt + 1);
}

size_t Collection::anchorIndex(const Anchor& anchor) const {
  if (const auto* position = std::get_if<int32_t>(&anchor)) return indexOf(*position);
  return entryOf(std::get<std::string>(anchor)).index;
}

size_t Collection::indexOf(int32_t position) const {
  if (position < 1 || position > count()) throw AutomationError(ErrorNumber::SubscriptOutOfRange);
  return static_cast<size_t>(position - 1);
}

const CollectionEntry& Collection::entryOf(std::string_view key) const {
  const CollectionEntry* entry = byKey_.find(key);
  if (!entry) throw AutomationError(ErrorNumber::InvalidProcedureCall);
  return *entry;
}

const Variant& Collection::item(int32_t position) const {
  return entries_[indexOf(position)]->item;
}

const Variant& Collection::item(std::string_view key) const {
  return entryOf(key).item;
}

const Variant& Collection::item(const Variant& index) const {
  if (index.isString()) return item(std::string_view(index.stringRef()));
  if (index.isObject() || index.isArray()) throw AutomationError(ErrorNumber::TypeMismatch);
  return item(index.toLong());
}

bool Collection::contains(std::string_view key) const {
  return byKey_.find(key) != nullptr;
}

const std::optional<std::string>& Collection::keyAt(int32_t position) const {
  return entries_[indexOf(position)]->key;
}

int32_t Collection::positionOf(std::string_view key) const {
  const CollectionEntry* entry = byKey_.find(key);
  return entry ? static_cast<int32_t>(entry->index + 1) : 0;
}

void Collection::remove(int32_t position) {
  eraseAt(indexOf(position));
}

void Collection::remove(std::string_view key) {
  eraseAt(entryOf(key).index);
}

void Collection::remove(const Variant& index) {
  if (index.isString()) return remove(std::string_view(index.stringRef()));
  if (index.isObject() || index.isArray()) throw AutomationError(ErrorNumber::TypeMismatch);
  remove(index.toLong());
}

void Collection::clear() {
  entries_.clear();
  byKey_.clear();
}

void Collection::eraseAt(size_t index) {
  byKey_.erase(entries_[index].get());
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  renumberFrom(index);
}

void Collection::renumberFrom(size_t index) {
  for (size_t i = index; i < entries_.size(); ++i)
    entries_[i]->index = i;
}

void Collection::scriptAdd(Variant item, Variant key, Variant before, Variant after) {
  auto anchor = [](const Variant& v) -> Anchor {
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
    if (position_ > collection_->count()) return false;
    item = collection_->item(position_++);
    return true;
  }

 private:
  std::shared_ptr<Collection> collection_;
  int32_t position_ = 1;
};

}  // namespace

std::unique_ptr<Enumerator> Collection::enumerate() {
  return std::make_unique<CollectionEnumerator>(
      std::static_pointer_cast<Collection>(shared_from_this()));
}

}  // namespace tavlo
