# Windows, cross-compiled with MinGW-w64 and run under Wine.
#   -DNOW_TRIPLE=i686-w64-mingw32 (32-bit x86), x86_64-w64-mingw32 (x64,
#   against msvcrt.dll) or x86_64-w64-mingw32ucrt (x64, against the UCRT)
# The compiler is the one named, as CMAKE_CXX_COMPILER (and
# CMAKE_C_COMPILER) on the command line or in a preset, or as CXX (and CC),
# with its arguments; else TRIPLE-g++-posix, whose thread model GoogleTest
# needs, or TRIPLE-g++. The target is the one that compiler makes (Clang's:
# CMAKE_CXX_COMPILER_TARGET, or --target among its arguments).
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(CMAKE_SYSTEM_NAME Windows)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOW_TRIPLE)

# now_machine(COMMAND OUT [TARGET]): the target that the compiler COMMAND (a
# list: the compiler and its arguments) makes, as it says with
# -dumpmachine, given TARGET where one is named.
function(now_machine command out)
  if(ARGC GREATER 2)
    list(APPEND command --target=${ARGV2})
  endif()
  execute_process(COMMAND ${command} -dumpmachine OUTPUT_VARIABLE machine
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    list(JOIN command " " shown)
    now_toolchain_error("Cannot run ${shown} -dumpmachine: is it a compiler, and installed?")
  endif()
  set(${out} ${machine} PARENT_SCOPE)
endfunction()

# now_compiler(LANG ENV NAMES...): CMAKE_<LANG>_COMPILER as named on the
# command line or in a preset (a list of the compiler and its arguments);
# else as ENV (CXX, CC) names it, the way CMake takes it: a path, blanks
# and all, where a file has that name, else a command line whose first
# word may be a launcher (ccache), which becomes
# CMAKE_<LANG>_COMPILER_LAUNCHER; else the first of NAMES on PATH. A
# compiler in ENV that makes no Windows programs (CXX=g++ for Linux work)
# is passed over, with a line that says so.
function(now_compiler lang env)
  now_target_facts("${NOW_TRIPLE}")
  if(CMAKE_${lang}_COMPILER)
    list(GET CMAKE_${lang}_COMPILER 0 named)
    find_program(found NAMES ${named} NO_CACHE)
    if(NOT found)
      set(package ${target_compiler})
      if(named MATCHES "clang")
        set(package clang)
      endif()
      now_toolchain_error("No ${lang} compiler ${named} for Windows on PATH (on Debian: apt-get install ${package})")
    endif()
    return()
  endif()
  set(value "$ENV{${env}}")
  if(NOT value STREQUAL "")
    if(EXISTS "${value}")
      set(command "${value}")
    else()
      separate_arguments(command NATIVE_COMMAND "${value}")
    endif()
    list(LENGTH command words)
    list(GET command 0 first)
    get_filename_component(first_name "${first}" NAME_WE)
    set(launcher "")
    if(words GREATER 1 AND first_name MATCHES "^(ccache|sccache|distcc|icecc|buildcache)$")
      set(launcher ${first})
      list(POP_FRONT command)
    endif()
    now_machine("${command}" machine)
    if(machine MATCHES "mingw|windows")
      set(CMAKE_${lang}_COMPILER "${command}" PARENT_SCOPE)
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
      return()
    endif()
    message(STATUS "${env} names a compiler for '${machine}', not Windows: passed over (${value})")
  endif()
  find_program(compiler NAMES ${ARGN} NO_CACHE)
  if(NOT compiler)
    list(JOIN ARGN " or " names)
    now_toolchain_error("No ${lang} compiler for Windows: looked for ${names} on PATH (on Debian: apt-get install "
      "${target_compiler}), or name one with -DCMAKE_${lang}_COMPILER=...")
  endif()
  set(CMAKE_${lang}_COMPILER ${compiler} PARENT_SCOPE)
endfunction()

if(NOT NOW_TRIPLE)
  set(NOW_TRIPLE x86_64-w64-mingw32)
endif()
now_compiler(CXX CXX ${NOW_TRIPLE}-g++-posix ${NOW_TRIPLE}-g++)
# The C compiler beside the C++ one, where none is named: the same driver's
# (clang++ gives clang, g++ and c++ give gcc), with the same prefix, suffix
# and arguments, and the same target.
if(NOT CMAKE_C_COMPILER AND "$ENV{CC}" STREQUAL "")
  list(GET CMAKE_CXX_COMPILER 0 cxx)
  set(cxx_arguments ${CMAKE_CXX_COMPILER})
  list(POP_FRONT cxx_arguments)
  get_filename_component(cxx_name "${cxx}" NAME)
  get_filename_component(cxx_dir "${cxx}" DIRECTORY)
  if(cxx_name MATCHES "clang\\+\\+")
    string(REGEX REPLACE "clang\\+\\+" "clang" c_name "${cxx_name}")
  else()
    string(REGEX REPLACE "[gc]\\+\\+" "gcc" c_name "${cxx_name}")
  endif()
  find_program(c_compiler NAMES ${c_name} HINTS "${cxx_dir}" NO_CACHE)
  if(c_compiler)
    set(CMAKE_C_COMPILER ${c_compiler} ${cxx_arguments})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()
if(CMAKE_CXX_COMPILER_TARGET AND NOT CMAKE_C_COMPILER_TARGET)
  set(CMAKE_C_COMPILER_TARGET ${CMAKE_CXX_COMPILER_TARGET})
endif()
now_compiler(C CC ${NOW_TRIPLE}-gcc-posix ${NOW_TRIPLE}-gcc)

# The target: what the C++ compiler makes, in the table's spelling; the C
# compiler must make the same.
now_machine("${CMAKE_CXX_COMPILER}" machine ${CMAKE_CXX_COMPILER_TARGET})
now_machine("${CMAKE_C_COMPILER}" c_machine ${CMAKE_C_COMPILER_TARGET})
if(NOT c_machine STREQUAL machine)
  list(JOIN CMAKE_C_COMPILER " " c_shown)
  list(JOIN CMAKE_CXX_COMPILER " " cxx_shown)
  now_toolchain_error("The C compiler ${c_shown} makes programs for '${c_machine}', the C++ compiler ${cxx_shown} "
    "for '${machine}': name a C compiler for the same target with -DCMAKE_C_COMPILER=...")
endif()
now_target_row(${machine} now_windows_triple)
string(REGEX MATCH "^[^-]+" cpu "${now_windows_triple}")
now_target_facts(${now_windows_triple})
if(NOT machine MATCHES "mingw|windows" OR NOT target_cpu)
  list(JOIN CMAKE_CXX_COMPILER " " cxx_shown)
  now_toolchain_error("${cxx_shown} makes programs for '${machine}', which is no Windows target of "
    "cmake/builds.json's targets")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})

