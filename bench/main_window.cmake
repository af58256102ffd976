# Main window: its load with eight virtual motors next to the same widget tree built and shown
# without the library; the motor parts taken down and built again on eight emulated motors at
# 9600 baud next to the engine sending the same lines to the same emulator.
tavlo_add_benchmark(main_window_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp)
