// The key index of a Collection: a flat open-addressing table from a text key (matched without
// regard to case) to the entry stored under it, so that a lookup touches one run of slots and
// the entry it returns, however many items the collection holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavlo {

struct CollectionEntry;

class CollectionKeyIndex {
 public:
  // The hash a key is stored and looked up under (NoCaseHash: equal for keys equal in any case).
  static size_t hashOf(std::string_view key);

  // The entry stored under key, or null. `hash` is hashOf(key).
  CollectionEntry* find(std::string_view key, size_t hash) const;
  CollectionEntry* find(std::string_view key) const { return find(key, hashOf(key)); }

  // Makes room for one more key, so that the insert that follows cannot fail.
  void reserveOneMore();
  // Stores entry under its key, whose hash is `hash`; the key must be absent and room reserved.
  void insert(CollectionEntry* entry, size_t hash) noexcept;
  // Takes entry (stored under its key) out of the index; `hash` is hashOf(its key).
  void erase(const CollectionEntry* entry, size_t hash);
  void erase(const CollectionEntry* entry);
  void clear();

  size_t size() const { return size_; }

 private:
  // An empty slot has no entry. Each slot keeps its key's full hash, so that probing compares
  // keys only where the hashes agree and growing never hashes a key again.
  struct Slot {
    size_t hash = 0;
    CollectionEntry* entry = nullptr;
  };

  void growTo(size_t slotCount);

  std::vector<Slot> slots_;  // empty, or a power of two long
  size_t size_ = 0;
  unsigned shift_ = 64;  // 64 - log2(slot count)
};

}  // namespace tavlo
