// PathCache: entries per coordinate system and key, the exact four-setting rule with its log
// lines, and the check that an entry's samples were made from the time step, pitch ratios and
// chain of paths of the request.
#include "library/model/path_cache.h"

#include <string>

#include "library/foundation/no_value.h"
#include "library/model/coordinate_system.h"
#include "library/model/motion_log.h"
#include "library/model/slides_link.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {

namespace {

// Whether samples made from `made` still fit a request made from `now`; the chain is left out
// for look-ups by key alone.
bool stillFits(const PathCache::Origin& made, const PathCache::Origin& now, bool withChain) {
  // The chain compares by length, order and each revision, so samples made from {5, 8} fit neither
  // {5, 9} nor {5}. An empty chain fits only another empty one.
  return made.timeDelta == now.timeDelta && made.ratios == now.ratios &&
         (!withChain || made.chain == now.chain);
}

}  // namespace

SampleClocks PathCache::timeArray() {
  const std::optional<int16_t> step = pathGeneratorTimeDelta();
  // The test is for a missing value, not for zero: a time step of 0 passes and ends up in the
  // template.
  if (!step) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return timeArray(*step);
}

SampleClocks PathCache::timeArray(int16_t timeDelta) {
  return SampleClocks(0, {0, 0, timeDelta});
}

// Gives the map itself, not a copy, so callers change the cache through it. For a value that is
// neither system it gives null, which callers must check before use.
PathCache::Entries* PathCache::entriesOf(int16_t system) {
  if (system == WORLD_SYSTEM) return &world_;
  if (system == USER_SYSTEM) return &user_;
  return nullptr;
}

// Counts the system it is given, whichever one is current. It picks the map itself because
// entriesOf is not const.
int32_t PathCache::entryCount(int16_t system) const {
  if (system == WORLD_SYSTEM) return static_cast<int32_t>(world_.size());
  if (system == USER_SYSTEM) return static_cast<int32_t>(user_.size());
  return 0;
}

std::shared_ptr<tavlo::Collection> PathCache::getCache(int32_t pathKey, double maxSpeed,
                                                       double acceleration, bool slowToEnd,
                                                       double cornerRadius, const Origin& now) {
  return lookUp(pathKey, maxSpeed, acceleration, slowToEnd, cornerRadius, &now);
}

// Shared by getCache and scriptGetCache: a null `now` means a look-up by key alone, which takes
// the present time step and ratios and ignores the chain.
std::shared_ptr<tavlo::Collection> PathCache::lookUp(int32_t pathKey, double maxSpeed,
                                                     double acceleration, bool slowToEnd,
                                                     double cornerRadius, const Origin* now) {
  if (pathKey == 0) return nullptr;
  // The system is read anew on each call. Samples added for key 7 under the world system are
  // missed while the user system is current, and found again after switching back.
  Entries* entries = entriesOf(currentCoordinateSystem());
  if (!entries) return nullptr;
  const auto found = entries->find(pathKey);
  if (found == entries->end()) return nullptr;
  // The guard saves building the text when developer lines are off; the fixed texts below need
  // none.
  if (motion_log::developerEnabled())
    motion_log::developer("Found PathCache for " + std::to_string(pathKey));

  const PathCache& entry = *found->second;
  // The doubles must be equal to the last bit, with no tolerance: an entry made with 0.3 is missed
  // by a request for 0.1 + 0.2.
  if (entry.maxSpeed_ != maxSpeed || entry.acceleration_ != acceleration ||
      entry.slowToEnd_ != slowToEnd || entry.cornerRadius_ != cornerRadius) {
    motion_log::developer("Found PathCache doesn't matche the exact attributes!");
    return nullptr;
  }
  // By key alone, the time step and ratios of the slides now stand for the request's.
  Origin current;
  if (!now) {
    // Without a path generator the entry's own time step stands in, so that comparison can't fail
    // and the ratios alone decide.
    current.timeDelta = pathGeneratorTimeDelta().value_or(entry.origin_->timeDelta);
    current.ratios = slidesPitchRatios();
  }
  // origin_ is read without a check because entries enter the maps only through addCache, which
  // always sets it.
  if (!stillFits(*entry.origin_, now ? *now : current, now != nullptr)) {
    motion_log::developer(
        "Found PathCache was made from another chain of paths, time step or pitch ratios!");
    return nullptr;
  }
  motion_log::developer("Found PathCache matches the exact attributes!");
  // The caller shares this collection with the entry, so changing its contents changes what later
  // hits return.
  return entry.nodes_;
}

