# Dataset window import and teaching: a text file of 10^3 and of 10^4 points imported as a new path
# (against each other and against the database writing the same rows), and one teach tick
# on a path of 10^4 points against the insert of that point alone, in the same run.
tavlo_add_benchmark(point_import_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/point_import_bench.cpp)
