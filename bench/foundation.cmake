# The library foundation: settings database migration and opening, configuration reads.
tavlo_add_benchmark(foundation_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_bench.cpp)
