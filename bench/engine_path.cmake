tavlo_add_benchmark(engine_path_bench LIBS DRIEngine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_path_bench.cpp)
