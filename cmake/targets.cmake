# The targets that releases are made for: the table of builds'
# (cmake/builds.json) rows of targets, whose columns it explains.
file(READ ${CMAKE_CURRENT_LIST_DIR}/builds.json now_builds_table)

# now_target_facts(TRIPLE): sets target_COLUMN in the caller for each
# column of TRIPLE's row (target_cpu, target_package, target_rpm,
# target_format, target_float, ...; a list column as a CMake list), or
# leaves them unset where the table has no such row.
function(now_target_facts triple)
  string(JSON count LENGTH "${now_builds_table}" targets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON row_triple GET "${now_builds_table}" targets ${i} triple)
    if(row_triple STREQUAL triple)
      string(JSON columns LENGTH "${now_builds_table}" targets ${i})
      math(EXPR last_column "${columns} - 1")
      foreach(c RANGE ${last_column})
        string(JSON column MEMBER "${now_builds_table}" targets ${i} ${c})
        string(JSON type TYPE "${now_builds_table}" targets ${i} ${column})
        if(type STREQUAL "ARRAY")
          now_json_list(value targets ${i} ${column})
        else()
          string(JSON value GET "${now_builds_table}" targets ${i} ${column})
        endif()
        set(target_${column} "${value}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
endfunction()

# now_json_list(OUT PATH...): the table's array at PATH, as a CMake list.
function(now_json_list out)
  string(JSON length LENGTH "${now_builds_table}" ${ARGN})
  set(items "")
  if(length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${now_builds_table}" ${ARGN} ${i})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# now_triple(OUT): the triple of the compiler the build uses, in the table's
# spelling, so that a native build and a cross build name a target alike
# whatever the compiler or the kernel calls the CPU: CMake's multiarch name
# for it where it found one (i386-linux-gnu in an i386 chroot on an x86-64
# kernel), else what the compiler says it makes (x86_64-redhat-linux,
# armv7hl-...). The row is the one whose names for its CPU (its triple's,
# cpu, uname, package, rpm) hold the triple's first field, of the same
# system (Linux or Windows), and whose abi is the triple's last field, or else the first such;
# a triple of no row stays as the compiler has it.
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
  now_target_row(${triple} triple)
  set(${out} ${triple} PARENT_SCOPE)
endfunction()

# now_target_row(TRIPLE OUT): the triple of TRIPLE's row, found as
# now_triple() says; TRIPLE itself where no row is.
function(now_target_row triple out)
  string(REGEX MATCH "^[^-]+" cpu "${triple}")
  string(REGEX MATCH "[^-]+$" abi "${triple}")
  if(triple MATCHES "mingw32|windows")
    set(system windows)
  elseif(triple MATCHES "-linux")
    set(system linux)
  else()
    set(system none)
  endif()
  set(found "")
  string(JSON count LENGTH "${now_builds_table}" targets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON row_triple GET "${now_builds_table}" targets ${i} triple)
    if(row_triple MATCHES "mingw32")
      set(row_system windows)
    else()
      set(row_system linux)
    endif()
    if(NOT row_system STREQUAL system)
      continue()
    endif()
    string(REGEX MATCH "^[^-]+" names "${row_triple}")
    foreach(column cpu package rpm)
      string(JSON name GET "${now_builds_table}" targets ${i} ${column})
      list(APPEND names "${name}")
    endforeach()
    now_json_list(uname targets ${i} uname)
    list(APPEND names ${uname})
    if(NOT cpu IN_LIST names)
      continue()
    endif()
    string(JSON row_abi GET "${now_builds_table}" targets ${i} abi)
    if(row_abi STREQUAL abi)
      set(found ${row_triple})
      break()
    elseif(NOT found)
      set(found ${row_triple})
    endif()
  endforeach()
  if(found)
    set(triple ${found})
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
