# Installs into two prefixes, one with globbing characters and a blank in
# its path, the other given relative to the caller's folder, and removes
# them as the README says, with the tests that install and pack run
# between: each prefix is then as it was (the second, new, is gone but
# for what is kept, as below), and
# what the user put into the folders that the install made is kept, with
# those folders; an install into a prefix with ';' in it, which the record
# could not keep, is refused. The record of an install of the user's from
# this build is set aside meanwhile, and put back.
# A staged install (DESTDIR) is removed from the stage, and what lies
# where its files would go is kept.
# What the record names that no install put there is kept and named, and
# the removal fails, having removed the rest: lines added to the record
# that name a file and an empty folder outside the prefixes (one as the
# record was written before it kept hashes), and a file beneath a link in
# the second prefix; and of the second prefix's files, one changed and one
# made a link, which stay there alone.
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
  # A staged install (DESTDIR), and at the path where its files would go,
  # the same files, another's: only the staged ones are the install's.
  set(staged "${WORK_DIR}/staged")
  file(REMOVE_RECURSE "${WORK_DIR}/stage" "${staged}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${WORK_DIR}/stage" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
    --prefix "${staged}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(COPY "${WORK_DIR}/stage${staged}/" DESTINATION "${staged}")
  file(GLOB_RECURSE others LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
  list(SORT others)
  file(WRITE "${WORK_DIR}/staged.txt" "${others}")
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
  # What an attacker who can write the record adds, and what changed
  # since the install.
  file(REMOVE_RECURSE "${WORK_DIR}/victim" "${WORK_DIR}/victim-folder")
  file(WRITE "${WORK_DIR}/victim" "not the install's\n")
  file(MAKE_DIRECTORY "${WORK_DIR}/victim-folder")
  file(SHA256 "${WORK_DIR}/victim" hash)
  file(CREATE_LINK "${WORK_DIR}" "${second}/through" SYMBOLIC)
  file(APPEND "${BUILD_DIR}/${record}" "file ${WORK_DIR}/victim\n" "file ${hash} ${WORK_DIR}/victim\n"
    "folder ${WORK_DIR}/victim-folder\n" "file ${hash} ${second}/through/victim\n")
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${second}" "${second}/*")
  list(SORT installed)
  list(GET installed 0 changed)
  list(GET installed 1 linked)
  file(APPEND "${second}/${changed}" "changed\n")
  file(REMOVE "${second}/${linked}")
  file(CREATE_LINK "${WORK_DIR}/victim" "${second}/${linked}" SYMBOLIC)
  # What the second prefix then holds: those two, their folders and the link.
  set(stays through)
  foreach(file ${changed} ${linked})
    while(file)
      list(APPEND stays "${file}")
      get_filename_component(file "${file}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES stays)
  list(SORT stays)
  file(WRITE "${WORK_DIR}/second-stays.txt" "${stays}")
  file(WRITE "${WORK_DIR}/kept.txt" "${WORK_DIR}/victim;${WORK_DIR}/victim-folder;${second}/through/victim;${second}/${changed};${second}/${linked}")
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
if(status EQUAL 0)
  message(FATAL_ERROR "uninstall.cmake removed what the record names that no install put there, and said it succeeded: ${output}")
endif()
file(READ "${WORK_DIR}/kept.txt" kept)
foreach(path IN LISTS kept)
  string(FIND "${output}" " ${path} (" at)
  if(at LESS 0 OR NOT EXISTS "${path}")
    message(FATAL_ERROR "uninstall.cmake removed ${path}, or did not name it as kept: ${output}")
  endif()
endforeach()
file(READ "${WORK_DIR}/victim" victim)
if(NOT victim STREQUAL "not the install's\n")
  message(FATAL_ERROR "uninstall.cmake changed a file outside the prefix: ${output}")
endif()
snapshot(after)
file(READ "${WORK_DIR}/before.txt" before)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "After the removal the prefix holds ${after}; it should hold ${before}\n${output}")
endif()
now_literal_glob(glob "${second}")
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${second}" "${glob}/*")
list(SORT left)
file(READ "${WORK_DIR}/second-stays.txt" stays)
if(NOT left STREQUAL stays)
  message(FATAL_ERROR "After the removal the second prefix holds ${left}; it should hold what was kept alone, ${stays}\n${output}")
endif()
set(staged "${WORK_DIR}/staged")
file(GLOB_RECURSE others LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
list(SORT others)
file(READ "${WORK_DIR}/staged.txt" staged_before)
if(EXISTS "${WORK_DIR}/stage" OR NOT others STREQUAL staged_before)
  message(FATAL_ERROR "The removal of a staged install (DESTDIR) left the stage, or removed what lies where its files would go: "
    "${staged} holds ${others}; it should hold ${staged_before}\n${output}")
endif()
file(REMOVE_RECURSE "${second}" "${staged}" "${WORK_DIR}/victim" "${WORK_DIR}/victim-folder")
