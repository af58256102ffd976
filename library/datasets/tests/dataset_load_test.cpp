// Loading datasets, paths and points from real settings files, and the loading steps' ends at
// a bad row.
#include <gtest/gtest.h>

#include "library/datasets/tests/dataset_fixture.h"
#include "platform/automation_error.h"

namespace korrin::testing {
namespace {

std::string keysOf(const tavlo::Collection& collection) {
  std::string keys;
  for (int32_t i = 1; i <= collection.count(); ++i)
    keys += (i > 1 ? "," : "") + collection.keyAt(i).value_or("?");
  return keys;
}

TEST_F(DatasetTest, LoadsEveryDatasetWithItsPathsAndPointsInStoredOrder) {
  writePlant();
  DataSets& all = load();

  EXPECT_EQ(keysOf(*all.dataSets()), "1,2,3");
  EXPECT_EQ(dataset(2)->name(), "Cell");
  EXPECT_EQ(all.GLOBAL_DATASET(), dataset(1));
  EXPECT_EQ(all.GLOBAL_DATASET()->name(), "Global");

  EXPECT_EQ(keysOf(*dataset(1)->paths()), "12");
  EXPECT_EQ(keysOf(*dataset(2)->paths()), "5");
  EXPECT_EQ(keysOf(*dataset(3)->paths()), "13");
  EXPECT_EQ(path(1, 12)->name(), "Weld");
  EXPECT_EQ(path(1, 12)->pathType(), LINEAR_PATH);
  EXPECT_EQ(path(2, 5)->pathType(), LINEAR_PATH);  // NULL type
  EXPECT_EQ(path(3, 13)->pathType(), ARC_PATH);

  // Points by ascending order number, equal order numbers by key; free points stay with their
  // dataset, path points with their path.
  EXPECT_EQ(held(1, 12), "21:1\n22:2\n20:3\n23:4\n");
  EXPECT_EQ(held(2, 5), "40:1\n41:1\n");
  EXPECT_EQ(held(3, 13), "30:1\n31:2\n32:3\n");
  EXPECT_EQ(held(3, 0), "51:1\n50:2\n52:3\n");
  EXPECT_EQ(held(1, 0), "61:-1\n60:1\n");
  EXPECT_EQ(dataset(2)->nodes()->count(), 0);

  auto w3 = point(1, 12, 3);
  EXPECT_EQ(w3->name(), "w3");
  for (int16_t a = 1; a <= 8; ++a)
    EXPECT_EQ(w3->axis(a), a == 1 ? 300 : (a <= 3 ? 0 : a));
  EXPECT_EQ(w3->speed(), 20);
  EXPECT_EQ(w3->acceleration(), 30);
  EXPECT_EQ(w3->mode(), 1);

  // NULL columns take their defaults; axes round halves to even; names are trimmed.
  auto g0 = point(1, 0, 1);
  EXPECT_EQ(g0->name(), "g0");
  EXPECT_EQ(g0->axis(1), 2);
  EXPECT_EQ(g0->axis(2), 4);
  EXPECT_EQ(g0->axis(3), -2);
  for (int16_t a = 4; a <= 8; ++a)
    EXPECT_EQ(g0->axis(a), 0);
  EXPECT_EQ(g0->orderNumber(), -1);
  EXPECT_EQ(g0->speed(), 10);
  EXPECT_EQ(g0->acceleration(), 10);
  EXPECT_EQ(g0->mode(), 0);

  // The path's lengths come with its points (pitch ratio 1: plain distances).
  EXPECT_DOUBLE_EQ(path(1, 12)->effectiveLength(), 300.0);

  for (const char* line :
       {"Initializing datasets", "Loading datasets", "Loading paths", "Loading nodes"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST_F(DatasetTest, AFreshFileHoldsTheGlobalDatasetOnly) {
  DataSets& all = load();
  ASSERT_EQ(all.dataSets()->count(), 1);
  EXPECT_EQ(all.dataSets()->keyAt(1), "1");
  EXPECT_EQ(all.GLOBAL_DATASET()->name(), "Global");
  EXPECT_EQ(all.GLOBAL_DATASET()->nodes()->count(), 0);
}

TEST_F(DatasetTest, WithoutTheGlobalDatasetItsGetterFailsWithNotFound) {
  shell("DELETE FROM Dataset;");
  DataSets& all = load();
  try {
    all.GLOBAL_DATASET();
    FAIL() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::InvalidProcedureCall);
  }
}

// A bad row ends its own loading step; the rows before it stay loaded, the next step runs.
struct BadRow {
  const char* name;
  const char* sql;
  const char* line;  // the log line's start
  const char* freeOfDataset1;
  const char* pathsOfDataset3;
  const char* pointsOfPath13;
};

class DatasetBadRowTest : public DatasetTest, public ::testing::WithParamInterface<BadRow> {};

TEST_P(DatasetBadRowTest, EndsItsLoadingStep) {
  writePlant();
  shell(GetParam().sql);
  load();
  EXPECT_EQ(loggedCount(GetParam().line), 1) << lib.logText();
  EXPECT_EQ(held(1, 0), GetParam().freeOfDataset1);
  EXPECT_EQ(keysOf(*dataset(3)->paths()), GetParam().pathsOfDataset3);
  if (dataset(3)->paths()->count() > 0) {
    EXPECT_EQ(held(3, 13), GetParam().pointsOfPath13);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DatasetBadRowTest,
    ::testing::Values(
        // Path 7 names dataset 9, which is not loaded: paths 12 and 13 after it are not loaded,
        // and the points stop at the first point of path 12 (dataset 1's free points come
        // first, so they are in).
        BadRow{"PathOfUnknownDataset",
               "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) "
               "VALUES (7, 'Stray', 1, 9);",
               "] Can't load the paths from the database.-->", "61:-1\n60:1\n", "", ""},
        // An empty p2 ends the loading of points at that row (dataset 1 is read first: its
        // point 61 sorts before 60 and fails).
        BadRow{"EmptyP2", "UPDATE Node SET p2 = NULL WHERE nodeKey = 60;",
               "] Can't load the points from the database.-->", "61:-1\n", "13", ""},
        // A stored axis beyond 32 bits overflows.
        BadRow{"AxisOverflow", "UPDATE Node SET p1 = 3000000000 WHERE nodeKey = 31;",
               "] Can't load the points from the database.-->Overflow", "61:-1\n60:1\n", "13",
               "30:1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatasetTest, EmptyP7AndP8LoadAsZeroWithoutALogLine) {
  writePlant();
  shell("UPDATE Node SET p7 = NULL, p8 = NULL;");
  load();
  EXPECT_EQ(loggedCount("Can't load"), 0);
  EXPECT_EQ(point(1, 12, 3)->axis(7), 0);
  EXPECT_EQ(point(1, 12, 3)->axis(8), 0);
}

TEST_F(DatasetTest, WithoutADatabaseEveryStepLogsAndNothingIsLoaded) {
  DataSets all;  // no library database: the bootstrap has not run
  EXPECT_EQ(all.dataSets()->count(), 0);
  for (const char* what : {"datasets", "paths", "points"})
    EXPECT_EQ(loggedCount(std::string("] Can't load the ") + what +
                          " from the database.-->The settings database is not open."),
              1)
        << what;
}

TEST_F(DatasetTest, EndLogsItsLine) {
  load();
  korrin::Library::shutdown();
  EXPECT_TRUE(lib.logText().find("] Terminating dataset\r\n") != std::string::npos);
}

}  // namespace
}  // namespace korrin::testing
