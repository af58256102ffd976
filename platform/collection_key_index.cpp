// Linear probing over slots of (hash, entry); removal shifts the rest of a run back instead of
// leaving markers, so runs stay as short as the keys present make them.
#include "platform/collection_key_index.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/collection.h"
#include "platform/text_case.h"

namespace tavlo {
namespace {

// At most half the slots are used: a lookup of an absent key then usually ends within the
// cache line of its home slot.
constexpr size_t kMinSlots = 16;

bool fitsOneMore(size_t used, size_t slots) {
  return (used + 1) * 2 <= slots;
}

// The slot a hash starts its probe at, `shift` being 64 - log2(slot count). Fibonacci hashing:
// the top bits of the product depend on every bit of the hash, whose low bits alone would group
// keys that differ only in the high bits of their last bytes.
size_t homeSlot(size_t hash, unsigned shift) {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> shift);
}

}  // namespace

size_t CollectionKeyIndex::hashOf(std::string_view key) {
  return NoCaseHash{}(key);
}

CollectionEntry* CollectionKeyIndex::find(std::string_view key, size_t hash) const {
  if (size_ == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = homeSlot(hash, shift_);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.entry) return nullptr;
    if (slot.hash == hash && equalsNoCase(key, *slot.entry->key)) return slot.entry;
  }
}

void CollectionKeyIndex::reserveOneMore() {
  if (!fitsOneMore(size_, slots_.size())) growTo(std::max(kMinSlots, slots_.size() * 2));
}

void CollectionKeyIndex::insert(CollectionEntry* entry, size_t hash) noexcept {
  const size_t mask = slots_.size() - 1;
  size_t i = homeSlot(hash, shift_);
  while (slots_[i].entry)
    i = (i + 1) & mask;
  slots_[i] = Slot{hash, entry};
  ++size_;
}

void CollectionKeyIndex::erase(const CollectionEntry* entry) {
  if (entry->key) erase(entry, hashOf(*entry->key));
}

void CollectionKeyIndex::erase(const CollectionEntry* entry, size_t hash) {
  if (size_ == 0 || !entry->key) return;
  const size_t mask = slots_.size() - 1;
  size_t hole = homeSlot(hash, shift_);
  while (slots_[hole].entry != entry) {
    if (!slots_[hole].entry) return;  // not stored here
    hole = (hole + 1) & mask;
  }
  // Move back every later slot of the run whose home does not lie between the hole and it, so
  // that no key is left behind an empty slot on its way from home.
  for (size_t next = (hole + 1) & mask; slots_[next].entry; next = (next + 1) & mask) {
    const size_t fromHome = (next - homeSlot(slots_[next].hash, shift_)) & mask;
    if (fromHome >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
  --size_;
}

void CollectionKeyIndex::clear() {
  slots_ = {};
  size_ = 0;
  shift_ = 64;
}

void CollectionKeyIndex::growTo(size_t slotCount) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slotCount));
  shift_ = static_cast<unsigned>(64 - std::countr_zero(slotCount));
  size_ = 0;
  for (const Slot& slot : old)
    if (slot.entry) insert(slot.entry, slot.hash);
}

}  // namespace tavlo
