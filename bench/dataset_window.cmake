# Dataset window: the rebuild of its tree from 10^4 points against adding the same number of items
# to a tree widget, and a point appended to a path of 10^4 points against the library's insert of
# that point alone, in the same run.
tavlo_add_benchmark(dataset_window_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dataset_window_bench.cpp)
