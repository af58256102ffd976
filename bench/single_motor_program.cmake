# Single-motor program builds: Tamble tables against reading and splitting the same files, and a
# Drivon build against the engine's compiler called directly on the same file.
tavlo_add_benchmark(single_motor_program_bench LIBS korrin tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_motor_program_bench.cpp)
