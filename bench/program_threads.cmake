# Program threads: calls of a trivial member from a program against the same member on the GUI
# thread and a bare cross-thread promise round trip; the CPU a program's wait costs against a busy
# loop, in the same run.
tavlo_add_benchmark(program_threads_bench LIBS tavlo_app tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_threads_bench.cpp)
