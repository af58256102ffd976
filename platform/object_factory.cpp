// The process-wide table of creatable classes by programmatic identifier.
#include "platform/object_factory.h"

#include <mutex>
#include <unordered_map>

#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace tavlo {
namespace {

// Holds one table of factories that registration, lookup and creation share, each touching it
// under the mutex. Creation copies the factory out first and calls the copy, so a class must be
// registered before anyone asks for it.
struct FactoryTable {
  std::mutex mutex;
  std::unordered_map<std::string, ObjectFactory, NoCaseHash, NoCaseEqual> factories;
};

FactoryTable& table() {
  // Built on the first call, so even a registration made during static initialisation finds the
  // table ready.
  static FactoryTable instance;
  return instance;
}

}  // namespace

void registerCreatableClass(std::string progId, ObjectFactory factory) {
  FactoryTable& t = table();
  std::lock_guard lock(t.mutex);
  t.factories.insert_or_assign(std::move(progId), std::move(factory));
}

bool isCreatableClass(std::string_view progId) {
  FactoryTable& t = table();
  std::lock_guard lock(t.mutex);
  return t.factories.find(progId) != t.factories.end();
}

std::shared_ptr<Dispatch> createObject(std::string_view progId) {
  ObjectFactory factory;
  {
    FactoryTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.factories.find(progId);
    // An empty std::function would throw bad_function_call when called, so it counts as unknown
    // here.
    if (it == t.factories.end() || !it->second) {
      throw AutomationError(ErrorNumber::CantCreateObject);
    }
    // The copy stays valid if another thread replaces the entry meanwhile.
    factory = it->second;
  }
  // The factory runs outside the lock: it may create further objects.
  std::shared_ptr<Dispatch> object = factory();
  if (!object) throw AutomationError(ErrorNumber::CantCreateObject);
  return object;
}

}  // namespace tavlo
