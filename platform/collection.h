// The ordered collection that the library's members hand out: counted from 1, items optionally
// stored under a text key matched without regard to letter case.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/collection_key_index.h"
#include "platform/collection_sequence.h"
#include "platform/dispatch.h"
#include "platform/text_case.h"
#include "platform/variant.h"

namespace tavlo {

// One item of a Collection with its key and the leaf of the sequence that holds it.
struct CollectionEntry {
  Variant item;
  std::optional<std::string> key;
  CollectionSequence::Leaf* leaf = nullptr;
};

class Collection : public Dispatch {
 public:
  // Where Add places a new item: before or after an existing item, by position or by key.
  using Anchor = std::variant<std::monostate, int32_t, std::string>;

  Collection() = default;
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  static std::shared_ptr<Collection> create() { return std::make_shared<Collection>(); }

  // Adds an item at the end, or before/after an anchor (not both: invalid procedure call 5).
  // A key already present fails with 457, an anchor key that is absent with 5, an anchor
  // position out of range with 9.
  void add(Variant item, std::optional<std::string> key = std::nullopt, Anchor before = {},
           Anchor after = {});

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  bool empty() const { return entries_.size() == 0; }

  // Position 1..count (else 9) or key (absent: 5).
  const Variant& item(int32_t position) const;
  const Variant& item(std::string_view key) const;
  const Variant& item(const char* key) const { return item(std::string_view(key)); }
  // Index as a script passes it: a text is a key, a number a position.
  const Variant& item(const Variant& index) const;
  // The object at a position, cast to its class; type mismatch (13) when it is not one.
  template <class T>
  std::shared_ptr<T> itemAs(int32_t position) const {
    return item(position).toObjectOf<T>();
  }
  template <class T>
  std::shared_ptr<T> itemAs(std::string_view key) const {
    return item(key).toObjectOf<T>();
  }

  bool contains(std::string_view key) const;
  // The key an item was added under, if any.
  const std::optional<std::string>& keyAt(int32_t position) const;
  // The position of the item under key, or 0.
  int32_t positionOf(std::string_view key) const;

  // A walk by position, as For Each makes it: each step takes the item at the position after
  // the last one taken, so that items added or removed meanwhile shift the walk as they shift
  // the positions. While the collection has not changed since the last step, the next item is
  // found from the last one's place in constant time.
  class Walk {
   private:
    friend class Collection;
    int32_t position_ = 0;  // of the last item taken
    uint64_t changes_ = 0;  // the collection's change count then
    CollectionSequence::Place place_;
  };
  // The next item of the walk, or null after the last.
  const Variant* next(Walk& walk) const;

  void remove(int32_t position);
  void remove(std::string_view key);
  void remove(const char* key) { remove(std::string_view(key)); }
  void remove(const Variant& index);
  void clear();

  // Iteration over the items in order.
  class const_iterator {
   public:
    using value_type = Variant;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const Variant& operator*() const { return place_.entry()->item; }
    const Variant* operator->() const { return &place_.entry()->item; }
    const_iterator& operator++() {
      place_.advance();
      return *this;
    }
    const_iterator operator++(int) {
      auto copy = *this;
      place_.advance();
      return copy;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    friend class Collection;
    explicit const_iterator(CollectionSequence::Place place) : place_(place) {}
    CollectionSequence::Place place_;
  };
  const_iterator begin() const { return const_iterator(entries_.first()); }
  const_iterator end() const { return const_iterator(CollectionSequence::Place{}); }

  const ClassInfo& classInfo() const override;
  std::unique_ptr<Enumerator> enumerate() override;

 private:
  size_t indexOf(int32_t position) const;
  // The entry under key; an absent key fails with 5.
  CollectionEntry& entryOf(std::string_view key) const;
  size_t anchorIndex(const Anchor& anchor) const;
  void erase(CollectionEntry& entry);

  // Script members.
  void scriptAdd(Variant item, Variant key, Variant before, Variant after);
  Variant scriptItem(Variant index) const { return item(index); }
  void scriptRemove(Variant index) { remove(index); }

  CollectionSequence entries_;
  uint64_t changes_ = 0;  // adds, removals and clears so far
  // The keyed entries, found by their keys as given without regard to case.
  CollectionKeyIndex byKey_;
};

}  // namespace tavlo
