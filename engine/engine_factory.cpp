// The registry of creatable engine classes.
#include "engine/engine_factory.h"

#include <mutex>
#include <unordered_map>

#include "platform/text_case.h"

namespace dri {
namespace {

// Maps identifiers to factories under one mutex; registration fills the map and creation looks up
// a factory and runs it.
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, EngineClassFactory, tavlo::NoCaseHash, tavlo::NoCaseEqual>
      factories;
};

Registry& registry() {
  // Built on first use, so load-time registrations in other files find it whatever their order.
  static Registry r;
  return r;
}

}  // namespace

void registerEngineClass(std::string progId, EngineClassFactory factory) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.factories.insert_or_assign(std::move(progId), std::move(factory));
}

std::shared_ptr<EngineObject> createEngineObject(std::string_view progId) {
  EngineClassFactory factory;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.factories.find(progId);
    if (it == r.factories.end()) return nullptr;
    // Copied so that it runs after the lock is released; a factory may then use the registry
    // itself without deadlock.
    factory = it->second;
  }
  return factory();
}

}  // namespace dri
