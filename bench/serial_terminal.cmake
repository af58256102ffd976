# Serial terminal: one request to its listed reply against a raw write and read of the same bytes
# on the same pseudo-terminal, in the same run.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavlo_add_benchmark(serial_terminal_bench LIBS tavlo_app tavlo_testsupport GTest::gtest Qt6::Test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_terminal_bench.cpp)
