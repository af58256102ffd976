#include "platform/collection.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/text_case.h"

namespace tavlo {
namespace {

int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

std::string contents(const Collection& c) {
  std::string out;
  for (const Variant& v : c)
    out += v.toString();
  return out;
}

TEST(CollectionTest, CountsFromOneAndFindsKeysWithoutRegardToCase) {
  Collection c;
  c.add(Variant("a"), "Alpha");
  c.add(Variant("b"));
  c.add(Variant("c"), "Ärger");
  c.add(Variant("d"), "ΣΟΦΙΑ");
  EXPECT_EQ(c.count(), 4);
  EXPECT_EQ(c.item(1).toString(), "a");
  EXPECT_EQ(c.item(4).toString(), "d");
  EXPECT_EQ(c.item("ALPHA").toString(), "a");
  EXPECT_EQ(c.item("äRGER").toString(), "c");
  EXPECT_EQ(c.item("σοφια").toString(), "d");
  EXPECT_EQ(c.positionOf("alpha"), 1);
  EXPECT_EQ(c.positionOf("missing"), 0);
}

TEST(CollectionTest, ErrorsFollowTheRunTimeNumbers) {
  Collection c;
  c.add(Variant(1), "k");
  struct Case {
    const char* what;
    std::function<void()> action;
    int number;
  };
  const Case cases[] = {
      {"absent key", [&] { c.item("nope"); }, 5},
      {"position 0", [&] { c.item(0); }, 9},
      {"position past end", [&] { c.item(2); }, 9},
      {"duplicate key other case", [&] { c.add(Variant(2), "K"); }, 457},
      {"remove absent key", [&] { c.remove(std::string_view("x")); }, 5},
      {"remove position", [&] { c.remove(5); }, 9},
      {"before and after", [&] { c.add(Variant(3), std::nullopt, 1, 1); }, 5},
      {"before absent key", [&] { c.add(Variant(3), std::nullopt, std::string("x")); }, 5},
      {"after bad position", [&] { c.add(Variant(3), std::nullopt, {}, 7); }, 9},
      {"object index", [&] { c.item(Variant(Collection::create())); }, 13},
  };
  for (const Case& k : cases)
    EXPECT_EQ(errorOf(k.action), k.number) << k.what;
  EXPECT_EQ(c.count(), 1) << "failed adds leave the collection unchanged";
}

TEST(CollectionTest, AddsBeforeAndAfterByPositionAndKey) {
  Collection c;
  c.add(Variant("B"), "b");
  c.add(Variant("D"), "d");
  c.add(Variant("A"), "a", 1);                       // before position 1
  c.add(Variant("C"), "c", std::string("D"));        // before key, other case
  c.add(Variant("E"), "e", {}, std::string("d"));    // after key
  c.add(Variant("F"), std::nullopt, {}, c.count());  // after the last position
  EXPECT_EQ(contents(c), "ABCDEF");
  EXPECT_EQ(c.positionOf("e"), 5);
  c.remove(std::string_view("A"));
  c.remove(1);
  EXPECT_EQ(contents(c), "CDEF");
  EXPECT_EQ(c.positionOf("e"), 3) << "keys follow their items after removals";
  EXPECT_FALSE(c.contains("b"));
}

TEST(CollectionTest, ScriptMembersAndLiveGetters) {
  // A class that hands out its collection: callers see the live object, not a copy.
  struct Holder {
    std::shared_ptr<Collection> items = Collection::create();
    std::shared_ptr<Collection> get() const { return items; }
  } holder;
  holder.get()->add(Variant(7));
  EXPECT_EQ(holder.items->count(), 1);
  EXPECT_EQ(holder.get().get(), holder.items.get());

  // Late-bound use as a script does it: Add with an omitted middle argument, Item, Count.
  Collection& c = *holder.items;
  Variant args[] = {Variant(8), Variant::missing(), Variant(1)};
  invokeMember(c, "add", MemberKind::Method, args);
  Variant index[] = {Variant(1)};
  EXPECT_EQ(invokeMember(c, "ITEM", MemberKind::Method, index).toLong(), 8);
  EXPECT_EQ(getMember(c, "count").toLong(), 2);

  std::vector<int> seen;
  auto e = c.enumerate();
  Variant v;
  while (e->next(v))
    seen.push_back(v.toLong());
  EXPECT_EQ(seen, (std::vector<int>{8, 7}));
}

// Many adds (at the end, before and after items named by position or key), removals (by key and
// by position) and lookups in random order against a plain model: the items in order and a map
// of case-folded keys. Keys come in families of spellings equal without regard to case (the
// Kelvin sign folds to an ASCII "k"), so the index meets every way a key can be written, and the
// collection grows, shrinks and is cleared many times over. A walk by position (For Each) goes on
// across the changes and takes, at each step, the item after the last position it took.
TEST(CollectionTest, KeyedChangesInRandomOrderMatchAPlainModel) {
  auto spellingsOf = [](int family) -> std::vector<std::string> {
    const std::string n = std::to_string(family / 3);
    switch (family % 3) {
      case 0:
        return {"key" + n, "KEY" + n, "kEy" + n, "\u212Aey" + n};
      case 1:
        return {"ärger" + n, "ÄRGER" + n, "Ärger" + n};
      default:
        return {"σοφια" + n, "ΣΟΦΙΑ" + n};
    }
  };
  struct ModelItem {
    std::optional<std::string> key;  // as given
    int32_t value;
  };
  std::vector<ModelItem> order;
  std::map<std::string, int32_t> byFoldedKey;
  auto modelIndexOf = [&](const std::string& key) {
    const std::string folded = foldCase(key);
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i].key && foldCase(*order[i].key) == folded) return static_cast<int32_t>(i);
    return int32_t{-1};
  };

