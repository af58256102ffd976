# Runs the layering check of the main program's folders on scratch folders written here, with the
# rules the build uses (app/layering_rules.cmake): each include that the layers allow passes, each
# upward or sideways include fails and is named. Run by ctest as:
# cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P this file.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/app/layering_rules.cmake)

# check(<folder of app/> <included> <expect "pass" or "fail">)
function(check folder included expected)
  string(REGEX REPLACE "[/.]" "_" name "${folder}_${included}")
  set(scratch ${WORK_DIR}/${name}/app/${folder})
  file(WRITE ${scratch}/unit.h "#pragma once\n#include \"${included}\"\n#include <QWidget>\n")
  # The scratch tree stands in for the project, so the rule reads the same paths.
  app_layer_definitions(${folder} ${WORK_DIR}/${name} ${scratch}/checked definitions)
  execute_process(COMMAND ${CMAKE_COMMAND} ${definitions}
                          -P ${SOURCE_DIR}/cmake/CheckLayering.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(FATAL_ERROR "app/${folder}/ including \"${included}\" was refused:\n${output}")
  endif()
  if(expected STREQUAL "fail")
    if(result EQUAL 0)
      message(FATAL_ERROR "app/${folder}/ including \"${included}\" passed the check")
    endif()
    if(NOT output MATCHES "\"${included}\"")
      message(FATAL_ERROR "The refusal of \"${included}\" does not name it:\n${output}")
    endif()
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

# Down the layers, and to the project's folders below the main program.
check(program app/devices/device_windows.h pass)
check(program app/editors/bcd_windows.h pass)
check(program app/teach/datasets_window.h pass)
check(program app/shell/application.h pass)
check(teach app/shell/axis_value_format.h pass)
check(editors app/shell/required.h pass)
check(devices library/settings/configuration.h pass)
check(shell platform/variant.h pass)

# Up to the composition root, from a window folder or the shell.
check(teach app/program/program_classes.h fail)
check(editors app/program/main_program.h fail)
check(devices app/program/program_classes.h fail)
check(shell app/program/main_program.h fail)
# From the shell up to a window folder, and sideways between window folders.
check(shell app/devices/device_windows.h fail)
check(shell app/teach/datasets_window.h fail)
check(editors app/teach/dataset_tree.h fail)
check(devices app/editors/code_view.h fail)
# To the project's folders that the main program does not stand on.
check(shell testsupport/shell_fixture.h fail)
check(program tuner/tuner_dialog.h fail)
