tavlo_add_benchmark(script_io_bench LIBS korrin tavlo_testsupport SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_io_bench.cpp)
