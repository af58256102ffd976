# The Basic engine against lua5.4 and python3 on the same programs (basic_programs/).
tavlo_add_benchmark(basic_bench LIBS tavlo_basic SOURCES ${CMAKE_CURRENT_LIST_DIR}/basic_bench.cpp)
if(TARGET basic_bench)
  target_compile_definitions(basic_bench PRIVATE
    TAVLO_BASIC_BENCH_PROGRAMS="${CMAKE_CURRENT_LIST_DIR}/basic_programs")
endif()
