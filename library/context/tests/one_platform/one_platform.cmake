# One platform library per process: a tiny program installs recording UI services and checks
# that a message box raised inside korrin reaches them. It runs against the shared libraries as
# built, and against copies of tavlo_platform, DRIEngine and korrin linked with
# -Wl,-Bsymbolic-functions (as distributions often link), which bind each library's calls to its
# own functions first. The copies and their program live in bin/symbolic.
set(one_platform_program ${CMAKE_CURRENT_LIST_DIR}/message_box_program.cpp)

add_executable(korrin_message_box_program ${one_platform_program})
target_link_libraries(korrin_message_box_program PRIVATE korrin)
add_test(NAME OnePlatform.LibraryMessageBoxReachesInstalledUiServices
         COMMAND korrin_message_box_program)
set_tests_properties(OnePlatform.LibraryMessageBoxReachesInstalledUiServices
                     PROPERTIES LABELS foundation)

set(symbolic_dir ${CMAKE_BINARY_DIR}/bin/symbolic)
# A copy of a library from the same object files, under the same name in bin/symbolic, where
# the copies find each other first.
function(korrin_symbolic_copy name output_name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${symbolic_dir}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

korrin_symbolic_copy(tavlo_platform_symbolic tavlo_platform $<TARGET_OBJECTS:tavlo_platform>)
target_link_libraries(tavlo_platform_symbolic PRIVATE Qt6::Core Threads::Threads)

get_target_property(engine_libraries DRIEngine LINK_LIBRARIES)
list(REMOVE_ITEM engine_libraries tavlo_platform)
korrin_symbolic_copy(DRIEngine_symbolic DRIEngine $<TARGET_OBJECTS:DRIEngine>)
target_link_libraries(DRIEngine_symbolic PRIVATE tavlo_platform_symbolic Qt6::Core
                                                 ${engine_libraries})

set(korrin_objects)
foreach(part ${korrin_parts})
  list(APPEND korrin_objects $<TARGET_OBJECTS:korrin_${part}>)
endforeach()
korrin_symbolic_copy(korrin_symbolic korrin ${korrin_objects})
target_link_libraries(korrin_symbolic PRIVATE DRIEngine_symbolic tavlo_platform_symbolic Qt6::Core
  Qt6::Network Qt6::SerialBus PkgConfig::SQLITE3 PkgConfig::CURL PkgConfig::SODIUM PkgConfig::DXFLIB
  PkgConfig::FREEXL)

add_executable(korrin_message_box_program_symbolic ${one_platform_program})
target_include_directories(korrin_message_box_program_symbolic PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(korrin_message_box_program_symbolic PRIVATE korrin_symbolic
                      tavlo_platform_symbolic Qt6::Core)
set_target_properties(korrin_message_box_program_symbolic PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${symbolic_dir}
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN")
add_test(NAME OnePlatform.LibraryMessageBoxReachesInstalledUiServicesWithSymbolicFunctions
         COMMAND korrin_message_box_program_symbolic)
set_tests_properties(OnePlatform.LibraryMessageBoxReachesInstalledUiServicesWithSymbolicFunctions
                     PROPERTIES LABELS foundation)
