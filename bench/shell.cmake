# Main program: the login of a privileged account on a settings file with 10,000 points, from OK
# to the dialog closed, next to the database bootstrap of the same file alone in the same run.
tavlo_add_benchmark(shell_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp)
