# The targets that releases are made for, one row each. Adding a CPU takes
# a row here, a preset, the README and .ci/run's list of packages.
#
#   triple    Debian's cross compiler's, and the build's own after now_triple()
#   cpu       CMAKE_SYSTEM_PROCESSOR, and qemu's name for it (qemu-CPU-static, qemu-CPU)
#   package   the architecture that packages are named for: Debian's on Linux
#   rpm       RPM distributions' name for it; - where none ships it
#   format    the file format that objdump -f names for the program
#   float     ARM's float ABI, as readelf -h names it; - elsewhere
#   compiler  the Debian package of its C++ compiler
#   debian    the first Debian release that has that package (VERSION_ID in
#             /etc/os-release): on an earlier one the target is left out
#
# The Windows rows' package names x64 builds against msvcrt.dll; the UCRT
# build's packages add -ucrt.
set(now_targets [[
triple                  cpu          package  rpm          format               float  compiler                   debian
x86_64-linux-gnu        x86_64       amd64    x86_64       elf64-x86-64         -      g++                        12
i686-linux-gnu          i686         i386     i686         elf32-i386           -      g++-i686-linux-gnu         12
arm-linux-gnueabi       arm          armel    -            elf32-littlearm      soft   g++-arm-linux-gnueabi      12
arm-linux-gnueabihf     arm          armhf    armv7hl      elf32-littlearm      hard   g++-arm-linux-gnueabihf    12
aarch64-linux-gnu       aarch64      arm64    aarch64      elf64-littleaarch64  -      g++-aarch64-linux-gnu      12
powerpc64le-linux-gnu   ppc64le      ppc64el  ppc64le      elf64-powerpcle      -      g++-powerpc64le-linux-gnu  12
riscv64-linux-gnu       riscv64      riscv64  riscv64      elf64-littleriscv    -      g++-riscv64-linux-gnu      12
s390x-linux-gnu         s390x        s390x    s390x        elf64-s390           -      g++-s390x-linux-gnu        12
loongarch64-linux-gnu   loongarch64  loong64  loongarch64  elf64-loongarch      -      g++-loongarch64-linux-gnu  13
i686-w64-mingw32        x86          x86      -            pei-i386             -      g++-mingw-w64-i686         12
x86_64-w64-mingw32      x64          x64      -            pei-x86-64           -      g++-mingw-w64-x86-64       12
x86_64-w64-mingw32ucrt  x64          x64      -            pei-x86-64           -      g++-mingw-w64-ucrt64       13
]])

# now_target_facts(TRIPLE): sets target_cpu, target_package, target_rpm,
# target_format, target_float, target_compiler and target_debian in the
# caller from TRIPLE's row (empty for -), or leaves them unset where the
# table has no such row.
function(now_target_facts triple)
  string(REPLACE "\n" ";" rows "${now_targets}")
  foreach(row ${rows})
    string(REGEX REPLACE " +" ";" row "${row}")
    list(POP_FRONT row first)
    if(first STREQUAL triple)
      foreach(column cpu package rpm format float compiler debian)
        list(POP_FRONT row value)
        if(value STREQUAL "-")
          set(value "")
        endif()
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
