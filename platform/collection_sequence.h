// The entries of a Collection in their order: a counted B+ tree. Leaves hold the entries in order;
// each inner node holds, next to each child, how many entries lie below it. The entry at a
// position, the position of an entry, an insert anywhere and a removal each walk one path between
// a leaf and the root: a handful of nodes of a few cache lines each, at any size. Each entry
// knows its leaf, each node its parent and its slot there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavlo {

struct CollectionEntry;

class CollectionSequence {
 public:
  // Entries a leaf holds, and children an inner node holds, at most.
  static constexpr uint32_t kMaxCapacity = 64;

  struct Inner;
  struct Node {
    Inner* parent = nullptr;
    uint32_t slot = 0;   // this node's place among its parent's children
    uint32_t count = 0;  // entries (leaf) or children (inner)
  };
  struct Leaf : Node {
    Leaf* next = nullptr;  // the following leaf, in order
    std::array<CollectionEntry*, kMaxCapacity> entries{};
  };
  struct Inner : Node {
    std::array<size_t, kMaxCapacity> sizes{};  // entries below each child
    std::array<Node*, kMaxCapacity> children{};
  };

  CollectionSequence() = default;
  // Nodes filled to `capacity` (4 to kMaxCapacity) at most: tests make trees of many levels from
  // few entries.
  explicit CollectionSequence(uint32_t capacity);
  CollectionSequence(const CollectionSequence&) = delete;
  CollectionSequence& operator=(const CollectionSequence&) = delete;
  ~CollectionSequence();

  size_t size() const { return size_; }

  // The entry at index 0..size-1.
  CollectionEntry& at(size_t index) const;
  // The index of an entry held here.
  size_t indexOf(const CollectionEntry& entry) const;

  // Places the entry at index 0..size (size: at the end) and takes it over. Nothing changes and
  // the entry stays with the caller when memory runs out.
  CollectionEntry& insert(size_t index, std::unique_ptr<CollectionEntry>& entry);
  // Takes an entry held here out and hands it back (the caller lets it go once its own state is
  // consistent: an item's end may run code that looks at the collection).
  std::unique_ptr<CollectionEntry> erase(CollectionEntry& entry) noexcept;
  void clear() noexcept;

  // A place in the walk over the entries in order; the end has no leaf.
  struct Place {
    const Leaf* leaf = nullptr;
    uint32_t slot = 0;
    CollectionEntry* entry() const { return leaf->entries[slot]; }
    void advance() {
      if (++slot < leaf->count) return;
      leaf = leaf->next;
      slot = 0;
    }
    friend bool operator==(const Place&, const Place&) = default;
  };
  Place first() const;
  // The place of the entry at index 0..size-1.
  Place placeOf(size_t index) const;
  // Inner levels above the leaves.
  unsigned height() const { return height_; }

 private:
  class NodeReserve;

  static size_t weight(const Node* node, unsigned height);
  static uint32_t slotIn(const Leaf& leaf, const CollectionEntry& entry);
  Leaf* leafAt(size_t& index) const;
  Node* insertChild(Inner* parent, uint32_t slot, Node* child, size_t childSize,
                    NodeReserve& reserve);
  void rebalance(Node* leaf) noexcept;
  void destroy(Node* node, unsigned height) noexcept;

  uint32_t capacity_ = kMaxCapacity;
  Node* root_ = nullptr;
  unsigned height_ = 0;  // inner levels above the leaves
  size_t size_ = 0;
};

}  // namespace tavlo
