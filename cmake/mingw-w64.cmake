# Windows, cross-compiled with Debian's MinGW-w64 and run under Wine.
#   -DNOW_TRIPLE=i686-w64-mingw32 (32-bit x86) or x86_64-w64-mingw32 (x64)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
now_target_facts("${NOW_TRIPLE}")
if(NOT target_cpu OR NOT NOW_TRIPLE MATCHES "-mingw32$")
  message(FATAL_ERROR "NOW_TRIPLE: a Windows triple of cmake/targets.cmake, not '${NOW_TRIPLE}'")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

# The -posix variants: GoogleTest needs their thread model.
set(CMAKE_C_COMPILER ${NOW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NOW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NOW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# On x86, time_t is 32 bits wide by default and would wrap in 2038: this
# makes it 64 bits, and time() and localtime() the CRT's _time64 and
# _localtime64, as they are on x64 anyway.
set(CMAKE_C_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT")
set(CMAKE_CXX_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT")
# Only system DLLs at run time, and no time stamp to keep builds reproducible.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

find_program(WINE wine)
if(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-start ${WINE})
endif()
