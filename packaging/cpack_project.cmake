# Settings that depend on the package being made; cpack reads this file for
# each generator, after the build.

# What each package holds: the program and its man page, with the licence
# as LICENSE in an archive, as Debian's copyright file and changelog in a
# .deb, or under /usr/share/licenses in an RPM.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(components program debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(components program rpm)
  # Installed where distributions put programs, not anywhere else.
  set(CPACK_PACKAGE_RELOCATABLE OFF)
else()
  set(components program license)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component ${components})
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${build_dir}" now ${component} /)
endforeach()

# A dynamic program depends on a libc6 that has every symbol version it
# asks for. (dpkg-shlibdeps finds no libc6 of another architecture on the
# build machine, so a cross build could not ask it.)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_NOW_STATIC)
  execute_process(COMMAND "${CPACK_NOW_OBJDUMP}" -T "${CPACK_NOW_PROGRAM}"
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
  set(newest 0)
  foreach(version ${versions})
    string(REPLACE "GLIBC_" "" version "${version}")
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
