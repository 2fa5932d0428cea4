# 32-bit ARM, little-endian, hard float (g++-arm-linux-gnueabihf, qemu-user): a 32-bit size_t.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(LZW12_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
