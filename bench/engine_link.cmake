tavlo_add_benchmark(engine_link_bench LIBS DRIEngine tavlo_testsupport
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_link_bench.cpp)
