# Batch start: from the start of the tavlo process to the first statement of its first program,
# against the database bootstrap and the connection to the same emulated chain in the same run.
tavlo_add_benchmark(batch_start_bench LIBS korrin tavlo_testsupport Qt6::Widgets
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/batch_start_bench.cpp)
if(TARGET batch_start_bench)
  add_dependencies(batch_start_bench tavlo_for_tests tavlo_accounts_for_tests)
endif()
