// The plant of the settings benchmarks: 100 datasets, each with five paths of 100 points and 500
// free points (100,000 points), written into a settings file in one transaction.
#pragma once

#include <string>

#include "library/settings/sql_connection.h"

namespace benchplant {

constexpr int kDatasets = 100;
constexpr int kPathsPerDataset = 5;
constexpr int kPointsPerPath = 100;
constexpr int kFreePointsPerDataset = 500;
// Works out to 100 * (5 * 100 + 500) = 100,000.
constexpr int kPoints = kDatasets * (kPathsPerDataset * kPointsPerPath + kFreePointsPerDataset);

// Expects a settings file that already holds the dataset with key 1, because only datasets 2 to
// 100 are inserted here.
inline void fill(korrin::sql::Connection& connection) {
  korrin::sql::Transaction transaction(connection);
  auto dataset = connection.prepare("INSERT INTO Dataset (datasetName) VALUES (?1)");
  auto path =
      connection.prepare("INSERT INTO Path (pathName, pathType, datasetKey) VALUES (?1, ?2, ?3)");
  auto node = connection.prepare(
      "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
      "orderNumber, speed, acceleration, mode) "
      "VALUES (?1, ?2, ?3, ?4, 0, 0, 0, 0, 0, ?5, ?6, ?7, 10, 10, 0)");
  // Runs on across paths and datasets, so each point gets its own name.
  int64_t pointNumber = 0;
  auto addPoint = [&](int64_t pathKey, int64_t datasetKey, int64_t order) {
    ++pointNumber;
    // SQLite takes no new bindings on a statement that has run until it is reset.
    node.reset();
    // The positions wrap at different lengths: point 5001 gets p1 = 1, p2 = 2001 and p3 = 101.
    node.bindAll("Point" + std::to_string(pointNumber), pointNumber % 5000, pointNumber % 3000,
                 pointNumber % 700, pathKey, datasetKey, order)
        .run();
  };
  for (int d = 1; d <= kDatasets; ++d) {
    int64_t datasetKey = 1;  // the global dataset comes with the file
    if (d > 1) {
      dataset.reset();
      dataset.bindAll("Dataset" + std::to_string(d)).run();
      datasetKey = connection.lastInsertKey();
    }
    for (int p = 1; p <= kPathsPerDataset; ++p) {
      path.reset();
      path.bindAll("Path" + std::to_string(p), static_cast<int64_t>(p % 2 ? 1 : 2), datasetKey)
          .run();
      // Read before the points go in, as their inserts replace the last key.
      const int64_t pathKey = connection.lastInsertKey();
      for (int i = 1; i <= kPointsPerPath; ++i)
        addPoint(pathKey, datasetKey, i);
    }
    // Path key 0 marks a free point; the order starts again at 1.
    for (int i = 1; i <= kFreePointsPerDataset; ++i)
      addPoint(0, datasetKey, i);
  }
  transaction.commit();
}

}  // namespace benchplant
