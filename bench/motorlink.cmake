# The motor link: status polls through Motor, Communication and the engine against the wire time
# of the same bytes, and the link's own cost per command next to the engine's.
tavlo_add_benchmark(motorlink_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/motorlink_bench.cpp)
