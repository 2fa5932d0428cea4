# The programs of this machine whose bytes a cross build's tests compare with: lzw12 and
# lzw12_stream_samples. Unless the cache names them (LZW12_HOST_PROGRAM, LZW12_HOST_SAMPLES),
# a test of their own, the fixture host_tools that the tests needing them require, builds them
# with this machine's compiler into host/ of the build, so that each workflow builds all it uses.
set(LZW12_HOST_PROGRAM "" CACHE FILEPATH "lzw12 built for this machine (built by the host_tools test when empty)")
set(LZW12_HOST_SAMPLES "" CACHE FILEPATH "lzw12_stream_samples built for this machine (built by the host_tools test when empty)")
set(lzw12_host_program ${LZW12_HOST_PROGRAM})
set(lzw12_host_samples ${LZW12_HOST_SAMPLES})
if(LZW12_BUILD_TESTS AND CMAKE_CROSSCOMPILING AND NOT (LZW12_HOST_PROGRAM AND LZW12_HOST_SAMPLES))
  set(host ${PROJECT_BINARY_DIR}/host)
  set(lzw12_host_program ${host}/lzw12)
  set(lzw12_host_samples ${host}/tests/lzw12_stream_samples)
  add_test(NAME host_tools
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${host}
            -P ${PROJECT_SOURCE_DIR}/cmake/build_host_tools.cmake)
  set_tests_properties(host_tools PROPERTIES FIXTURES_SETUP host_tools)
endif()
