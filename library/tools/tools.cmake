# The library's command-line tools and helper programs, built beside the library.

# The sheet reader process: reads .xls files with freexl away from the importing program.
add_executable(korrin-xls-reader
  ${CMAKE_CURRENT_LIST_DIR}/korrin_xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/foundation/xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/foundation/sheet_table_codec.cpp)
target_link_libraries(korrin-xls-reader PRIVATE tavlo_platform PkgConfig::FREEXL)
add_dependencies(korrin korrin-xls-reader)
