# The tests' plain model of the format, their generated kinds of data and verify(): the tests
# check the codec with them, and the fuzz targets and the benchmark take them from here too.
add_library(lzw12_test_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/reference_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verify.cpp
)
target_include_directories(lzw12_test_data PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lzw12_test_data PUBLIC lzw12_internals)
