/*
 * Checks how calls by name or by dispatch identifier reach C++ member functions through a class's
 * member table, and how objects are made by factories. Two small classes describe their members
 * with ClassBuilder in a ClassInfo that their classInfo() returns. The tests pass Variant
 * arguments through the invoking functions, which find the member, fill in what was left out,
 * convert the types and write changes by reference back to the caller's Variants. Failures arrive
 * as an AutomationError, which a helper turns into its number for comparison.
 */
#include "platform/member_table.h"

#include <gtest/gtest.h>

#include "platform/object_factory.h"

namespace tavlo {
namespace {

// A small scriptable class exercising every kind of member.
class Slide : public Dispatch {
 public:
  // Move(axis, [speed = 10], [acceleration = 20], [wait = True])
  std::string move(int16_t axis, int32_t speed, double acceleration, bool wait) {
    // Puts every argument as it arrived into one string, so that a test can read defaults and
    // conversions from it: "1/10/20/T" is axis 1 with all defaults.
    return std::to_string(axis) + "/" + std::to_string(speed) + "/" +
           std::to_string(static_cast<int>(acceleration)) + "/" + (wait ? "T" : "F");
  }
  void swapped(int32_t& a, int32_t& b) { std::swap(a, b); }
  std::string name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Variant echo(Variant v) { return v; }
  // shared_from_this() needs an object that a shared_ptr already owns, which is why the tests make
  // theirs with make_shared.
  std::shared_ptr<Slide> self() { return std::static_pointer_cast<Slide>(shared_from_this()); }

  const ClassInfo& classInfo() const override {
    // Built on the first call and then shared by all objects of the class, so the returned
    // reference stays valid. The parameter descriptions stand in the order of the C++ parameters;
    // one given by name alone is required, while optionalParam may be left out.
    static const ClassInfo info = ClassBuilder<Slide>("Slide")
                                      .method("Move", &Slide::move,
                                              {{"axis"},
                                               optionalParam("speed", Variant(10)),
                                               optionalParam("acceleration", Variant(20)),
                                               optionalParam("wait", Variant(true))})
                                      .method("Swapped", &Slide::swapped, {{"a"}, {"b"}})
                                      .property("Name", &Slide::name, &Slide::setName)
                                      .method("Echo", &Slide::echo, {optionalParam("value")})
                                      .method("Self", &Slide::self)
                                      .build();
    return info;
  }