  const auto shared = Collection::create();  // For Each asks for the shared object
  Collection& c = *shared;
  std::mt19937 random(5107);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  constexpr int kFamilies = 600;
  auto anyKey = [&] {
    const auto spellings = spellingsOf(static_cast<int>(below(kFamilies)));
    return spellings[below(spellings.size())];
  };
  int32_t nextValue = 0;
  Collection::Walk walk;
  size_t walked = 0;  // positions the walk has taken

  for (int step = 0; step < 30000; ++step) {
    const bool growing = (step / 2500) % 2 == 0;
    const size_t action = below(100);
    SCOPED_TRACE("step " + std::to_string(step));
    if (action < (growing ? 45u : 20u)) {
      // Add under a key, at the end or next to an item named by position or key.
      const std::string key = anyKey();
      const int32_t value = nextValue++;
      Collection::Anchor before, after;
      size_t at = order.size();
      if (!order.empty() && below(3) == 0) {
        const size_t anchor = below(order.size());
        const bool byKey = order[anchor].key && below(2) == 0;
        Collection::Anchor where = byKey ? Collection::Anchor(*order[anchor].key)
                                         : Collection::Anchor(static_cast<int32_t>(anchor + 1));
        if (below(2) == 0) {
          before = where;
          at = anchor;
        } else {
          after = where;
          at = anchor + 1;
        }
      }
      const bool duplicate = byFoldedKey.contains(foldCase(key));
      ASSERT_EQ(errorOf([&] { c.add(Variant(value), key, before, after); }), duplicate ? 457 : 0)
          << key;
      if (!duplicate) {
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), {key, value});
        byFoldedKey[foldCase(key)] = value;
      }
    } else if (action < 50) {
      c.add(Variant(nextValue));
      order.push_back({std::nullopt, nextValue++});
    } else if (action < (growing ? 65u : 80u)) {
      // Remove by a key that may be absent, or by position.
      if (below(4) == 0 && !order.empty()) {
        const size_t at = below(order.size());
        c.remove(static_cast<int32_t>(at + 1));
        if (order[at].key) byFoldedKey.erase(foldCase(*order[at].key));
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        const std::string key = anyKey();
        const int32_t at = modelIndexOf(key);
        ASSERT_EQ(errorOf([&] { c.remove(std::string_view(key)); }), at < 0 ? 5 : 0) << key;
        if (at >= 0) {
          byFoldedKey.erase(foldCase(key));
          order.erase(order.begin() + at);
        }
      }
    } else if (action < 99) {
      const std::string key = anyKey();
      const auto found = byFoldedKey.find(foldCase(key));
      ASSERT_EQ(c.contains(key), found != byFoldedKey.end()) << key;
      if (found == byFoldedKey.end()) {
        ASSERT_EQ(errorOf([&] { c.item(std::string_view(key)); }), 5) << key;
        ASSERT_EQ(c.positionOf(key), 0) << key;
      } else {
        ASSERT_EQ(c.item(std::string_view(key)).toLong(), found->second) << key;
        ASSERT_EQ(c.positionOf(key), modelIndexOf(key) + 1) << key;
      }
    } else if (below(20) == 0) {
      c.clear();
      order.clear();
      byFoldedKey.clear();
    }

    if (below(3) == 0) {
      const Variant* item = c.next(walk);
      if (walked < order.size()) {
        ASSERT_NE(item, nullptr) << walked;
        ASSERT_EQ(item->toLong(), order[walked].value) << walked;
        ++walked;
      } else {
        ASSERT_EQ(item, nullptr) << walked;
        walk = {};
        walked = 0;
      }
    }

    if (step % 97 == 0 || step == 29999) {
      ASSERT_EQ(c.count(), static_cast<int32_t>(order.size()));
      std::vector<int32_t> inOrder, enumerated;
      for (const ModelItem& m : order)
        inOrder.push_back(m.value);
      for (const Variant& v : c)
        enumerated.push_back(v.toLong());
      ASSERT_EQ(enumerated, inOrder) << "iteration";
      enumerated.clear();
      auto e = c.enumerate();
      for (Variant v; e->next(v);)
        enumerated.push_back(v.toLong());
      ASSERT_EQ(enumerated, inOrder) << "For Each";
      for (size_t i = 0; i < order.size(); ++i) {
        const auto position = static_cast<int32_t>(i + 1);
        ASSERT_EQ(c.item(position).toLong(), order[i].value) << position;
        ASSERT_EQ(c.keyAt(position), order[i].key) << position;
        if (order[i].key) {
          ASSERT_EQ(c.positionOf(*order[i].key), position) << *order[i].key;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
