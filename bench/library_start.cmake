# The library's start routine and database bootstrap on a plant of 100 datasets and 100,000
# points, next to the configuration and dataset loads alone on the same file in the same run.
tavlo_add_benchmark(library_start_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_start_bench.cpp)
