# Windows, cross-compiled with MinGW-w64 and run under Wine.
#   -DNOW_TRIPLE=i686-w64-mingw32 (32-bit x86), x86_64-w64-mingw32 (x64,
#   against msvcrt.dll) or x86_64-w64-mingw32ucrt (x64, against the UCRT)
# The compiler is the one named, as CMAKE_CXX_COMPILER (and
# CMAKE_C_COMPILER) on the command line or in a preset, or as CXX (and CC);
# else TRIPLE-g++-posix, whose thread model GoogleTest needs, or TRIPLE-g++.
# The target is the one that compiler makes.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(CMAKE_SYSTEM_NAME Windows)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

# now_compiler(LANG ENV NAMES...): CMAKE_<LANG>_COMPILER as named, or found.
function(now_compiler lang env)
  if(CMAKE_${lang}_COMPILER)
    return()
  endif()
  if(DEFINED ENV{${env}} AND NOT "$ENV{${env}}" STREQUAL "")
    set(CMAKE_${lang}_COMPILER "$ENV{${env}}" PARENT_SCOPE)
    return()
  endif()
  find_program(compiler NAMES ${ARGN} NO_CACHE)
  if(NOT compiler)
    list(JOIN ARGN " or " names)
    now_target_facts("${NOW_TRIPLE}")
    message(FATAL_ERROR "No ${lang} compiler for Windows: looked for ${names} on PATH (on Debian: apt-get install "
      "${target_compiler}), or name one with -DCMAKE_${lang}_COMPILER=...")
  endif()
  set(CMAKE_${lang}_COMPILER ${compiler} PARENT_SCOPE)
endfunction()
if(NOT NOW_TRIPLE)
  set(NOW_TRIPLE x86_64-w64-mingw32)
endif()
now_compiler(CXX CXX ${NOW_TRIPLE}-g++-posix ${NOW_TRIPLE}-g++)
# The C compiler beside the C++ one, where none is named.
if(NOT CMAKE_C_COMPILER AND "$ENV{CC}" STREQUAL "")
  get_filename_component(cxx_name "${CMAKE_CXX_COMPILER}" NAME)
  get_filename_component(cxx_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
  string(REGEX REPLACE "g\\+\\+" "gcc" c_name "${cxx_name}")
  string(REGEX REPLACE "clang\\+\\+" "clang" c_name "${c_name}")
  find_program(c_compiler NAMES ${c_name} HINTS "${cxx_dir}" NO_CACHE)
  set(CMAKE_C_COMPILER ${c_compiler})
endif()
now_compiler(C CC ${NOW_TRIPLE}-gcc-posix ${NOW_TRIPLE}-gcc)

# The target: what the C++ compiler makes, in the table's spelling.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE machine
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
string(REGEX MATCH "^[^-]+" cpu "${machine}")
if(cpu MATCHES "^i[3-6]86$")
  set(cpu i686)
endif()
if(machine MATCHES "ucrt")
  set(now_windows_triple ${cpu}-w64-mingw32ucrt)
else()
  set(now_windows_triple ${cpu}-w64-mingw32)
endif()
now_target_facts(${now_windows_triple})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Cannot run ${CMAKE_CXX_COMPILER} -dumpmachine: is it a compiler, and installed?")
elseif(NOT machine MATCHES "mingw|windows" OR NOT target_cpu)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} makes programs for '${machine}', which is no Windows target of "
    "cmake/targets.cmake")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})

find_program(CMAKE_RC_COMPILER NAMES ${machine}-windres ${now_windows_triple}-windres ${cpu}-w64-mingw32-windres
  windres)

set(CMAKE_FIND_ROOT_PATH /usr/${machine} /usr/${cpu}-w64-mingw32)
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
