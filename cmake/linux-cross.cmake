# Linux on another CPU, cross-compiled with Debian's g++-<triple> and run
# under qemu-user (or natively, for 32-bit x86 on an x86-64 machine).
#   -DNOW_TRIPLE=i686-linux-gnu, arm-linux-gnueabi, arm-linux-gnueabihf, aarch64-linux-gnu,
#    powerpc64le-linux-gnu, riscv64-linux-gnu or s390x-linux-gnu
string(REGEX MATCH "^[^-]+" cpu "${NOW_TRIPLE}")
# The CPU as the kernel names it (uname -m), which is also qemu's name for it.
set(processor_of_i686 i686)
set(processor_of_arm arm)
set(processor_of_aarch64 aarch64)
set(processor_of_powerpc64le ppc64le)
set(processor_of_riscv64 riscv64)
set(processor_of_s390x s390x)
if(NOT DEFINED processor_of_${cpu} OR NOT NOW_TRIPLE MATCHES "-linux-gnu")
  message(FATAL_ERROR "NOW_TRIPLE: a Debian cross-compiler's triple, not '${NOW_TRIPLE}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor_of_${cpu}})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

set(CMAKE_C_COMPILER ${NOW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NOW_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NOW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named explicitly, so that nothing rests on the kernel's binfmt handlers;
# -L finds the target's dynamic loader and libraries.
if(NOT cpu STREQUAL "i686")
  find_program(NOW_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOW_QEMU} -L /usr/${NOW_TRIPLE})
endif()
