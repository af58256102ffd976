# Animation window of virtual mode: one tick with 8 simulated motors (the variables set and the
# repaint of an 800 x 600 window) against a bare QPainter fill of a window of the same size.
tavlo_add_benchmark(simulation_window_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/simulation_window_bench.cpp)
