# The layering check of the main program's folders (layering_rules.cmake): it runs before
# tavlo_app compiles and again whenever a unit of a folder changes, and an include that points up
# or sideways fails the build with the rule.
include(${CMAKE_CURRENT_LIST_DIR}/layering_rules.cmake)

set(app_layer_stamps)
foreach(folder ${app_folders})
  file(GLOB units CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layering/${folder}.checked)
  app_layer_definitions(${folder} ${PROJECT_SOURCE_DIR} ${stamp} definitions)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} ${definitions} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${units} ${CMAKE_CURRENT_LIST_DIR}/layering_rules.cmake
            ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking the includes of app/${folder}/ against its layer"
    VERBATIM)
  list(APPEND app_layer_stamps ${stamp})
endforeach()
add_custom_target(tavlo_app_layering DEPENDS ${app_layer_stamps})
add_dependencies(tavlo_app tavlo_app_layering)

if(TAVLO_TESTS)
  # The check itself: an include against the layers fails it.
  add_test(NAME AppLayeringCheck
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/layering_check
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/layering_check.cmake)
  set_tests_properties(AppLayeringCheck PROPERTIES LABELS shell)
endif()
