# The log lists: messages through the log with the main window's list listening, and with the
# floating log window too, against the log with no window listening; the floating list's cost per
# message at 10^5 entries against 10^3, and its memory per entry.
tavlo_add_benchmark(log_list_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_list_bench.cpp)
