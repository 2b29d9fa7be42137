# Linux on another CPU, cross-compiled with Debian's g++-<triple> and run
# under qemu-user (or natively, for 32-bit x86 on an x86-64 machine).
#   -DNOW_TRIPLE=<a Linux triple of the targets in cmake/builds.json>
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
now_target_facts("${NOW_TRIPLE}")
if(NOT target_cpu OR NOT NOW_TRIPLE MATCHES "-linux-")
  now_toolchain_error("NOW_TRIPLE: a Linux triple of the targets in cmake/builds.json, not '${NOW_TRIPLE}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

# The compiler first: without it, the emulator does not matter.
find_program(now_cxx ${NOW_TRIPLE}-g++ NO_CACHE)
if(NOT now_cxx)
  now_toolchain_error("No C++ compiler for ${NOW_TRIPLE}: looked for ${NOW_TRIPLE}-g++ on PATH (on Debian: "
    "apt-get install ${target_compiler})")
endif()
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
# A build without tests (a release's) runs nothing of the target's, and
# nor does CMake's compiler check, which never sees BUILD_TESTING.
get_property(now_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT target_cpu STREQUAL "i686")
  find_program(NOW_QEMU NAMES qemu-${target_cpu}-static qemu-${target_cpu})
  if(NOW_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NOW_QEMU} -L /usr/${NOW_TRIPLE})
  elseif(NOT (DEFINED BUILD_TESTING AND NOT BUILD_TESTING) AND NOT now_in_try_compile)
    now_toolchain_error("No emulator for ${target_cpu}: looked for qemu-${target_cpu}-static and qemu-${target_cpu} on "
      "PATH (on Debian: apt-get install qemu-user-static)")
  endif()
endif()
