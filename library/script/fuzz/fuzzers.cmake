# Fuzz target of the reader of the smart camera's replies (bytes from a peer on the network).
set(script_dir ${CMAKE_CURRENT_LIST_DIR}/..)
tavlo_add_fuzzer(korrin_camera_reply_fuzz LABEL script
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_reply_fuzz.cpp ${script_dir}/camera_reply.cpp
          ${script_dir}/../foundation/peer_lines.cpp ${script_dir}/../foundation/text_file.cpp
          ${script_dir}/../foundation/file_errors.cpp ${script_dir}/../foundation/file_size_limits.cpp
  LIBS tavlo_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/camera_reply)
target_include_directories(korrin_camera_reply_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
