# Program generation and the external I/O table: generateBCD against plain writes of the same
# bytes, and saveIOs of the real module against the sqlite3 shell on a copy of the file.
tavlo_add_benchmark(program_data_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_data_bench.cpp)
