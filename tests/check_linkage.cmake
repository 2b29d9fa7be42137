# The program needs no shared library beyond those allowed: none for a static
# build; on Windows, the system's own DLLs. It is a console program.
#   cmake -DOBJDUMP=... -DPROGRAM=... "-DALLOWED=a;b" -P check_linkage.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(NEEDED|DLL Name:)[ \t]+[^\n]+" needed "${headers}")
foreach(entry ${needed})
  string(REGEX REPLACE "^(NEEDED|DLL Name:)[ \t]+" "" library "${entry}")
  if(NOT library IN_LIST ALLOWED)
    message(FATAL_ERROR "${PROGRAM} needs ${library}; allowed: ${ALLOWED}")
  endif()
endforeach()
if(headers MATCHES "Subsystem" AND NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "${PROGRAM} is not a console program")
endif()
message(STATUS "${PROGRAM} needs: ${needed}")
