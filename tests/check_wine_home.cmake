# now.exe run under Wine as the README says, in a new prefix, from a session
# without a runtime folder (a shell from su or runuser): the date line on
# standard output, nothing on standard error, and nothing written into the
# user's home.
#   cmake "-DEMULATOR=wine-start;PREFIX;WINE" -DPROGRAM=now.exe -DWORK_DIR=... -P check_wine_home.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")
list(GET EMULATOR 0 wine_start)
list(GET EMULATOR 2 wine)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_RUNTIME_DIR --unset=XDG_CACHE_HOME
    --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME --unset=WINEDEBUG "HOME=${WORK_DIR}/home"
    "${wine_start}" "${WORK_DIR}/wine" "${wine}" "${PROGRAM}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
# The new prefix goes once its server has ended: a build keeps one, its own.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${WORK_DIR}/wine" wineserver --wait)
file(REMOVE_RECURSE "${WORK_DIR}/wine")
if(NOT status EQUAL 0 OR NOT output MATCHES "^[A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] .* [0-9][0-9][0-9][0-9]\r?\n$")
  message(FATAL_ERROR "now.exe under Wine exited ${status} and printed '${output}'")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "now.exe under Wine wrote to standard error: ${errors}")
endif()
file(GLOB_RECURSE written LIST_DIRECTORIES true "${WORK_DIR}/home/*" "${WORK_DIR}/home/.*")
if(written)
  message(FATAL_ERROR "Wine wrote into the user's home: ${written}")
endif()
