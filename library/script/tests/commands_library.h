// A running library with a settings file for the Commands and DevCommands tests: three slides of
// different pitches (10, 5 and 20 mm, display unit mm), a dataset "Pallet" with the linear paths
// "Line1" and "Line2" and a free point "Free", the members called by name as a script calls
// them and the lines the library logs.
#pragma once

#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/script/commands.h"
#include "library/script/tests/log_recorder.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin::testing {

// Slides 1 to 3 (linear, pitches 10, 5 and 20); Pallet (key 2): Line1 (key 1) from (0, 0) over
// (4000, 2000) to (8000, 6000), Line2 (key 3) from (100, 200) to (300, 400), Free at (8000, 6000).
inline constexpr const char* kCommandsPlantSql =
    "INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration, motorType) VALUES "
    "('Pitch10', 10, 200, 100, 500, 1), ('Pitch5', 5, 200, 100, 500, 1), "
    "('Pitch20', 20, 200, 100, 500, 1);"
    "UPDATE Motor SET slideKey = (SELECT slideKey FROM Slide WHERE model = 'Pitch10') "
    "WHERE motorKey = 1;"
    "UPDATE Motor SET slideKey = (SELECT slideKey FROM Slide WHERE model = 'Pitch5') "
    "WHERE motorKey = 2;"
    "UPDATE Motor SET slideKey = (SELECT slideKey FROM Slide WHERE model = 'Pitch20') "
    "WHERE motorKey = 3;"
    "INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet');"
    "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) VALUES (1, 'Line1', 2, 1), "
    "(3, 'Line2', 2, 1);"
    "INSERT INTO Node (nodeName, pathKey, datasetKey, p1, p2, p3, orderNumber) VALUES "
    "('a', 1, 2, 0, 0, 0, 1), ('b', 1, 2, 4000, 2000, 0, 2), ('c', 1, 2, 8000, 6000, 0, 3),"
    "('d', 3, 2, 100, 200, 0, 1), ('e', 3, 2, 300, 400, 0, 2),"
    "('Free', NULL, 2, 8000, 6000, 0, 1);";

class CommandsLibrary {
 public:
  explicit CommandsLibrary(const std::string& extraSql = {})
      : settingsFile_(tavlo::testing::loadFreshSettings(lib_, kCommandsPlantSql + extraSql)),
        log_(lib_.library()) {}

  Library& library() { return lib_.library(); }
  tavlo::testing::TempLibrary& temp() { return lib_; }
  const std::string& settingsFile() const { return settingsFile_; }
  LinearSlides& slides() { return *library().linearSlides(); }
  Commands& commands() {
    return *std::dynamic_pointer_cast<Commands>(library().object(LibrarySlot::Commands));
  }
  LogRecorder& log() { return log_; }

  std::shared_ptr<DataSet> pallet() { return library().dataSets()->getDatasetByName("Pallet"); }
  std::shared_ptr<NodePath> storedPath(const std::string& name) {
    return pallet()->getPathByName(name);
  }
  std::shared_ptr<Path> path(const std::string& name) {
    return slides().getPathFromNodePath(storedPath(name));
  }

  // A member of the object called by name as a script calls it: its result as text, or
  // "#number description".
  static std::string call(tavlo::Dispatch& object, const std::string& member,
                          std::vector<tavlo::Variant> args = {}) {
    try {
      const tavlo::Variant result =
          tavlo::invokeMember(object, member, tavlo::MemberKind::Method, args);
      return result.isEmpty() ? "" : result.toString();
    } catch (const tavlo::AutomationError& e) {
      return "#" + std::to_string(e.number()) + " " + e.description();
    }
  }
  std::string call(const std::string& member, std::vector<tavlo::Variant> args = {}) {
    return call(commands(), member, std::move(args));
  }

 private:
  tavlo::testing::TempLibrary lib_;
  std::string settingsFile_;
  LogRecorder log_;
};

}  // namespace korrin::testing
