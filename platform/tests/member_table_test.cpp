#include "platform/member_table.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// A small scriptable class exercising every kind of member.
class Slide : public Dispatch {
 public:
  // Move(axis, [speed = 10], [acceleration = 20], [wait = True])
  std::string move(int16_t axis, int32_t speed, double acceleration, bool wait) {
    return std::to_string(axis) + "/" + std::to_string(speed) + "/" +
           std::to_string(static_cast<int>(acceleration)) + "/" + (wait ? "T" : "F");
  }
  void swapped(int32_t& a, int32_t& b) { std::swap(a, b); }
  std::string name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Variant echo(Variant v) { return v; }
  std::shared_ptr<Slide> self() { return std::static_pointer_cast<Slide>(shared_from_this()); }

  const ClassInfo& classInfo() const override {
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
  const std::vector<Case> cases = {
      {"move", {Variant(1)}, {}, "1/10/20/T"},
      {"MOVE", {Variant(2), Variant::missing(), Variant(5)}, {}, "2/10/5/T"},
      {"Move", {Variant("3"), Variant(2.5)}, {}, "3/2/20/T"},
      {"Move", {Variant(1)}, {{"WAIT", Variant(false)}, {"speed", Variant(7)}}, "1/7/20/F"},
      {"Move", {}, {{"axis", Variant(4)}}, "4/10/20/T"},
  };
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

  Variant args[] = {Variant(1), Variant(2)};
  invokeMember(*slide, "swapped", MemberKind::Method, args);
  EXPECT_EQ(args[0].toLong(), 2);
  EXPECT_EQ(args[1].toLong(), 1);

  const Variant self = invokeMember(*slide, "Self", MemberKind::Method, {});
  EXPECT_EQ(self.toObject().get(), slide.get()) << "the same object comes back";

  Variant omitted[] = {Variant::missing()};
  EXPECT_TRUE(invokeMember(*slide, "Echo", MemberKind::Method, omitted).isMissing());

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
  EXPECT_NE(creatable.create().get(), made.get()) << "each call makes a new object";

  const ClassInfo plain = ClassBuilder<Slide>("Slide").build();
  EXPECT_FALSE(plain.creatable());
  EXPECT_EQ(errorOf([&] { plain.create(); }), ErrorNumber::CantCreateObject);
}

}  // namespace
}  // namespace tavlo
