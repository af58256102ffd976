#include "platform/collection.h"

#include <gtest/gtest.h>

#include "platform/automation_error.h"
#include "platform/member_table.h"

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

}  // namespace
}  // namespace tavlo
