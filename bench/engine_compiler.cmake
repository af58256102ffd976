tavlo_add_benchmark(engine_compiler_bench LIBS DRIEngine
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_compiler_bench.cpp)