void PathCache::addCache(int32_t pathKey, double maxSpeed, double acceleration, bool slowToEnd,
                         double cornerRadius, std::shared_ptr<tavlo::Collection> nodes,
                         Origin origin) {
  if (pathKey == 0) return;
  // Runs before the system is checked, and logs its own line, so a replacement shows as removed,
  // then added.
  removeCache(pathKey);
  Entries* entries = entriesOf(currentCoordinateSystem());
  if (!entries) return;
  auto entry = create();
  entry->maxSpeed_ = maxSpeed;
  entry->acceleration_ = acceleration;
  entry->slowToEnd_ = slowToEnd;
  entry->cornerRadius_ = cornerRadius;
  // A null collection is stored as it is; a later hit on it then returns null, just like a miss.
  entry->nodes_ = std::move(nodes);
  entry->origin_ = std::move(origin);
  (*entries)[pathKey] = std::move(entry);
  if (motion_log::developerEnabled()) {
    motion_log::developer("Added PathCache for " + std::to_string(pathKey));
    motion_log::developer("New size of PathCahce is > [world= " + std::to_string(world_.size()) +
                          " ], [user= " + std::to_string(user_.size()) + " ]");
  }
}

void PathCache::removeCache(int32_t pathKey) {
  // Tested before the current system is looked at, so both maps are emptied even when that system
  // is neither of the two.
  if (pathKey == NO_VALUE) {
    world_.clear();
    user_.clear();
    return;
  }
  // Erasing an absent key does nothing, and the line below is logged either way.
  if (Entries* entries = entriesOf(currentCoordinateSystem())) entries->erase(pathKey);
  if (motion_log::developerEnabled())
    motion_log::developer("Removed PathCache for " + std::to_string(pathKey));
}

tavlo::Variant PathCache::scriptGetCache(int32_t pathKey, double tmpMaxSpeed,
                                         double tmpAcceleration, bool tmpSlowToEnd,
                                         double tmpCornerRadius) {
  auto nodes =
      lookUp(pathKey, tmpMaxSpeed, tmpAcceleration, tmpSlowToEnd, tmpCornerRadius, nullptr);
  // A miss reaches the script as Nothing rather than as a null collection.
  return nodes ? tavlo::Variant(std::move(nodes)) : tavlo::Variant::nothing();
}

void PathCache::scriptAddCache(int32_t pathKey, double tmpMaxSpeed, double tmpAcceleration,
                               bool tmpSlowToEnd, double tmpCornerRadius,
                               std::shared_ptr<tavlo::Collection> tmpNodes) {
  Origin origin;
  // With no generator the entry records 0, so once one with a step of 4, say, is there, the entry
  // no longer fits.
  origin.timeDelta = pathGeneratorTimeDelta().value_or(0);
  origin.ratios = slidesPitchRatios();
  // The chain stays empty, so getCache with a non-empty chain never returns this entry.
  addCache(pathKey, tmpMaxSpeed, tmpAcceleration, tmpSlowToEnd, tmpCornerRadius,
           std::move(tmpNodes), std::move(origin));
}

const tavlo::ClassInfo& PathCache::classInfo() const {
  // Built once, on the first call, and shared by all instances. Scripts reach the chainless forms
  // under the names getCache and addCache, but removeCache directly, NO_VALUE included.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<PathCache>("PathCache")
          .property("acceleration", &PathCache::acceleration, &PathCache::setAcceleration)
          .property("maxSpeed", &PathCache::maxSpeed, &PathCache::setMaxSpeed)
          .property("slowToEnd", &PathCache::slowToEnd, &PathCache::setSlowToEnd)
          .property("cornerRadius", &PathCache::cornerRadius, &PathCache::setCornerRadius)
          .get("timeArray", &PathCache::scriptTimeArray)
          .set("nodes", &PathCache::setNodes)
          .get("nodes", &PathCache::nodes)
          .method("getCache", &PathCache::scriptGetCache,
                  {{"pathKey"},
                   {"tmpMaxSpeed"},
                   {"tmpAcceleration"},
                   {"tmpSlowToEnd"},
                   {"tmpCornerRadius"}})
          .method("addCache", &PathCache::scriptAddCache,
                  {{"pathKey"},
                   {"tmpMaxSpeed"},
                   {"tmpAcceleration"},
                   {"tmpSlowToEnd"},
                   {"tmpCornerRadius"},
                   {"tmpNodes"}})
          .method("removeCache", &PathCache::removeCache, {{"pathKey"}})
          .build();
  return info;
}

}  // namespace korrin
