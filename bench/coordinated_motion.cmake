# Coordinated motion: the driver's stream against the engine's own writes in the same run, and a
# virtual run against its sample periods.
tavlo_add_benchmark(coordinated_motion_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordinated_motion_bench.cpp)
