tavlo_add_benchmark(ebcio_bench LIBS VrelEBCComm tavlo_testsupport
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ebcio_bench.cpp)
