tavlo_add_benchmark(script_point_bench LIBS korrin tavlo_testsupport SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_point_bench.cpp)
