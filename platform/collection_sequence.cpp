// A full node splits into two halves; a node that falls below half full merges with a neighbour
// under the same parent, or evens out with it when both would not fit in one. So every node but
// the root is at least half full, and the root has two children or is a leaf.
#include "platform/collection_sequence.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "platform/collection.h"

namespace tavlo {
namespace {

using Sequence = CollectionSequence;

// Leaf contents: entries, each told its leaf.
void placeEntries(Sequence::Leaf& leaf, uint32_t from, uint32_t to) {
  // Needed whenever entries change leaf, because indexOf and erase start from the entry's leaf
  // pointer.
  for (uint32_t i = from; i < to; ++i)
    leaf.entries[i]->leaf = &leaf;
}

// Inner contents: children with their sizes, each told its parent and slot.
void placeChildren(Sequence::Inner& inner, uint32_t from, uint32_t to) {
  // Climbing from a leaf relies on parent and slot, so both must be renewed when children move.
  // The sizes are left to the caller.
  for (uint32_t i = from; i < to; ++i) {
    inner.children[i]->parent = &inner;
    inner.children[i]->slot = i;
  }
}

void insertEntry(Sequence::Leaf& leaf, uint32_t slot, CollectionEntry* entry) {
  // Needs a free place in the leaf. The tail moves one place to the right over itself, hence the
  // backward copy; slot == count simply appends.
  std::copy_backward(leaf.entries.begin() + slot, leaf.entries.begin() + leaf.count,
                     leaf.entries.begin() + leaf.count + 1);
  leaf.entries[slot] = entry;
  entry->leaf = &leaf;
  ++leaf.count;
}

void insertChildAt(Sequence::Inner& inner, uint32_t slot, Sequence::Node* child, size_t size) {
  // Children and sizes are parallel arrays and must shift in step, or sizes[i] would no longer
  // count the entries below children[i].
  std::copy_backward(inner.children.begin() + slot, inner.children.begin() + inner.count,
                     inner.children.begin() + inner.count + 1);
  std::copy_backward(inner.sizes.begin() + slot, inner.sizes.begin() + inner.count,
                     inner.sizes.begin() + inner.count + 1);
  inner.children[slot] = child;
  inner.sizes[slot] = size;
  ++inner.count;
  // The children after the new one have moved up a slot, so they are renumbered too.
  placeChildren(inner, slot, inner.count);
}

// Only closes the gap; the removed child is neither read nor freed here, so the caller may have
// deleted it already.
void removeChildAt(Sequence::Inner& inner, uint32_t slot) {
  std::copy(inner.children.begin() + slot + 1, inner.children.begin() + inner.count,
            inner.children.begin() + slot);
  std::copy(inner.sizes.begin() + slot + 1, inner.sizes.begin() + inner.count,
            inner.sizes.begin() + slot);
  --inner.count;
  placeChildren(inner, slot, inner.count);
}

// Moves the last `n` entries of `from` to the front of `to` (its right neighbour), or the first
// `n` entries of `to` to the end of `from`.
void shiftEntriesRight(Sequence::Leaf& from, Sequence::Leaf& to, uint32_t n) {
  // The gap at the front of `to` is opened first, or the incoming entries would overwrite its own.
  // With 6 and 3 entries and n = 2 the leaves end up with 4 and 5.
  std::copy_backward(to.entries.begin(), to.entries.begin() + to.count,
                     to.entries.begin() + to.count + n);
  std::copy(from.entries.begin() + from.count - n, from.entries.begin() + from.count,
            to.entries.begin());
  from.count -= n;
  to.count += n;
  // The entries that only moved within `to` keep their leaf, so just the n new ones are updated.
  placeEntries(to, 0, n);
}

void shiftEntriesLeft(Sequence::Leaf& to, Sequence::Leaf& from, uint32_t n) {
  std::copy(from.entries.begin(), from.entries.begin() + n, to.entries.begin() + to.count);
  // Closes the gap at the front. With n == from.count, as in a merge, nothing is left to copy and
  // `from` ends up empty.
  std::copy(from.entries.begin() + n, from.entries.begin() + from.count, from.entries.begin());
  to.count += n;
  from.count -= n;
  placeEntries(to, to.count - n, to.count);
}

void shiftChildrenRight(Sequence::Inner& from, Sequence::Inner& to, uint32_t n) {
  std::copy_backward(to.children.begin(), to.children.begin() + to.count,
                     to.children.begin() + to.count + n);
  std::copy_backward(to.sizes.begin(), to.sizes.begin() + to.count,
                     to.sizes.begin() + to.count + n);
  std::copy(from.children.begin() + from.count - n, from.children.begin() + from.count,
            to.children.begin());
  std::copy(from.sizes.begin() + from.count - n, from.sizes.begin() + from.count, to.sizes.begin());
  from.count -= n;
  to.count += n;
  // Unlike entries, children know their slot, so those already in `to` need renumbering as well.
  placeChildren(to, 0, to.count);
}

void shiftChildrenLeft(Sequence::Inner& to, Sequence::Inner& from, uint32_t n) {
  // Changes only the two nodes. Their own sizes in the common parent are out of date afterwards
  // and must be corrected by the caller.
  std::copy(from.children.begin(), from.children.begin() + n, to.children.begin() + to.count);
  std::copy(from.sizes.begin(), from.sizes.begin() + n, to.sizes.begin() + to.count);
  std::copy(from.children.begin() + n, from.children.begin() + from.count, from.children.begin());
  std::copy(from.sizes.begin() + n, from.sizes.begin() + from.count, from.sizes.begin());
  to.count += n;
  from.count -= n;
  placeChildren(to, to.count - n, to.count);
  // The children left behind have slid down n slots.
  placeChildren(from, 0, from.count);
}

}  // namespace

// The nodes that an insert's splits need, made before it changes anything.
class CollectionSequence::NodeReserve {
 public:
  void addLeaf() { leaves_.push_back(std::make_unique<Leaf>()); }
  void addInner() { inners_.push_back(std::make_unique<Inner>()); }
  // Hands ownership to the tree. There must be a leaf in reserve, so the number added has to cover
  // the splits; nodes not taken are freed with the reserve.
  Leaf* takeLeaf() {
    Leaf* leaf = leaves_.back().release();
    leaves_.pop_back();
    return leaf;
  }
  Inner* takeInner() {
    Inner* inner = inners_.back().release();
    inners_.pop_back();
    return inner;
  }

