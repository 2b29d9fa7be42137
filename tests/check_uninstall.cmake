# Installs into two prefixes, one with globbing characters and a blank in
# its path, the other given relative to the caller's folder, and removes
# them as the README says, with the tests that install and pack run
# between: each prefix is then as it was (the second, new, is gone), and
# what the user put into the folders that the install made is kept, with
# those folders; an install into a prefix with ';' in it, which the record
# could not keep, is refused. The record of an install of the user's from
# this build is set aside meanwhile, and put back.
#   cmake -DMODE=install|remove -DBUILD_DIR=... -DWORK_DIR=... -DREADME=... "-DUSER_FILES=bin/my-script;..."
#     -P check_uninstall.cmake
# USER_FILES: the user's own files, put beside what the install put in place.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/literal_glob.cmake)
set(prefix "${WORK_DIR}/prefix [x]*?")
set(second "${WORK_DIR}/second prefix")
set(saved "${WORK_DIR}/saved")
set(record install_record.txt)

# snapshot(OUT): every entry under the prefix.
function(snapshot out)
  now_literal_glob(glob "${prefix}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${prefix}" "${glob}/*")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  # Unless a run that stopped set the user's record aside already.
  if(NOT EXISTS "${saved}")
    file(MAKE_DIRECTORY "${saved}")
    if(EXISTS "${BUILD_DIR}/${record}")
      file(RENAME "${BUILD_DIR}/${record}" "${saved}/${record}")
    endif()
  endif()
  file(REMOVE_RECURSE "${prefix}" "${second}")
  file(WRITE "${prefix}/share/man/kept" "")
  snapshot(before)
  # The user's files stay, and so do the folders that hold them.
  foreach(file ${USER_FILES})
    list(APPEND before ${file})
    get_filename_component(folder "${file}" DIRECTORY)
    while(folder)
      list(APPEND before "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES before)
  list(SORT before)
  file(WRITE "${WORK_DIR}/before.txt" "${before}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  # The second as a relative prefix, which is the caller's folder's.
  cmake_path(GET second FILENAME relative)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${relative}" OUTPUT_QUIET
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 60 COMMAND_ERROR_IS_FATAL ANY)
  # A prefix that the record could not keep whole, which a ';' would
  # split, is refused before anything is put in place.
  set(split "${WORK_DIR}/notes;x")
  file(REMOVE_RECURSE "${split}")
  file(WRITE "${WORK_DIR}/notes" "the user's\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${split}" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0 OR NOT errors MATCHES "cannot keep a path with ';'" OR EXISTS "${split}")
    message(FATAL_ERROR "An install into '${split}' was not refused before it began: ${errors}")
  endif()
  foreach(file ${USER_FILES})
    get_filename_component(folder "${prefix}/${file}" DIRECTORY)
    if(NOT IS_DIRECTORY "${folder}")
      message(FATAL_ERROR "The install made no folder for ${file}")
    endif()
    file(WRITE "${prefix}/${file}" "the user's\n")
  endforeach()
  return()
endif()

file(READ "${README}" readme)
if(NOT readme MATCHES "cmake -P build/default/uninstall\\.cmake")
  message(FATAL_ERROR "README.md does not say to remove an install with cmake -P build/default/uninstall.cmake")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${BUILD_DIR}/uninstall.cmake" RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE "${BUILD_DIR}/${record}")
if(EXISTS "${saved}/${record}")
  file(RENAME "${saved}/${record}" "${BUILD_DIR}/${record}")
endif()
file(REMOVE_RECURSE "${saved}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uninstall.cmake failed: ${output}")
endif()
snapshot(after)
file(READ "${WORK_DIR}/before.txt" before)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "After the removal the prefix holds ${after}; it should hold ${before}\n${output}")
endif()
if(EXISTS "${second}")
  message(FATAL_ERROR "After the removal the second prefix is still there\n${output}")
endif()
