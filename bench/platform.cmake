tavlo_add_benchmark(platform_bench LIBS tavlo_platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp)
