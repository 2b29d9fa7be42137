# Installs the build into a fresh prefix and packs it, and checks that both
# hold what users get: the program, its manual and its licence (in a .deb,
# Debian's copyright file and changelog in the licence's place).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... "-DFILES=bin/now;..." "-DDEB_FILES=./usr/bin/now;..."
#     -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(f ${FILES})
  if(NOT EXISTS "${WORK_DIR}/prefix/${f}")
    message(FATAL_ERROR "cmake --install put no ${f}")
  endif()
endforeach()

execute_process(COMMAND cpack -B "${WORK_DIR}/package" WORKING_DIRECTORY "${BUILD_DIR}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB packages "${WORK_DIR}/package/*.deb" "${WORK_DIR}/package/*.tar.gz" "${WORK_DIR}/package/*.zip")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()
if(packages MATCHES "\\.deb$")
  execute_process(COMMAND dpkg-deb --contents "${packages}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  set(expected ${DEB_FILES})
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${packages}" OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
  # An archive holds the install under one folder named for the package.
  get_filename_component(top "${packages}" NAME)
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${top}")
  list(TRANSFORM FILES PREPEND "${top}/" OUTPUT_VARIABLE expected)
endif()
foreach(f ${expected})
  string(FIND "${listing}" "${f}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${packages} holds no ${f}:\n${listing}")
  endif()
endforeach()
message(STATUS "${packages} holds ${expected}")
