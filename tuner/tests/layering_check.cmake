# Runs the layering check of the tuner on folders written here: one unit including only what
# the tuner may use passes; a unit including each folder it may not use fails, naming the
# include. Run by ctest as: cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P this file.
cmake_minimum_required(VERSION 3.25)

set(projects "platform,testsupport,basic,engine,library,ebcio,app,tuner,data,bench")

function(run_check folder result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DNAME=tuner/ -DOUTSIDE=tuner,platform
            -DPROJECT_FOLDERS=${projects} -DSOURCE_DIR=${WORK_DIR}
            -DSTAMP=${folder}/checked -P ${SOURCE_DIR}/cmake/CheckLayering.cmake
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/allowed/unit.cpp
     "#include \"platform/serial_port.h\"\n#include \"tuner/tuner_dialog.h\"\n#include <QDialog>\n")
run_check(${WORK_DIR}/allowed result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A unit that includes only platform/ and tuner/ was refused:\n${output}")
endif()

foreach(forbidden "basic/basic_engine.h" "engine/motor_link.h" "library/motorlink/motor.h"
                  "app/shell/tools.h")
  string(REPLACE "/" "_" name "${forbidden}")
  file(WRITE ${WORK_DIR}/${name}/unit.h "#pragma once\n#include \"${forbidden}\"\n")
  run_check(${WORK_DIR}/${name} result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "An include of ${forbidden} from tuner/ passed the check")
  endif()
  if(NOT output MATCHES "\"${forbidden}\"")
    message(FATAL_ERROR "The refusal of ${forbidden} does not name it:\n${output}")
  endif()
endforeach()
