#include "platform/collection_sequence.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "platform/collection.h"

namespace tavlo {
namespace {

// A sequence beside a plain model: the same entries in a vector.
class SequenceWithModel {
 public:
  explicit SequenceWithModel(uint32_t capacity) : sequence(capacity) {}

  void insert(size_t index) {
    auto entry = std::make_unique<CollectionEntry>();
    entry->item = Variant(nextId_++);
    CollectionEntry& added = sequence.insert(index, entry);
    ASSERT_FALSE(entry) << "the sequence takes the entry over";
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(index), &added);
  }

  void erase(size_t index) {
    CollectionEntry* entry = model[index];
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
    std::unique_ptr<CollectionEntry> gone = sequence.erase(*entry);
    ASSERT_EQ(gone.get(), entry);
  }

  // The walk in order, every entry at its index and every entry's index as in the model, and a
  // tree no taller than nodes at least half full allow.
  void expectSame() const {
    ASSERT_EQ(sequence.size(), model.size());
    size_t i = 0;
    for (auto place = sequence.first(); place.leaf; place.advance(), ++i) {
      ASSERT_LT(i, model.size());
      ASSERT_EQ(place.entry(), model[i]) << i;
      ASSERT_EQ(place.entry()->leaf, place.leaf) << i;
    }
    ASSERT_EQ(i, model.size());
    for (i = 0; i < model.size(); ++i) {
      ASSERT_EQ(&sequence.at(i), model[i]) << i;
      ASSERT_EQ(sequence.indexOf(*model[i]), i) << i;
    }
    // A root of two or more children, every other node at least half full (capacity 4: two).
    const unsigned bound = model.size() < 2 ? 0 : std::bit_width(model.size()) - 1;
    ASSERT_LE(sequence.height(), bound) << model.size() << " entries";
  }

  CollectionSequence sequence;
  std::vector<CollectionEntry*> model;

 private:
  int32_t nextId_ = 0;
};

// Nodes of four: a few thousand entries make a tree of many levels, so that splits, merges and
// evening-out meet leaves and inner nodes at every height. The sequence grows and shrinks in
// turn, with inserts and removals at the front, at the back and anywhere.
TEST(CollectionSequenceTest, InsertsAndRemovalsAnywhereMatchAPlainModel) {
  SequenceWithModel s(4);
  std::mt19937 random(2291);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  unsigned tallest = 0;
  for (int round = 0; round < 4; ++round) {
    const size_t target = round % 2 == 0 ? 3000 : 200;
    SCOPED_TRACE("round " + std::to_string(round));
    for (int step = 0; step < 4000; ++step) {
      const size_t n = s.model.size();
      const bool grow = n == 0 || (n < target ? below(3) != 0 : below(3) == 0);
      const size_t where = below(4);
      if (grow) {
        s.insert(where == 0 ? 0 : where == 1 ? n : below(n + 1));
      } else {
        s.erase(where == 0 ? 0 : where == 1 ? n - 1 : below(n));
      }
      tallest = std::max(tallest, s.sequence.height());
      if (step % 97 == 0) {
        ASSERT_NO_FATAL_FAILURE(s.expectSame()) << "step " << step;
      }
    }
    ASSERT_NO_FATAL_FAILURE(s.expectSame());
  }
  EXPECT_GE(tallest, 6u);
  while (!s.model.empty())
    s.erase(below(s.model.size()));
  ASSERT_NO_FATAL_FAILURE(s.expectSame());
  EXPECT_EQ(s.sequence.first().leaf, nullptr);
}

// Appends, then a queue (removal from the front) or a stack (removal from the back).
TEST(CollectionSequenceTest, AppendsThenQueueAndStackRemovals) {
  for (const bool fromFront : {true, false}) {
    SequenceWithModel s(4);
    for (int i = 0; i < 1000; ++i)
      s.insert(s.model.size());
    ASSERT_NO_FATAL_FAILURE(s.expectSame());
    for (int i = 0; i < 1000; ++i) {
      s.erase(fromFront ? 0 : s.model.size() - 1);
      if (i % 37 == 0) {
        ASSERT_NO_FATAL_FAILURE(s.expectSame()) << i;
      }
    }
    ASSERT_NO_FATAL_FAILURE(s.expectSame());
  }
}

// Full-sized nodes, as a Collection has them: a tree of two inner levels.
TEST(CollectionSequenceTest, FullSizedNodesAtTwoLevels) {
  SequenceWithModel s(CollectionSequence::kMaxCapacity);
  std::mt19937 random(77);
  for (int i = 0; i < 9000; ++i)
    s.insert(random() % (s.model.size() + 1));
  ASSERT_NO_FATAL_FAILURE(s.expectSame());
  EXPECT_EQ(s.sequence.height(), 2u);
  for (int i = 0; i < 8990; ++i)
    s.erase(random() % s.model.size());
  ASSERT_NO_FATAL_FAILURE(s.expectSame());
  EXPECT_EQ(s.sequence.height(), 0u);
}

}  // namespace
}  // namespace tavlo
