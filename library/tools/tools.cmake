# The library's command-line tools and helper programs, built beside the library.

# The sheet reader process: reads .xls files with freexl away from the importing program.
add_executable(korrin-xls-reader
  ${CMAKE_CURRENT_LIST_DIR}/korrin_xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/foundation/xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/foundation/sheet_table_codec.cpp)
target_link_libraries(korrin-xls-reader PRIVATE tavlo_platform PkgConfig::FREEXL)
add_dependencies(korrin korrin-xls-reader)

# The account command: privileged accounts in the machine-wide settings, accounts of table USER.
add_executable(tavlo-accounts ${CMAKE_CURRENT_LIST_DIR}/tavlo_accounts.cpp)
target_link_libraries(tavlo-accounts PRIVATE korrin)

# The foundation tests run both programs.
if(TARGET korrin_foundation_tests)
  add_dependencies(korrin_foundation_tests korrin-xls-reader tavlo-accounts)
endif()
