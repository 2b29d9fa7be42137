# An install into a fresh prefix, and its removal as the README says, with
# the tests that install and pack run between: the prefix is then as it
# was, and a folder that was there before keeps what it holds. The records
# of an install of the user's from this build are set aside meanwhile, and
# put back.
#   cmake -DMODE=install|remove -DBUILD_DIR=... -DWORK_DIR=... -DREADME=... -P check_uninstall.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/literal_glob.cmake)
set(prefix "${WORK_DIR}/prefix")
set(saved "${WORK_DIR}/saved")
set(records install_manifest.txt install_folders.txt)

# snapshot(OUT): every entry under the prefix.
function(snapshot out)
  now_literal_glob(glob "${prefix}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${prefix}" "${glob}/*")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  # Unless a run that stopped set the user's records aside already.
  if(NOT EXISTS "${saved}")
    file(MAKE_DIRECTORY "${saved}")
    foreach(record ${records})
      if(EXISTS "${BUILD_DIR}/${record}")
        file(RENAME "${BUILD_DIR}/${record}" "${saved}/${record}")
      endif()
    endforeach()
  endif()
  file(REMOVE_RECURSE "${prefix}")
  file(WRITE "${prefix}/share/man/kept" "")
  snapshot(before)
  file(WRITE "${WORK_DIR}/before.txt" "${before}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

file(READ "${README}" readme)
if(NOT readme MATCHES "cmake -P build/default/uninstall\\.cmake")
  message(FATAL_ERROR "README.md does not say to remove an install with cmake -P build/default/uninstall.cmake")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${BUILD_DIR}/uninstall.cmake" RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
foreach(record ${records})
  if(EXISTS "${saved}/${record}")
    file(RENAME "${saved}/${record}" "${BUILD_DIR}/${record}")
  endif()
endforeach()
file(REMOVE_RECURSE "${saved}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uninstall.cmake failed: ${output}")
endif()
snapshot(after)
file(READ "${WORK_DIR}/before.txt" before)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "After the removal the prefix holds ${after}; before the install it held ${before}\n${output}")
endif()
