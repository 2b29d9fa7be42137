# Installs the build into a fresh prefix and packs it, and checks that both
# hold the program, its man page and its licence (in a .deb, Debian's
# copyright file and changelog).
#   cmake -DBUILD_DIR=... -DPROGRAM=now[.exe] -DMAN_PAGE=now.1[.gz] -DWORK_DIR=... -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(f bin/${PROGRAM} share/man/man1/${MAN_PAGE} share/doc/now/LICENSE)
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
  set(expected ./usr/bin/${PROGRAM} ./usr/share/man/man1/${MAN_PAGE} ./usr/share/doc/now/copyright
    ./usr/share/doc/now/changelog.Debian.gz)
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${packages}" OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(top "${packages}" NAME)
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${top}")
  set(expected ${top}/bin/${PROGRAM} ${top}/share/man/man1/${MAN_PAGE} ${top}/share/doc/now/LICENSE)
endif()
foreach(f ${expected})
  string(FIND "${listing}" "${f}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${packages} holds no ${f}:\n${listing}")
  endif()
endforeach()
message(STATUS "${packages} holds ${expected}")
