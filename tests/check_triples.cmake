# now_triple() finds each compiler's row of the table of targets, however
# the compiler spells its triple, and leaves a triple of no row as it is.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/targets.cmake)
set(cases
  # the compiler's triple            the row's (or the same, where none is)
  x86_64-linux-gnu                   x86_64-linux-gnu
  x86_64-redhat-linux                x86_64-linux-gnu
  i386-linux-gnu                     i686-linux-gnu
  i686-pc-linux-gnu                  i686-linux-gnu
  arm-linux-gnueabi                  arm-linux-gnueabi
  armv7l-unknown-linux-gnueabi       arm-linux-gnueabi
  arm-linux-gnueabihf                arm-linux-gnueabihf
  armv7hl-redhat-linux-gnueabi       arm-linux-gnueabihf
  ppc64le-redhat-linux               powerpc64le-linux-gnu
  x86_64-w64-mingw32                 x86_64-w64-mingw32
  x86_64-w64-windows-gnu             x86_64-w64-mingw32
  x86_64-w64-mingw32ucrt             x86_64-w64-mingw32ucrt
  i686-w64-mingw32                   i686-w64-mingw32
  mips64el-linux-gnuabi64            mips64el-linux-gnuabi64
  amd64-unknown-freebsd              amd64-unknown-freebsd)
# A row the table adds is found by its own triple, ABI field and all.
string(JSON count LENGTH "${now_builds_table}" targets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON row GET "${now_builds_table}" targets ${i} triple)
  list(APPEND cases ${row} ${row})
endforeach()
set(failed "")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} given)
  list(GET cases ${j} expected)
  set(CMAKE_CXX_COMPILER_TARGET ${given})
  now_triple(found)
  if(NOT found STREQUAL expected)
    string(APPEND failed "\n  ${given}: ${found}, not ${expected}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "now_triple() finds the wrong rows:${failed}")
endif()
