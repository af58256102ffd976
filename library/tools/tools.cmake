# The library's command-line tools and helper programs, built beside the library.

# The sheet reader process: reads .xls files with freexl away from the importing program.
add_executable(korrin-xls-reader
  ${CMAKE_CURRENT_LIST_DIR}/korrin_xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/import/xls_reader.cpp
  ${PROJECT_SOURCE_DIR}/library/import/sheet_table_codec.cpp)
target_link_libraries(korrin-xls-reader PRIVATE tavlo_platform PkgConfig::FREEXL)
add_dependencies(korrin korrin-xls-reader)

# The account command: privileged accounts in the machine-wide settings, accounts of table USER.
add_executable(tavlo-accounts ${CMAKE_CURRENT_LIST_DIR}/tavlo_accounts.cpp)
target_link_libraries(tavlo-accounts PRIVATE korrin)
tavlo_check_no_test_hooks(tavlo-accounts)
# Its tests start a copy built for them, which they point at a file of their own
# (TAVLO_TEST_RIGHTS_FILE).
if(TAVLO_TESTS OR TAVLO_BENCHMARKS)
  add_executable(tavlo_accounts_for_tests ${CMAKE_CURRENT_LIST_DIR}/tavlo_accounts.cpp)
  target_link_libraries(tavlo_accounts_for_tests PRIVATE korrin)
  target_compile_definitions(tavlo_accounts_for_tests PRIVATE TAVLO_TEST_SEAMS)
endif()

# The import tests run the sheet reader, the login tests the account command.
if(TARGET korrin_import_tests)
  add_dependencies(korrin_import_tests korrin-xls-reader)
endif()
if(TARGET korrin_login_tests)
  add_dependencies(korrin_login_tests tavlo_accounts_for_tests)
endif()
