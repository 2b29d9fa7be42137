# Two clean builds of the same sources, in different folders, must give the
# same program byte for byte.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPROGRAM=now[.exe] -DCONFIGURE_ARGS=... -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(tree first second-with-a-longer-name)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/${tree}"
      -DBUILD_TESTING=OFF ${CONFIGURE_ARGS}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/${tree}" --target now
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
    "${WORK_DIR}/first/${PROGRAM}" "${WORK_DIR}/second-with-a-longer-name/${PROGRAM}"
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "two builds of the same sources differ: ${WORK_DIR}/*/${PROGRAM}")
endif()
