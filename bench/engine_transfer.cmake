tavlo_add_benchmark(engine_transfer_bench LIBS DRIEngine tavlo_testsupport
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_transfer_bench.cpp)
