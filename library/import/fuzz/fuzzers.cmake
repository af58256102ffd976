# Fuzz targets of the readers of outside files: comma-separated text, DXF drawings, .xls sheets,
# and of the library's decoder of the sheet reader process's answer. Each compiles its reader's
# source itself, so that a libFuzzer build instruments it; the structure check of compound files
# comes with tavlo_platform, which a libFuzzer build instruments as well.
set(import_dir ${CMAKE_CURRENT_LIST_DIR}/..)
tavlo_add_fuzzer(korrin_csv_fuzz LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_fuzz.cpp ${import_dir}/csv_reader.cpp
  LIBS tavlo_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/csv)
tavlo_add_fuzzer(korrin_dxf_fuzz LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_fuzz.cpp ${import_dir}/dxf_reader.cpp
  LIBS PkgConfig::DXFLIB
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/dxf)
tavlo_add_fuzzer(korrin_xls_fuzz LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_fuzz.cpp ${import_dir}/xls_reader.cpp
          ${import_dir}/sheet_table_codec.cpp
  LIBS tavlo_platform PkgConfig::FREEXL
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/xls)
tavlo_add_fuzzer(korrin_sheet_answer_fuzz LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheet_answer_fuzz.cpp ${import_dir}/sheet_table_codec.cpp
  LIBS tavlo_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/sheet_answer)
target_include_directories(korrin_csv_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(korrin_dxf_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(korrin_xls_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(korrin_sheet_answer_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
