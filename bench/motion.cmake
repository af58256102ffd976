tavlo_add_benchmark(motion_bench LIBS korrin tavlo_testsupport SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_bench.cpp)
