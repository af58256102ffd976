# Log-out: the copy of a settings file with 100,000 points that the log-out dialog keeps, next to
# the sqlite3 shell's ".backup" of the same file in the same run.
tavlo_add_benchmark(logout_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/logout_bench.cpp)
