# BCD editor: one accepted cell edit of a program of 100 points on 8 motors against the
# generation of the same programs alone, and a fill of the table against as many plain cells put
# into a table widget, in the same run.
tavlo_add_benchmark(bcd_editor_bench LIBS tavlo_app tavlo_testsupport GTest::gtest Qt6::Test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcd_editor_bench.cpp)