 private:
  std::string name_;
};

// Gives the number of the AutomationError that the action throws, or 0 if it throws nothing. Other
// exceptions pass through and fail the test.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST(MemberTableTest, InvokesByNameWithDefaultsAndNamedArguments) {
  auto slide = std::make_shared<Slide>();
  struct Case {
    const char* member;
    std::vector<Variant> positional;
    std::vector<NamedArgument> named;
    const char* expected;
  };
  // Names match in any case. In the second call the gap in the middle takes the default speed 10
  // while acceleration gets 5. In the third, the text "3" becomes axis 3, and 2.5 becomes speed 2,
  // not 3. Named arguments may come in any order and may also supply the required axis.
  const std::vector<Case> cases = {
      {"move", {Variant(1)}, {}, "1/10/20/T"},
      {"MOVE", {Variant(2), Variant::missing(), Variant(5)}, {}, "2/10/5/T"},
      {"Move", {Variant("3"), Variant(2.5)}, {}, "3/2/20/T"},
      {"Move", {Variant(1)}, {{"WAIT", Variant(false)}, {"speed", Variant(7)}}, "1/7/20/F"},
      {"Move", {}, {{"axis", Variant(4)}}, "4/10/20/T"},
  };
  // Each case is copied because a call can write into its arguments, and the table is const.
  for (Case c : cases) {
    EXPECT_EQ(invokeMember(*slide, c.member, MemberKind::Method, c.positional, c.named).toString(),
              c.expected)
        << c.member << " " << c.expected;
  }
}

TEST(MemberTableTest, BindingErrors) {
  auto slide = std::make_shared<Slide>();
  struct Case {
    const char* what;
    const char* member;
    std::vector<Variant> positional;
    std::vector<NamedArgument> named;
    int number;
  };
  // The axis is an int16_t, which ends at 32767: 40000 is a number but too large and gives 6,
  // whereas "x" is no number and gives 13. Move has four parameters, so a fifth argument gives
  // 450. A missing value in the place of the required axis counts as left out and gives 449.
  const std::vector<Case> cases = {
      {"type mismatch", "Move", {Variant("x")}, {}, 13},
      {"overflow", "Move", {Variant(40000)}, {}, 6},
      {"too many",
       "Move",
       {Variant(1), Variant(1), Variant(1), Variant(true), Variant(1)},
       {},
       450},
      {"unknown member", "Fly", {}, {}, 438},
      {"required left out", "Move", {Variant::missing(), Variant(3)}, {}, 449},
      {"unknown named", "Move", {Variant(1)}, {{"rate", Variant(1)}}, 448},
  };
  for (Case c : cases) {
    EXPECT_EQ(
        errorOf([&] { invokeMember(*slide, c.member, MemberKind::Method, c.positional, c.named); }),
        c.number)
        << c.what;
  }
}

TEST(MemberTableTest, PropertiesByRefAndObjectIdentity) {
  auto slide = std::make_shared<Slide>();
  assignMember(*slide, "name", Variant("X-axis"));
  EXPECT_EQ(getMember(*slide, "NAME").toString(), "X-axis");

  // The arguments are variables of the test because swapped takes references: the exchanged values
  // come back in this array.
  Variant args[] = {Variant(1), Variant(2)};
  invokeMember(*slide, "swapped", MemberKind::Method, args);
  EXPECT_EQ(args[0].toLong(), 2);
  EXPECT_EQ(args[1].toLong(), 1);

  const Variant self = invokeMember(*slide, "Self", MemberKind::Method, {});
  EXPECT_EQ(self.toObject().get(), slide.get()) << "the same object comes back";

  // The parameter is optional but has no default, so the method receives the missing mark itself
  // and Echo hands it back.
  Variant omitted[] = {Variant::missing()};
  EXPECT_TRUE(invokeMember(*slide, "Echo", MemberKind::Method, omitted).isMissing());

  // The types are taken from the C++ signature, as classInfo() does not state them: int16_t gives
  // Integer, bool gives Boolean and std::string gives String.
  const MemberInfo* move = slide->classInfo().find("move", MemberKind::Method);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->params[0].type, VarType::Integer);
  EXPECT_EQ(move->params[3].type, VarType::Boolean);
  EXPECT_TRUE(move->params[1].optional);
  EXPECT_EQ(move->resultType, VarType::String);
}

TEST(MemberTableTest, FactoriesCreateObjectsOfCreatableClasses) {
  const ClassInfo creatable = ClassBuilder<Slide>("Slide").creatable().build();
  ASSERT_TRUE(creatable.creatable());
  const std::shared_ptr<Dispatch> made = creatable.create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classInfo().name(), "Slide");
  // made still holds the first object, so the second cannot be given the same address.
  EXPECT_NE(creatable.create().get(), made.get()) << "each call makes a new object";

  const ClassInfo plain = ClassBuilder<Slide>("Slide").build();
  EXPECT_FALSE(plain.creatable());
  EXPECT_EQ(errorOf([&] { plain.create(); }), ErrorNumber::CantCreateObject);
}

// A class whose callers bind by dispatch identifier: a method, and a property whose get and
// let share one identifier.
class Counter : public Dispatch {
 public:
  // Changes the caller's total and also returns it, so a test can check the result and the
  // write-back separately.
  int32_t add(int32_t& total, int32_t step) {
    total += step;
    return total;
  }
  int16_t limit() const { return limit_; }
  void setLimit(int16_t limit) { limit_ = limit; }

  const ClassInfo& classInfo() const override {
    // The builder calls here set no identifiers, so the finished members are copied one by one
    // into a second ClassInfo. Each is a copy that can be changed and then moved in. The name
    // "Limit" matches both the get and the let entry, which is how they come to share an
    // identifier; "Plain" keeps none.
    static const ClassInfo info = [] {
      ClassInfo c = ClassBuilder<Counter>("Counter")
                        .method("Add", &Counter::add, {{"total"}, optionalParam("step", 1)})
                        .property("Limit", &Counter::limit, &Counter::setLimit)
                        .method("Plain", &Counter::limit)
                        .build();
      // Identifiers as the class's interface declares them.
      ClassInfo withIds("Counter");
      for (MemberInfo m : c.members()) {
        if (m.name == "Add") m.dispatchId = 0x60030010;
        if (m.name == "Limit") m.dispatchId = 0x68030000;
        withIds.add(std::move(m));
      }
      return withIds;
    }();
    return info;
  }

