# Linux on another CPU, cross-compiled with Debian's g++-<triple> and run
# under qemu-user (or natively, for 32-bit x86 on an x86-64 machine).
#   -DNOW_TRIPLE=<a Linux triple of targets.cmake's table>
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
now_target_facts("${NOW_TRIPLE}")
if(NOT target_cpu OR NOT NOW_TRIPLE MATCHES "-linux-")
  message(FATAL_ERROR "NOW_TRIPLE: a Linux triple of cmake/targets.cmake, not '${NOW_TRIPLE}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

set(CMAKE_C_COMPILER ${NOW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NOW_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NOW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named explicitly, so that nothing rests on the kernel's binfmt handlers;
# -L finds the target's dynamic loader and libraries. Debian 12 and 13 name
# it qemu-CPU-static (qemu-user-static), later releases qemu-CPU
# (qemu-user). An x86-64 machine runs 32-bit x86 as it is.
if(NOT target_cpu STREQUAL "i686")
  find_program(NOW_QEMU NAMES qemu-${target_cpu}-static qemu-${target_cpu} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOW_QEMU} -L /usr/${NOW_TRIPLE})
endif()
