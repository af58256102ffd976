# Datasets: loading 100 datasets with 100,000 points, next to the sqlite3 shell selecting the same
# rows of the same file in the same run.
tavlo_add_benchmark(datasets_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/datasets_bench.cpp)
