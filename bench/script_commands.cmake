# Script commands: CheckSwitch called from a Basic program against the same member on the GUI
# thread; polls per second of a monitored WaitForStop for a program against the same wait driven
# on the GUI thread. Both on the simulated chain, in the same run.
tavlo_add_benchmark(script_commands_bench LIBS tavlo_app tavlo_testsupport
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_commands_bench.cpp)
