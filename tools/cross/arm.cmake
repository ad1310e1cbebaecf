# 32-bit ARM with hardware floating point (older Raspberry Pi systems): 32-bit size_t, long
# and time_t, unsigned char, a long double that is only a double.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(WARBLER_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
