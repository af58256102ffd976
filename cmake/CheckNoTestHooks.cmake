# Fails when the program file PROGRAM holds the name of a test hook: a program that users run must
# take no file of a test's own from its environment (tavlo_check_no_test_hooks).
set(hooks TAVLO_TEST_RIGHTS_FILE)
foreach(hook ${hooks})
  file(STRINGS "${PROGRAM}" found LIMIT_COUNT 1 REGEX "${hook}")
  if(found)
    message(FATAL_ERROR "${PROGRAM} names the test hook ${hook}; only the programs built for the "
                        "tests may take it (see app/CMakeLists.txt)")
  endif()
endforeach()
