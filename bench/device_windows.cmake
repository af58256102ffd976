# The polling device windows: a motor monitor update and a demo panel status tick on the
# motor-chain emulator at 9600 baud against the link exchanging the same lines, and an external
# I/O monitor tick over 512 points against reading their states directly.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavlo_add_benchmark(device_windows_bench LIBS tavlo_app tavlo_testsupport GTest::gtest Qt6::Test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_windows_bench.cpp)
