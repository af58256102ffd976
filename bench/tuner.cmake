# The tuner on the chain emulator: the cost of one sample of a run against a bare position
# query on the same line, the reading of all gains against the floor of its drains, and the CPU
# the tuner spends during a run against the run's wall time.
if(TARGET tavlo_tuner)
  tavlo_add_benchmark(tuner_bench LIBS tavlo_tuner tavlo_testsupport
                      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tuner_bench.cpp)
endif()
# The history file at its full size: recording a run against copying the file, loading it at
# start against reading its bytes.
if(TARGET tavlo_tuner)
  tavlo_add_benchmark(tuner_history_bench LIBS tavlo_tuner tavlo_testsupport
                      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tuner_history_bench.cpp)
  # History files are read by the reader process the build made.
  if(TARGET tuner_history_bench)
    add_dependencies(tuner_history_bench tuner-history-reader)
  endif()
endif()
