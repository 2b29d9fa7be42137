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
#   as dpkg-gencontrol counts it, each file in KiB rounded up and 1 KiB for
#   any other entry.

# cmake -E tar gives every time of an entry (a zip's UT field holds three)
# as SOURCE_DATE_EPOCH where the file is newer, and omits gzip's own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_NOW_EPOCH})
endif()
set(ENV{TZ} UTC0)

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
    # GLOB_RECURSE lists in name order.
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    file(REMOVE ${package})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${flags} ${package} --format=${format} -- ${files}
      WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.deb$" AND CPACK_NOW_DPKG_DEB)
    execute_process(COMMAND ${CPACK_NOW_DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true ${tree}/*)
    list(FILTER entries EXCLUDE REGEX "^${tree}/DEBIAN(/|$)")
    set(kib 0)
    foreach(entry ${entries})
      if(IS_DIRECTORY ${entry})
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE ${entry} bytes)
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
