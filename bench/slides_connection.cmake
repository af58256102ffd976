# A real openConnection of 8 emulated motors against the engine exchanging the same lines with
# the same emulator in the same run.
tavlo_add_benchmark(slides_connection_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/slides_connection_bench.cpp)
