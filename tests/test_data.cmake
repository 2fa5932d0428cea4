# The tests' plain model of the format, their generated kinds of data and verify(): the tests
# check the codec with them, and the fuzz targets and the benchmark take them from here too.
add_library(lzw12_test_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/block_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verify.cpp
)
target_include_directories(lzw12_test_data PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lzw12_test_data PUBLIC lzw12_internals)
# In the fuzz targets the sanitizers and the coverage watch the codec; the model and the checks
# around it, which the sanitize preset's tests run under both sanitizers, run at full speed.
if(LZW12_FUZZ)
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/block_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_kinds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verify.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
endif()
