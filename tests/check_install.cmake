# Installs the build into a fresh prefix and packs it, and checks that both
# hold what users get: the program, its manual and its licence (in a .deb,
# Debian's copyright file and changelog in the licence's place; in an RPM,
# the licence under /usr/share/licenses). cpack makes one package for each
# generator that the build names.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... "-DFILES=bin/now;..." "-DDEB_FILES=./usr/bin/now;..."
#     "-DRPM_FILES=/usr/bin/now;..." -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/literal_glob.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

# Component by component, as cpack installs: a whole install would write
# the build's install_manifest.txt, which a user's install of the build
# left there to be removed with.
foreach(component program license)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
    --component ${component} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(f ${FILES})
  if(NOT EXISTS "${WORK_DIR}/prefix/${f}")
    message(FATAL_ERROR "cmake --install put no ${f}")
  endif()
endforeach()

# cpack packs nothing in a folder whose path holds a globbing character, and
# rpmbuild takes no path with a blank: the packages are made elsewhere then.
set(package_dir "${WORK_DIR}/package")
if(package_dir MATCHES "[][*? ]")
  string(RANDOM LENGTH 12 suffix)
  set(package_dir "/tmp/now-check-install-${suffix}")
endif()
execute_process(COMMAND cpack -B "${package_dir}" WORKING_DIRECTORY "${BUILD_DIR}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
if(NOT package_dir STREQUAL "${WORK_DIR}/package")
  file(COPY "${package_dir}/" DESTINATION "${WORK_DIR}/package" PATTERN _CPack_Packages EXCLUDE)
  file(REMOVE_RECURSE "${package_dir}")
endif()
include("${BUILD_DIR}/CPackConfig.cmake")
set(extension_of_DEB deb)
set(extension_of_RPM rpm)
set(extension_of_TGZ tar.gz)
set(extension_of_ZIP zip)
now_literal_glob(packages "${WORK_DIR}/package")
foreach(generator ${CPACK_GENERATOR})
  file(GLOB package "${packages}/*.${extension_of_${generator}}")
  list(LENGTH package count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} ${generator} packages: ${package}")
  endif()
  if(generator STREQUAL "DEB")
    execute_process(COMMAND dpkg-deb --contents "${package}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    set(expected ${DEB_FILES})
  elseif(generator STREQUAL "RPM")
    execute_process(COMMAND rpm -qlp "${package}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    set(expected ${RPM_FILES})
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${package}" OUTPUT_VARIABLE listing
      COMMAND_ERROR_IS_FATAL ANY)
    # An archive holds the install under one folder named for the package.
    get_filename_component(top "${package}" NAME)
    string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${top}")
    list(TRANSFORM FILES PREPEND "${top}/" OUTPUT_VARIABLE expected)
  endif()
  foreach(f ${expected})
    string(FIND "${listing}" "${f}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${package} holds no ${f}:\n${listing}")
    endif()
  endforeach()
  message(STATUS "${package} holds ${expected}")
endforeach()
