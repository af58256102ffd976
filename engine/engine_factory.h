// Creation of the engine's creatable classes by programmatic identifier ("DRIEngine.DRIHost",
// "DRIEngine.DRIScan", ...), in place of class factories. Classes register themselves when the
// engine library loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dri {

// The base of every creatable engine class; callers cast to the interface they use.
class EngineObject {
 public:
  virtual ~EngineObject() = default;
};

using EngineClassFactory = std::function<std::shared_ptr<EngineObject>()>;

// Registers a class under its identifier (matched without regard to case); a second
// registration of the same identifier replaces the first.
void registerEngineClass(std::string progId, EngineClassFactory factory);

// A new object of the class registered under the identifier, or null when none is.
std::shared_ptr<EngineObject> createEngineObject(std::string_view progId);

// Registers a class at load time: static const EngineClassRegistration r("DRIEngine.X", make);
struct EngineClassRegistration {
  EngineClassRegistration(std::string progId, EngineClassFactory factory) {
    registerEngineClass(std::move(progId), std::move(factory));
  }
};

}  // namespace dri
