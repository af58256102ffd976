# Fuzz target of the I/O image parser (streams read from EBC devices). It compiles the parser
# itself, so that a libFuzzer build instruments it.
tavlo_add_fuzzer(ebcio_io_image_fuzz LABEL ebcio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/io_image_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../io_image.cpp
  LIBS tavlo_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
target_include_directories(ebcio_io_image_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
