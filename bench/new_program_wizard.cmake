# New Program wizard: opening it with 100 datasets of 100 points on 8 motors against as many
# plain tree items, and a pick-and-place program of 1000 places against writing its bytes.
tavlo_add_benchmark(new_program_wizard_bench LIBS tavlo_app tavlo_testsupport GTest::gtest Qt6::Test
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/new_program_wizard_bench.cpp)
