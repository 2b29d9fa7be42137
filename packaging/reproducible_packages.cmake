# Run by cpack on the packages it made, before it hands them over: rewrites
# what in them depends on the file system they were made on or on the
# local time zone, so that their bytes depend only on what they hold.
# - cpack lists a folder's files in the order that the file system gives,
#   and writes a zip entry's time in local time: archives are packed again,
#   files in name order, times in UTC. They hold no folder entries, so that
#   unpacking one into /usr/local leaves the mode, owner and time of the
#   folders there as they are.
# - a .deb's Installed-Size counts the folders' own sizes, which the file
#   system sets (4 KiB each on ext4, a few bytes on tmpfs): it is counted
#   as dpkg-gencontrol counts it over the package's tree as debhelper lays
#   it out (its top and an empty DEBIAN folder included): each file in KiB
#   rounded up, and 1 KiB for any other entry.
# - unpacking applies the umask of whoever runs cpack: every entry is given
#   the mode that users expect, 0755 for folders and programs, else 0644.

# cmake -E tar gives every time of an entry (a zip's UT field holds three)
# as SOURCE_DATE_EPOCH where the file is newer, and omits gzip's own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_NOW_EPOCH})
endif()
set(ENV{TZ} UTC0)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/literal_glob.cmake)

# now_entries(OUT TREE DIRECTORIES): TREE's entries below it, relative to
# it, in name order; folders too where DIRECTORIES is true.
function(now_entries out tree directories)
  now_literal_glob(pattern "${tree}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES ${directories} RELATIVE "${tree}" "${pattern}/*")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# now_standard_modes(TREE): 0755 for folders and for files that their
# owner may run, 0644 for the rest.
function(now_standard_modes tree)
  set(read_write OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(run OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  now_entries(entries "${tree}" true)
  foreach(entry "" ${entries})
    set(path "${tree}/${entry}")
    if(IS_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS ${read_write} ${run})
    else()
      execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
      if(not_executable)
        file(CHMOD "${path}" PERMISSIONS ${read_write})
      else()
        file(CHMOD "${path}" PERMISSIONS ${read_write} ${run})
      endif()
    endif()
  endforeach()
endfunction()

foreach(package ${CPACK_PACKAGE_FILES})
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  if(package MATCHES "\\.(tar\\.gz|zip)$")
    if(package MATCHES "\\.zip$")
      set(flags cf)
      set(format zip)
    else()
      set(flags czf)
      set(format gnutar)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${tree}
      COMMAND_ERROR_IS_FATAL ANY)
    now_standard_modes("${tree}")
    now_entries(files "${tree}" false)
    if(NOT files)
      message(FATAL_ERROR "cpack packed nothing into ${package}: it cannot pack in a folder whose path holds "
        "[, ], * or ?: give cpack -B a folder without them")
    endif()
    file(REMOVE ${package})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${flags} ${package} --format=${format} -- ${files}
      WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.deb$" AND CPACK_NOW_DPKG_DEB)
    execute_process(COMMAND ${CPACK_NOW_DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    now_standard_modes("${tree}")
    now_entries(entries "${tree}" true)
    list(FILTER entries EXCLUDE REGEX "^DEBIAN/")
    # The tree's top and DEBIAN count as one each, as above.
    set(kib 1)
    foreach(entry ${entries})
      if(IS_DIRECTORY "${tree}/${entry}" OR IS_SYMLINK "${tree}/${entry}")
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE "${tree}/${entry}" bytes)
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
    file(REMOVE ${package})
    execute_process(COMMAND ${CPACK_NOW_DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${package}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