# Clang on MinGW-w64's headers and libraries: Debian's Clang finds neither
# GCC's library folder (12-posix) nor its C++ headers, and would read this
# machine's own headers after MinGW-w64's. Those of the posix thread
# model, which GoogleTest needs, are named here, and only MinGW-w64's.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE version ERROR_QUIET)
if(version MATCHES "clang")
  set(mingw_root /usr/${cpu}-w64-mingw32)
  if(machine MATCHES "ucrt")
    set(mingw_root /usr/${now_windows_triple})
  endif()
  find_program(mingw_gcc NAMES ${now_windows_triple}-gcc-posix ${now_windows_triple}-gcc NO_CACHE)
  if(mingw_gcc)
    execute_process(COMMAND ${mingw_gcc} -print-libgcc-file-name OUTPUT_VARIABLE libgcc
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(gcc_dir "${libgcc}" DIRECTORY)
  endif()
  if(NOT mingw_gcc OR NOT EXISTS "${gcc_dir}/include/c++")
    now_toolchain_error("Clang builds for Windows on MinGW-w64's GCC libraries, which were not found "
      "(on Debian: apt-get install ${target_compiler})")
  endif()
  set(clang_c_flags "-nostdlibinc -isystem ${mingw_root}/include")
  # GCC compares type_info out of line on MinGW-w64 (it has no weak
  # symbols there), and its libstdc++ holds that comparison.
  string(CONCAT clang_cxx_flags "-nostdlibinc -isystem ${gcc_dir}/include/c++ "
    "-isystem ${gcc_dir}/include/c++/${now_windows_triple} -isystem ${gcc_dir}/include/c++/backward "
    "-isystem ${mingw_root}/include -D__GXX_TYPEINFO_EQUALITY_INLINE=0")
  set(clang_link_flags "-L${gcc_dir} -pthread -Wno-unused-command-line-argument")
endif()

# MinGW-w64's objdump, which names the format as the table does (Clang's
# own calls it coff-x86-64).
find_program(CMAKE_OBJDUMP NAMES ${machine}-objdump ${now_windows_triple}-objdump ${cpu}-w64-mingw32-objdump)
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
set(CMAKE_C_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT ${clang_c_flags}")
set(CMAKE_CXX_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT ${clang_cxx_flags}")
# Only system DLLs at run time, and no time stamp to keep builds reproducible.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp ${clang_link_flags}")

# Wine, in a prefix of the build's own.
find_program(WINE wine)
if(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-start ${CMAKE_BINARY_DIR}/wine ${WINE})
endif()
