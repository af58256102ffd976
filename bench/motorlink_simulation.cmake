# Virtual mode: one timer tick of eight moving simulated motors against the tick period, and the
# CPU time that a simulated motion wait costs against its wall time.
tavlo_add_benchmark(motorlink_simulation_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/motorlink_simulation_bench.cpp)
