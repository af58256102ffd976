# Dataset view: a full refresh of 10^4 checked points, 5 long polylines, 20 arcs and the grid
# against a bare QPainter drawing the same into an image, and a dense grid against drawing its
# lines directly, in the same run.
tavlo_add_benchmark(dataset_view_bench LIBS tavlo_app tavlo_testsupport GTest::gtest
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dataset_view_bench.cpp)
