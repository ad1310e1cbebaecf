# The part of the cross toolchain files that every target shares: Debian's cross compiler
# for WARBLER_CROSS_TRIPLE, its libraries under /usr/TRIPLE, programs linked statically so
# that qemu-user runs them without the target's shared libraries, and that qemu as the
# emulator through which CMake and CTest start the target's programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${WARBLER_CROSS_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_FIND_ROOT_PATH /usr/${WARBLER_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
