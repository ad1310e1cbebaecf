# IBM Z: big-endian, unsigned char, 128-bit long double.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(WARBLER_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
