tavlo_add_benchmark(engine_host_mode_bench LIBS DRIEngine tavlo_testsupport
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_host_mode_bench.cpp)
