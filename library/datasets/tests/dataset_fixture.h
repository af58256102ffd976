// A settings file with a small plant of datasets, paths and points, written with the sqlite3
// shell, loaded by the library's database bootstrap; readers that show the stored rows and the
// objects in memory as text, so tests compare both sides.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/user.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/settings/settings_schema.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin::testing {

// Datasets 1 "Global", 2 " Cell " and 3 "Robot". Paths: 5 "Line" of dataset 2 (no type), 12
// "Weld" of dataset 1 (linear), 13 "Bend" of dataset 3 (arc). Points, by key:
//   path 12: 20 (#3), 21 (#1), 22 (#2), 23 (#4)   -> loaded 21, 22, 20, 23
//   path 13: 30 start (#1), 31 center (#2), 32 end (#3)
//   path 5:  41 (#1), 40 (#1)                     -> loaded 40, 41
//   free of dataset 3: 50 f1 (#2), 51 f2 (#1), 52 f3 (#3) -> loaded 51, 50, 52
//   free of dataset 1: 60 g1 (#1) and 61 g0 with NULL in p4 to p8, order number, speed,
//   acceleration and mode (loaded first: a NULL order number sorts first).
inline const char* const kPlantSql = R"(
BEGIN;
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, ' Cell '), (3, 'Robot');
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES
  (5, 'Line', NULL, 2), (12, ' Weld', 1, 1), (13, 'Bend', 2, 3);
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (20, 'w3', 300, 0, 0, 4, 5, 6, 7, 8, 12, 1, 3, 20, 30, 1),
  (21, 'w1', 100, 0, 0, 0, 0, 0, 0, 0, 12, 1, 1, 10, 10, 0),
  (22, 'w2', 200, 0, 0, 0, 0, 0, 0, 0, 12, 1, 2, 10, 10, 0),
  (23, 'w4', 400, 0, 0, 0, 0, 0, 0, 0, 12, 1, 4, 10, 10, 0),
  (30, 'start', 0, 0, 0, 0, 0, 0, 0, 0, 13, 3, 1, 10, 10, 0),
  (31, 'center', 50, 0, 0, 0, 0, 0, 0, 0, 13, 3, 2, 10, 10, 0),
  (32, 'end', 100, 0, 0, 0, 0, 0, 0, 0, 13, 3, 3, 10, 10, 0),
  (41, 'l2', 1, 1, 1, 0, 0, 0, 0, 0, 5, 2, 1, 10, 10, 0),
  (40, 'l1', 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 1, 10, 10, 0),
  (50, 'f1', 10, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 10, 10, 0),
  (51, 'f2', 20, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 10, 10, 0),
  (52, 'f3', 30, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 10, 10, 0),
  (60, 'g1', 1, 2, 3, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10, 0),
  (61, ' g0 ', 2.5, 3.5, -2.5, NULL, NULL, NULL, NULL, NULL, 0, 1, NULL, NULL, NULL, NULL);
COMMIT;
)";