 private:
  std::vector<std::unique_ptr<Leaf>> leaves_;
  std::vector<std::unique_ptr<Inner>> inners_;
};

CollectionSequence::CollectionSequence(uint32_t capacity)
    : capacity_(std::clamp(capacity, uint32_t{4}, kMaxCapacity)) {}

CollectionSequence::~CollectionSequence() {
  clear();
}

// The height tells which type the node is: 0 is a leaf, anything above it an inner node. Summing
// the stored sizes avoids descending, but needs them to be correct already.
size_t CollectionSequence::weight(const Node* node, unsigned height) {
  if (height == 0) return node->count;
  const auto* inner = static_cast<const Inner*>(node);
  size_t sum = 0;
  for (uint32_t i = 0; i < inner->count; ++i)
    sum += inner->sizes[i];
  return sum;
}

uint32_t CollectionSequence::slotIn(const Leaf& leaf, const CollectionEntry& entry) {
  uint32_t slot = 0;
  // The scan has no end check, so the entry must really be in this leaf.
  while (leaf.entries[slot] != &entry)
    ++slot;
  return slot;
}

CollectionSequence::Place CollectionSequence::placeOf(size_t index) const {
  assert(index < size_);
  const Node* node = root_;
  for (unsigned height = height_; height > 0; --height) {
    const auto* inner = static_cast<const Inner*>(node);
    uint32_t child = 0;
    // Skips whole subtrees until the index falls inside one. With sizes 5, 7, 4, index 9 becomes 4
    // in the second child, and index 5 becomes 0 there.
    while (index >= inner->sizes[child]) {
      index -= inner->sizes[child];
      ++child;
    }
    node = inner->children[child];
  }
  return Place{static_cast<const Leaf*>(node), static_cast<uint32_t>(index)};
}

CollectionEntry& CollectionSequence::at(size_t index) const {
  return *placeOf(index).entry();
}

CollectionSequence::Place CollectionSequence::first() const {
  // An empty sequence gives the default place, which is also what Collection::end() holds, so
  // iteration stops at once.
  if (!root_) return {};
  const Node* node = root_;
  for (unsigned height = height_; height > 0; --height)
    node = static_cast<const Inner*>(node)->children[0];
  return Place{static_cast<const Leaf*>(node), 0};
}

// Works upwards: the slot in the leaf plus the sizes of the siblings to the left on each level.
// Slot 2 in the second child of a root with sizes 5 and 7 gives index 7.
size_t CollectionSequence::indexOf(const CollectionEntry& entry) const {
  size_t index = slotIn(*entry.leaf, entry);
  for (const Node* node = entry.leaf; node->parent; node = node->parent) {
    const Inner& parent = *node->parent;
    for (uint32_t i = 0; i < node->slot; ++i)
      index += parent.sizes[i];
  }
  return index;
}

// The leaf an insert at index goes into; index becomes the slot there. An index between two
// children goes to the end of the first.
CollectionSequence::Leaf* CollectionSequence::leafAt(size_t& index) const {
  Node* node = root_;
  if (index == size_) {
    // At the end: down the last children.
    for (unsigned height = height_; height > 0; --height) {
      auto* inner = static_cast<Inner*>(node);
      node = inner->children[inner->count - 1];
    }
    // Also covers the fresh, empty root leaf, where the slot becomes 0.
    index = node->count;
    return static_cast<Leaf*>(node);
  }
  for (unsigned height = height_; height > 0; --height) {
    auto* inner = static_cast<Inner*>(node);
    uint32_t child = 0;
    // Compares with > where placeOf uses >=: with sizes 5 and 7, index 5 stays in the first child
    // as slot 5, which lies one past its last entry.
    while (child + 1 < inner->count && index > inner->sizes[child]) {
      index -= inner->sizes[child];
      ++child;
    }
    node = inner->children[child];
  }
  return static_cast<Leaf*>(node);
}

// Takes the entry by reference, so that if memory runs out while nodes are being reserved, the
// caller still owns it and the stored entries are unchanged.
CollectionEntry& CollectionSequence::insert(size_t index, std::unique_ptr<CollectionEntry>& entry) {
  assert(index <= size_);
  if (!root_) {
    root_ = new Leaf;
    height_ = 0;
  }
  Leaf* leaf = leafAt(index);
  const auto slot = static_cast<uint32_t>(index);
  NodeReserve reserve;
  if (leaf->count == capacity_) {
    reserve.addLeaf();
    // Reserves one inner node for each full ancestor in an unbroken chain above the leaf, and one
    // more for a new root if the chain reaches the top. A full leaf under a full root needs one
    // leaf and two inner nodes.
    for (const Node* node = leaf;; node = node->parent) {
      if (!node->parent || node->parent->count == capacity_) reserve.addInner();
      if (!node->parent || node->parent->count < capacity_) break;
    }
  }

  // Nothing from here on allocates, so the tree can take ownership and be changed without a way
  // back.
  CollectionEntry* added = entry.release();
  Node* split = nullptr;
  if (leaf->count < capacity_) {
    insertEntry(*leaf, slot, added);
  } else {
    Leaf* right = reserve.takeLeaf();
    // With capacity 8 a full leaf keeps 4 and gives away 4. A slot up to 4 then goes to the left
    // half, slot 6 to slot 2 of the right one.
    const uint32_t keep = leaf->count / 2;
    right->count = leaf->count - keep;
    std::copy(leaf->entries.begin() + keep, leaf->entries.begin() + leaf->count,
              right->entries.begin());
    placeEntries(*right, 0, right->count);
    leaf->count = keep;
    // The new leaf must take over the old link before leaf->next is overwritten, or the leaves
    // behind it would drop out of the chain.
    right->next = leaf->next;
    leaf->next = right;
    if (slot <= keep)
      insertEntry(*leaf, slot, added);
    else
      insertEntry(*right, slot - keep, added);
    split = right;
  }

  // Up the path: each size grows by the one entry, or, below a split, is counted again.
  Node* child = leaf;
  unsigned childHeight = 0;
  for (Inner* parent = child->parent; parent; child = parent, parent = parent->parent) {
    if (split) {
      // The left half's size must be set before insertChild, which may itself split the parent and
      // move this child, with its size, into the new right half.
      parent->sizes[child->slot] = weight(child, childHeight);
      split = insertChild(parent, child->slot + 1, split, weight(split, childHeight), reserve);
    } else {
      // Without a split below, the subtree has gained just the one entry, so no recount is needed.
      ++parent->sizes[child->slot];
    }
    ++childHeight;
  }
  // The split went through the old root: child is its left half and split its right half. height_
  // still holds their level here, which weight needs, and is raised only afterwards.
  if (split) {
    Inner* root = reserve.takeInner();
    root->count = 2;
    root->children = {child, split};
    root->sizes = {weight(child, height_), weight(split, height_)};
    placeChildren(*root, 0, 2);
    root_ = root;
    ++height_;
  }
  ++size_;
  return *added;
}

// Adds a child at slot of parent; returns the new right half when the parent had to split.
CollectionSequence::Node* CollectionSequence::insertChild(Inner* parent, uint32_t slot, Node* child,
                                                          size_t childSize, NodeReserve& reserve) {
  if (parent->count < capacity_) {
    insertChildAt(*parent, slot, child, childSize);
    return nullptr;
  }
  Inner* right = reserve.takeInner();
  // Halves the children as a leaf split does its entries. The moved ones get their new parent
  // before the insert, because insertChildAt renumbers only from its slot onwards.
  const uint32_t keep = parent->count / 2;
  right->count = parent->count - keep;
  std::copy(parent->children.begin() + keep, parent->children.begin() + parent->count,
            right->children.begin());
  std::copy(parent->sizes.begin() + keep, parent->sizes.begin() + parent->count,
            right->sizes.begin());
  placeChildren(*right, 0, right->count);
  parent->count = keep;
  if (slot <= keep)
    insertChildAt(*parent, slot, child, childSize);
  else
    insertChildAt(*right, slot - keep, child, childSize);
  // The caller counts both halves again on the next level up, or puts a new root above them.
  return right;
}

std::unique_ptr<CollectionEntry> CollectionSequence::erase(CollectionEntry& entry) noexcept {
  Leaf* leaf = entry.leaf;
  const uint32_t slot = slotIn(*leaf, entry);
  std::copy(leaf->entries.begin() + slot + 1, leaf->entries.begin() + leaf->count,
            leaf->entries.begin() + slot);
  --leaf->count;
  --size_;
  // Must run before rebalance, which adds up and recounts these sizes and may move or delete the
  // nodes on this path.
  for (Node* node = leaf; node->parent; node = node->parent)
    --node->parent->sizes[node->slot];
  rebalance(leaf);
  // The old leaf may have been deleted in a merge, so the entry must not keep pointing to it.
  // Ownership then goes back to the caller.
  entry.leaf = nullptr;
  return std::unique_ptr<CollectionEntry>(&entry);
}

// Starts at the node that lost something and climbs only after a merge, since that takes a child
// from the parent, which may then be too small itself.
void CollectionSequence::rebalance(Node* node) noexcept {
  unsigned height = 0;
  while (node != root_) {
    if (node->count >= capacity_ / 2) return;
    Inner* parent = node->parent;
    // The node and a neighbour under the same parent: the left one, or for the first child the
    // right one.
    const uint32_t leftSlot = node->slot > 0 ? node->slot - 1 : 0;
    // A neighbour exists because an inner node keeps at least two children: the capacity is at
    // least 4, so half of it is at least 2. Slot 0 pairs with slot 1, slot 3 with slot 2.
    Node* left = parent->children[leftSlot];
    Node* right = parent->children[leftSlot + 1];
    const uint32_t total = left->count + right->count;
    // With capacity 8, nodes of 3 and 6 cannot merge, so one moves over to make 4 and 5. The
    // parent keeps its number of children, so the work ends here.
    if (total > capacity_) {
      // Even them out.
      const uint32_t leftCount = total / 2;
      if (height == 0) {
        auto& l = static_cast<Leaf&>(*left);
        auto& r = static_cast<Leaf&>(*right);
        if (l.count < leftCount)
          shiftEntriesLeft(l, r, leftCount - l.count);
        else
          shiftEntriesRight(l, r, l.count - leftCount);
      } else {
        auto& l = static_cast<Inner&>(*left);
        auto& r = static_cast<Inner&>(*right);
        if (l.count < leftCount)
          shiftChildrenLeft(l, r, leftCount - l.count);
        else
          shiftChildrenRight(l, r, l.count - leftCount);
      }
      // For inner nodes the number of children moved does not say how many entries went with them,
      // so both sizes are counted again.
      parent->sizes[leftSlot] = weight(left, height);
      parent->sizes[leftSlot + 1] = weight(right, height);
      return;
    }
    // Merge the right one into the left one.
    if (height == 0) {
      auto& l = static_cast<Leaf&>(*left);
      auto* r = static_cast<Leaf*>(right);
      shiftEntriesLeft(l, *r, r->count);
      // Because the right leaf is the one that goes, the link to it is in its left neighbour,
      // already at hand, and no search for a predecessor is needed.
      l.next = r->next;
      delete r;
    } else {
      auto& l = static_cast<Inner&>(*left);
      auto* r = static_cast<Inner*>(right);
      shiftChildrenLeft(l, *r, r->count);
      delete r;
    }
    // The sizes are added before the right one's slot is closed, as its value is overwritten or
    // dropped there.
    parent->sizes[leftSlot] += parent->sizes[leftSlot + 1];
    removeChildAt(*parent, leftSlot + 1);
    node = parent;
    ++height;
  }
  // The root: an empty leaf goes, an inner node with one child hands the root to it.
  if (height_ == 0) {
    if (root_->count > 0) return;
    // Leaves root_ null for an empty sequence, the state that first() and insert test for.
    delete static_cast<Leaf*>(root_);
    root_ = nullptr;
    return;
  }
  auto* root = static_cast<Inner*>(root_);
  if (root->count > 1) return;
  root_ = root->children[0];
  // The null parent is what ends the climbs in indexOf, insert and erase, so the new root must not
  // keep its old one. Only the old root node itself is deleted; its child lives on.
  root_->parent = nullptr;
  root_->slot = 0;
  --height_;
  delete root;
}

void CollectionSequence::clear() noexcept {
  // The members are reset before anything is destroyed, so code run by an item's destructor that
  // reaches back here finds an empty sequence.
  Node* root = std::exchange(root_, nullptr);
  const unsigned height = std::exchange(height_, 0);
  size_ = 0;
  if (root) destroy(root, height);
}

// Frees the nodes and also the entries they own, children before their parent. The height selects
// the type to delete, and the recursion goes no deeper than the tree is high.
void CollectionSequence::destroy(Node* node, unsigned height) noexcept {
  if (height == 0) {
    auto* leaf = static_cast<Leaf*>(node);
    for (uint32_t i = 0; i < leaf->count; ++i)
      delete leaf->entries[i];
    delete leaf;
    return;
  }
  auto* inner = static_cast<Inner*>(node);
  for (uint32_t i = 0; i < inner->count; ++i)
    destroy(inner->children[i], height - 1);
  delete inner;
}

}  // namespace tavlo
