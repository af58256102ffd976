# Multi-motor program window: the load of a window on 50 datasets of 200 points and 50 paths
# against the same registrations made plainly on an engine; a changed point passed to five open
# windows against one registration, in the same run.
tavlo_add_benchmark(program_window_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_window_bench.cpp)
