# Checks the includes of one folder against the folders it may use, and fails the build with the
# rule when one points the wrong way. Run by the build (see korrin_part in library/CMakeLists.txt)
# as: cmake -DFOLDER=<dir> -DPART=<name> -DALLOWED=<parts> -DOUTSIDE=<top folders>
# -DPROJECT_FOLDERS=<top folders> -DSOURCE_DIR=<project> -DSTAMP=<file> -P this file.
# A folder of the library (PART set) may include the library folders ALLOWED and the top folders
# OUTSIDE; a folder outside the library (NAME set instead of PART, e.g. -DNAME=tuner/) may
# include only the folders OUTSIDE (see tuner/CMakeLists.txt). An entry of OUTSIDE is a top
# folder ("platform") or a folder below one ("app/shell": that folder of app/ and no other).
# RULE, when set, is the advice that follows a broken rule of a NAME folder. Lists arrive joined
# with ",".

cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" outside "${OUTSIDE}")
string(REPLACE "," ";" project_folders "${PROJECT_FOLDERS}")

file(GLOB units "${FOLDER}/*.h" "${FOLDER}/*.cpp")
list(SORT units)

set(broken 0)
foreach(unit ${units})
  file(STRINGS "${unit}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  file(RELATIVE_PATH unit_name "${SOURCE_DIR}" "${unit}")
  foreach(line ${lines})
    if(NOT line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(NOT included MATCHES "^([^/]+)/")
      continue()
    endif()
    set(top "${CMAKE_MATCH_1}")
    if(NOT top IN_LIST project_folders)
      continue()
    endif()
    if(top STREQUAL "library" AND PART)
      if(NOT included MATCHES "^library/([^/]+)/")
        continue()
      endif()
      if(CMAKE_MATCH_1 IN_LIST allowed)
        continue()
      endif()
    else()
      set(reachable 0)
      foreach(place ${outside})
        string(FIND "${included}" "${place}/" at)
        if(at EQUAL 0)
          set(reachable 1)
          break()
        endif()
      endforeach()
      if(reachable)
        continue()
      endif()
    endif()
    list(JOIN outside "/, " outside_text)
    if(PART)
      list(JOIN allowed "/, library/" allowed_text)
      message(SEND_ERROR
        "Layering rule broken: ${unit_name} includes \"${included}\".\n"
        "The rule: library/${PART}/ may include only library/${allowed_text}/ and "
        "${outside_text}/ (the allowed direction is written in library/README.md). Move the "
        "code down, or hand the part what it needs through a narrow seam.")
    else()
      string(CONCAT advice "It shares no code with the other folders: give it a copy of its own, "
                           "or move what both need into platform/.")
      if(RULE)
        set(advice "${RULE}")
      endif()
      message(SEND_ERROR
        "Layering rule broken: ${unit_name} includes \"${included}\".\n"
        "The rule: ${NAME} may include only ${outside_text}/ of this project. ${advice}")
    endif()
    set(broken 1)
  endforeach()
endforeach()

if(broken)
  if(PART)
    message(FATAL_ERROR "library/${PART}/ includes a folder it may not use.")
  endif()
  message(FATAL_ERROR "${NAME} includes a folder it may not use.")
endif()
file(TOUCH "${STAMP}")
