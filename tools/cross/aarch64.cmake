# 64-bit ARM (a Raspberry Pi, an ARM laptop): little-endian, unsigned char, 128-bit long double.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(WARBLER_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
