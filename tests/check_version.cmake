# The version is spelled in project() alone (and in the READMEs' examples):
# everything else that names it takes it from there.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=1.2.3 -P check_version.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
string(REPLACE "." "\\." spelled "${VERSION}")
set(spelled "(^|[^0-9.])${spelled}([^0-9]|$)")
foreach(file ${files})
  if(file MATCHES "^(\\.git|build[^/]*)/|(^|/)README\\.md$" OR "${SOURCE_DIR}/${file}" MATCHES "^${BINARY_DIR}/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${spelled}")
  foreach(line ${lines})
    if(NOT (file STREQUAL "CMakeLists.txt" AND line MATCHES "^project\\(now VERSION "))
      message(SEND_ERROR "${file} spells the version: ${line}")
    endif()
  endforeach()
endforeach()