 private:
  int16_t limit_ = 0;
};

TEST(MemberTableTest, InvokesByDispatchIdentifier) {
  auto counter = std::make_shared<Counter>();
  const ClassInfo& info = counter->classInfo();
  ASSERT_NE(info.findById(0x60030010, MemberKind::Method), nullptr);
  EXPECT_EQ(info.findById(0x60030010, MemberKind::Method)->name, "Add");
  EXPECT_EQ(info.findById(0x68030000, MemberKind::Get)->name, "Limit");
  EXPECT_EQ(info.findById(0x68030000, MemberKind::Let)->name, "Limit");
  EXPECT_EQ(info.find("Plain", MemberKind::Method)->dispatchId, std::nullopt);

  // By reference through the identifier, with the optional step defaulted.
  Variant args[] = {Variant(int32_t{5})};
  // The step is left out and defaults to 1, so 5 becomes 6, both as the result and in args[0].
  EXPECT_EQ(invokeMemberById(*counter, 0x60030010, MemberKind::Method, args).toLong(), 6);
  EXPECT_EQ(args[0].toLong(), 6);

  Variant value[] = {Variant(int16_t{7})};
  // A let takes the new value as its argument.
  invokeMemberById(*counter, 0x68030000, MemberKind::Let, value);
  EXPECT_EQ(invokeMemberById(*counter, 0x68030000, MemberKind::Get, {}).toInteger(), 7);
  // A method call of a property's identifier reads it, as by name.
  EXPECT_EQ(invokeMemberById(*counter, 0x68030000, MemberKind::Method, {}).toInteger(), 7);

  EXPECT_EQ(errorOf([&] { invokeMemberById(*counter, 0x12345, MemberKind::Method, {}); }),
            ErrorNumber::ObjectDoesntSupportMember);
}

// Adding a member with the name of an earlier one replaces it. The old identifier must go with it,
// or a search for 1 would still lead to a member that the class no longer has.
TEST(MemberTableTest, ReplacedMemberGivesUpItsIdentifier) {
  ClassInfo info("Counter");
  MemberInfo first;
  first.name = "Add";
  first.dispatchId = 1;
  info.add(first);
  MemberInfo second;
  second.name = "Add";
  second.dispatchId = 2;
  info.add(second);
  EXPECT_EQ(info.findById(1, MemberKind::Method), nullptr);
  ASSERT_NE(info.findById(2, MemberKind::Method), nullptr);
  EXPECT_EQ(info.members().size(), 1u);
}

TEST(ObjectFactoryTest, CreatesRegisteredClassesByIdentifierWithoutRegardToCase) {
  registerCreatableClass("Test.Counter", [] { return std::make_shared<Counter>(); });
  EXPECT_TRUE(isCreatableClass("test.counter"));
  const std::shared_ptr<Dispatch> made = createObject("TEST.COUNTER");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classInfo().name(), "Counter");
  EXPECT_NE(createObject("Test.Counter").get(), made.get()) << "each call makes a new object";

  EXPECT_EQ(errorOf([] { createObject("Test.Unknown"); }), ErrorNumber::CantCreateObject);
  // A factory that returns no object is treated as a failure, so the caller gets an error instead
  // of a null pointer.
  registerCreatableClass("Test.Nothing", [] { return std::shared_ptr<Dispatch>(); });
  EXPECT_EQ(errorOf([] { createObject("Test.Nothing"); }), ErrorNumber::CantCreateObject);
  // An error thrown by the factory reaches the caller with its own number, 48, and is not turned
  // into CantCreateObject.
  registerCreatableClass("Test.Failing",
                         []() -> std::shared_ptr<Dispatch> { throw AutomationError(48); });
  EXPECT_EQ(errorOf([] { createObject("Test.Failing"); }), 48) << "the factory's own error";
}

}  // namespace
}  // namespace tavlo
