# Helpers that keep each module's CMakeLists short: tests, benchmarks and fuzz targets.

# tavlo_label_target(<label> <target>)
# Adds a program that ctest runs under <label> to the build target tests_<label>, so a build can
# make only what one label's tests need (the ThreadSanitizer pass builds tests_basic tests_engine).
function(tavlo_label_target label target)
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${target})
endfunction()

# tavlo_add_tests(<name> LABEL <label> LIBS <libs...> [SOURCES <files...>] [GUI])
# Builds one GoogleTest program from the given sources (default: every tests/*.cpp of the
# calling folder) and registers each test with ctest under the given label.
function(tavlo_add_tests name)
  if(NOT TAVLO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "LABEL" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # Test code is compiled without optimisation and with line tables only: the code under test
  # keeps the build's flags, and the test programs, most of the build's compile time, build in
  # less than half the time.
  target_compile_options(${name} PRIVATE -O0 -g1)
  if(ARG_GUI)
    tavlo_reuse_precompiled_headers(${name} tavlo_gui_test_headers)
    target_link_libraries(${name} PRIVATE tavlo_gui_test_main)
  else()
    tavlo_reuse_precompiled_headers(${name} tavlo_test_headers)
    target_link_libraries(${name} PRIVATE tavlo_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock
                                        tavlo_tsan_process_start)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
  tavlo_label_target(${ARG_LABEL} ${name})
endfunction()

# tavlo_comma_locale_tests(<name> LABEL <label> FILTER <gtest filter>)
# Registers the tests of program <name> that the filter names (for example
# "ValueRulesTest.*:NumberTextTest.*") a second time, named <test>/comma-locale, run with a comma
# as the C library's decimal point as under a German user's locale: numbers for files, the wire
# and program text must not change with it.
function(tavlo_comma_locale_tests name)
  if(NOT TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;FILTER" "" ${ARGN})
  gtest_discover_tests(${name}
    TEST_FILTER "${ARG_FILTER}" TEST_SUFFIX "/comma-locale" TEST_LIST ${name}_comma_locale_tests
    EXTRA_ARGS --comma-locale
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# tavlo_add_benchmark(<name> LIBS <libs...> SOURCES <files...>)
# A Google Benchmark program; built by default, never run by ctest.
function(tavlo_add_benchmark name)
  if(NOT TAVLO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# tavlo_add_fuzzer(<name> LIBS <libs...> SOURCES <files...> CORPUS <dir>)
# With TAVLO_FUZZ (clang) the target is a libFuzzer program. Otherwise it is a replay program
# that feeds every file of the committed corpus through the same entry point, run by ctest.
function(tavlo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;LABEL" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(TAVLO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE tavlo_fuzz_replay)
    if(TAVLO_TESTS AND ARG_CORPUS)
      add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
      set_tests_properties(${name}.corpus PROPERTIES LABELS "${ARG_LABEL};fuzz")
      tavlo_label_target(${ARG_LABEL} ${name})
    endif()
  endif()
endfunction()

# tavlo_check_no_test_hooks(<target>)
# After every link, fails the build when the program's file names a test hook (an environment
# variable through which a test build takes files of the tests' own): the programs that users run
# must not have them. The tests start copies built for them (cmake/CheckNoTestHooks.cmake).
function(tavlo_check_no_test_hooks target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}>
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoTestHooks.cmake
    VERBATIM)
endfunction()
