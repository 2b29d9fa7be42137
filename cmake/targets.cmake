# The targets that releases are made for: the table of builds'
# (cmake/builds.json) rows of targets, whose columns it explains.
file(READ ${CMAKE_CURRENT_LIST_DIR}/builds.json now_builds_table)

# now_target_facts(TRIPLE): sets target_cpu, target_package, target_rpm,
# target_format, target_float, target_compiler and target_debian in the
# caller from TRIPLE's row (empty where it has none), or leaves them unset
# where the table has no such row.
function(now_target_facts triple)
  string(JSON count LENGTH "${now_builds_table}" targets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON row_triple GET "${now_builds_table}" targets ${i} triple)
    if(row_triple STREQUAL triple)
      foreach(column cpu package rpm format float compiler debian)
        string(JSON value GET "${now_builds_table}" targets ${i} ${column})
        set(target_${column} "${value}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
endfunction()

# now_triple(OUT): the triple of the compiler the build uses, in the table's
# spelling, so that a native build and a cross build name a target alike
# whatever the kernel calls the CPU: CMake's multiarch name for it where it
# found one (i386-linux-gnu in an i386 chroot on an x86-64 kernel), else
# what the compiler says it makes (x86_64-redhat-linux, armv7hl-...).
function(now_triple out)
  if(now_windows_triple)
    # The Windows toolchain's, which asked the compiler with its arguments.
    set(triple ${now_windows_triple})
  elseif(CMAKE_CXX_COMPILER_TARGET)
    set(triple ${CMAKE_CXX_COMPILER_TARGET})
  elseif(CMAKE_LIBRARY_ARCHITECTURE)
    set(triple ${CMAKE_LIBRARY_ARCHITECTURE})
  else()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple
      OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  string(REGEX MATCH "^[^-]+" cpu "${triple}")
  if(cpu MATCHES "^i[3-6]86$")
    set(cpu i686)
  elseif(cpu STREQUAL "amd64")
    set(cpu x86_64)
  elseif(cpu STREQUAL "arm64")
    set(cpu aarch64)
  elseif(cpu STREQUAL "ppc64le")
    set(cpu powerpc64le)
  endif()
  if(triple MATCHES "mingw32ucrt")
    set(triple ${cpu}-w64-mingw32ucrt)
  elseif(triple MATCHES "mingw32|windows")
    set(triple ${cpu}-w64-mingw32)
  elseif(cpu MATCHES "^arm")
    # armv7hl is hard-float whatever its ABI field says.
    if(triple MATCHES "hf$|^armv7hl")
      set(triple arm-linux-gnueabihf)
    else()
      set(triple arm-linux-gnueabi)
    endif()
  elseif(cpu)
    set(triple ${cpu}-linux-gnu)
  endif()
  set(${out} ${triple} PARENT_SCOPE)
endfunction()

# now_toolchain_error(TEXT...): a toolchain file's error, alone: CMake would
# follow it with errors of its own, that it found no build program and no
# compiler, unless both are set first.
macro(now_toolchain_error)
  if(CMAKE_GENERATOR MATCHES "Makefiles" AND NOT CMAKE_MAKE_PROGRAM)
    find_program(CMAKE_MAKE_PROGRAM NAMES gmake make)
  endif()
  foreach(language C CXX)
    if(NOT CMAKE_${language}_COMPILER)
      set(CMAKE_${language}_COMPILER ${language}-compiler-not-found)
    endif()
  endforeach()
  message(FATAL_ERROR ${ARGN})
endmacro()
