# Teach pendant: one position monitor tick with 1, 3 and 8 simulated motors against the 20 ms
# period; one tick with 3 emulated motors at 9600 baud against the engine exchanging the same
# lines.
tavlo_add_benchmark(teach_pendant_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_pendant_bench.cpp)
