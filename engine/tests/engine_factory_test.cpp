/*
 * Registers a small class with the engine factory, then looks it up in another case, again for a
 * second object, and under an unknown identifier.
 */
#include "engine/engine_factory.h"

#include <gtest/gtest.h>

namespace dri {
namespace {

struct Probe : EngineObject {
  int value = 42;
};

TEST(EngineFactoryTest, CreatesRegisteredClassesByIdentifierWithoutRegardToCase) {
  registerEngineClass("Test.Probe", [] { return std::make_shared<Probe>(); });
  // The cast gives null for any other class, so this also checks the type.
  auto object = std::dynamic_pointer_cast<Probe>(createEngineObject("test.PROBE"));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->value, 42);
  EXPECT_NE(createEngineObject("Test.Probe"), object) << "every call makes a new object";
  EXPECT_EQ(createEngineObject("Test.Unknown"), nullptr);
}

}  // namespace
}  // namespace dri
