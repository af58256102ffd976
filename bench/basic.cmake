# The Basic engine against lua5.4 and python3 on the same programs (basic_programs/).
tavlo_add_benchmark(basic_bench LIBS tavlo_basic tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_bench.cpp)