class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(lib.file("data"));
    createSettingsDatabase(file());
    // Developer lines reach the log too.
    lib.library().user()->setUserRole(UserRoles::DEVELOPER);
  }

  std::string file() const { return lib.file("data/data.mdb"); }
  // Runs SQL text on the file with the sqlite3 shell and returns what it printed.
  std::string shell(const std::string& sql) const {
    return tavlo::testing::sqlite3Cli(file(), sql);
  }
  void writePlant() const { shell(kPlantSql); }

  // Opens the file through the library's bootstrap, which loads the datasets.
  DataSets& load() {
    lib.library().bootstrapDatabase("data.mdb");
    return *lib.library().dataSets();
  }
  DataSets& sets() const { return *lib.library().dataSets(); }
  std::shared_ptr<DataSet> dataset(int key) const {
    return sets().dataSets()->itemAs<DataSet>(std::string_view(std::to_string(key)));
  }
  std::shared_ptr<NodePath> path(int datasetKey, int pathKey) const {
    return dataset(datasetKey)
        ->paths()
        ->itemAs<NodePath>(std::string_view(std::to_string(pathKey)));
  }
  // The point of a group at a position (pathKey 0: the free points).
  std::shared_ptr<Node> point(int datasetKey, int pathKey, int position) const {
    return group(datasetKey, pathKey).itemAs<Node>(position);
  }
  tavlo::Collection& group(int datasetKey, int pathKey) const {
    return pathKey == 0 ? *dataset(datasetKey)->nodes() : *path(datasetKey, pathKey)->nodes();
  }

  // A group as held: "key:orderNumber" per point in position order.
  std::string held(int datasetKey, int pathKey) const {
    std::string text;
    for (const tavlo::Variant& item : group(datasetKey, pathKey)) {
      auto node = item.toObjectOf<Node>();
      text += std::to_string(node->key()) + ":" + std::to_string(node->orderNumber()) + "\n";
    }
    return text;
  }
  // The same group as stored, in the order the loader reads it.
  std::string stored(int datasetKey, int pathKey) const {
    return shell("SELECT nodeKey || ':' || ifnull(orderNumber, -1) FROM Node WHERE datasetKey = " +
                 std::to_string(datasetKey) + " AND pathKey = " + std::to_string(pathKey) +
                 " ORDER BY orderNumber, nodeKey;");
  }

  // Every stored row of the three tables and the key counters.
  std::string storedRows() const {
    return shell(
        ".headers off\n"
        "SELECT * FROM Dataset ORDER BY datasetKey;\n"
        "SELECT * FROM Path ORDER BY pathKey;\n"
        "SELECT * FROM Node ORDER BY nodeKey;\n"
        "SELECT * FROM sqlite_sequence WHERE name IN ('Dataset', 'Path', 'Node') ORDER BY name;\n");
  }
  // Every dataset, path and point in memory with the fields that are stored.
  std::string heldObjects() const {
    std::string text;
    auto pointText = [](const Node& n) {
      std::string t =
          "  " + std::to_string(n.key()) + " " + n.name() + " #" + std::to_string(n.orderNumber());
      for (int16_t a = 1; a <= Node::kAxisCount; ++a)
        t += " " + std::to_string(n.axis(a));
      return t + " " + std::to_string(n.speed()) + "/" + std::to_string(n.acceleration()) + "/" +
             std::to_string(n.mode()) + "\n";
    };
    for (const tavlo::Variant& item : *sets().dataSets()) {
      auto d = item.toObjectOf<DataSet>();
      text += "dataset " + std::to_string(d->key()) + " " + d->name() + "\n";
      for (const tavlo::Variant& n : *d->nodes())
        text += pointText(*n.toObjectOf<Node>());
      for (const tavlo::Variant& p : *d->paths()) {
        auto path = p.toObjectOf<NodePath>();
        text += " path " + std::to_string(path->key()) + " " + path->name() + " type " +
                std::to_string(path->pathType()) + "\n";
        for (const tavlo::Variant& n : *path->nodes())
          text += pointText(*n.toObjectOf<Node>());
      }
    }
    return text;
  }

  // A trigger that makes every statement of that kind on the table fail.
  void failOn(const std::string& when, const std::string& table) const {
    shell("CREATE TRIGGER injected BEFORE " + when + " ON " + table +
          " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
  }
  void healTrigger() const { shell("DROP TRIGGER IF EXISTS injected;"); }

  bool logged(const std::string& line) const {
    return lib.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  int loggedCount(const std::string& part) const {
    const std::string text = lib.logText();
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }

  tavlo::testing::TempLibrary lib;
};

// A new point with its first three axes set.
inline std::shared_ptr<Node> newPoint(int32_t x, int32_t y = 0, int32_t z = 0,
                                      const std::string& name = {}) {
  auto node = Node::create();
  node->setAxis(1, x);
  node->setAxis(2, y);
  node->setAxis(3, z);
  node->setName(name);
  return node;
}

}  // namespace korrin::testing
