# Program text with one very long line: a multi-motor program whose text is one 5 MB line opened
# in its editor, and a single-motor program of one 5 MB line loaded and coloured, each against
# the same text in lines of about 80 characters, in the same run.
tavlo_add_benchmark(long_line_bench LIBS tavlo_app
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_line_bench.cpp)
