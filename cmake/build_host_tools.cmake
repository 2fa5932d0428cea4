# Builds lzw12 and lzw12_stream_samples for this machine from SOURCE into BINARY, with its own
# compiler, whatever the build that asks for them is made for.
# Usage: cmake -DSOURCE=DIR -DBINARY=DIR -P build_host_tools.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=Release
          -DLZW12_BUILD_TESTS=ON
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target lzw12 lzw12_stream_samples
  COMMAND_ERROR_IS_FATAL ANY)
