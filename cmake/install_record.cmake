# Run by cmake --install, first (now_record_step "folders") and last
# ("files"): adds to the build's record, install_record.txt, the install's
# prefix and each folder that the install is about to make (each
# destination that does not exist yet, and its parents that do not), then
# each file that it put in place, with its SHA-256 (a link, as a link), so
# that uninstall.cmake removes what every install from this build put in
# place, whatever the prefix, and nothing else: nothing outside its
# prefix, nor a file that is no longer what was installed. cpack's own installs,
# into its staging folders, are not the user's and are not recorded.
#   now_folders_COMPONENT: each component's destinations, under the prefix
#   now_record_dir: the build folder
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# A relative prefix is the caller's folder's, as cmake --install takes it:
# the record keeps where it is, and the walk up to a folder that exists ends.
cmake_path(ABSOLUTE_PATH root BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
if(root MATCHES "/_CPack_Packages/")
  return()
endif()
# The record is a line a path, read back as a CMake list: a ';' would split
# a path in two, and the removal would take the pieces for paths. Such a
# prefix is refused before anything is put in place.
if(root MATCHES "[;\n]")
  message(FATAL_ERROR "The install record cannot keep a path with ';' or a line break in it, as in '${root}': "
    "install into another prefix")
endif()
set(lines "")
if(now_record_step STREQUAL "folders")
  string(APPEND lines "prefix ${root}\n")
  if(CMAKE_INSTALL_COMPONENT)
    set(components ${CMAKE_INSTALL_COMPONENT})
  else()
    set(components ${now_components})
  endif()
  foreach(component ${components})
    foreach(destination ${now_folders_${component}})
      set(folder "${root}/${destination}")
      cmake_path(NORMAL_PATH folder)
      string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
      while(NOT EXISTS "${folder}")
        string(APPEND lines "folder ${folder}\n")
        cmake_path(GET folder PARENT_PATH folder)
      endwhile()
    endforeach()
  endforeach()
else()
  foreach(file ${CMAKE_INSTALL_MANIFEST_FILES})
    # The manifest names where a file goes, without DESTDIR: the record
    # names where this install put it.
    set(file "$ENV{DESTDIR}${file}")
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
    if(IS_SYMLINK "${file}")
      string(APPEND lines "link ${file}\n")
    else()
      file(SHA256 "${file}" hash)
      string(APPEND lines "file ${hash} ${file}\n")
    endif()
  endforeach()
endif()
file(APPEND "${now_record_dir}/install_record.txt" "${lines}")
