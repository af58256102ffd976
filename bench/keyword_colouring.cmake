# Keyword colouring of single-motor programs: the colouring of a whole 32 K and 1 MiB program,
# each against loading the same text into the same view, and the colouring at the caret in a
# 1 MiB program against a 1 KiB one, in the same run.
tavlo_add_benchmark(keyword_colouring_bench LIBS tavlo_app
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyword_colouring_bench.cpp)
