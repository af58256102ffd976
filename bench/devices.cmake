# Slide configuration window: Apply with eight virtual motors against Configuration.saveData of
# the same records alone, and the opening of the window against Configuration.reload of the same
# settings file, each in the same run. The servo gain window's read-back of eight motors' gains
# on the emulated chain at 9600 baud against the wire time of its exchanges, and the velocity
# recorder's sample spacing with eight simulated motors against its nominal interval.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavlo_add_benchmark(devices_bench LIBS tavlo_app tavlo_testsupport GTest::gtest Qt6::Test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices_bench.cpp)
