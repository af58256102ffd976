# A program that leaves its motion library running when main returns; the context tests run it.
add_executable(korrin_library_left_running ${CMAKE_CURRENT_LIST_DIR}/library_left_running.cpp)
target_link_libraries(korrin_library_left_running PRIVATE korrin)
if(TARGET korrin_context_tests)
  add_dependencies(korrin_context_tests korrin_library_left_running)
endif()
