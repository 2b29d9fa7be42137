# The program is a file for the target's machine, as objdump names its file
# format (which says the word size, the byte order and the CPU) and, on ARM,
# readelf its float ABI; it needs no shared library beyond those allowed:
# none for a static build (nor a dynamic loader), on Windows the system's
# own DLLs (ALLOWED's names, where * stands for any text); and it is a
# console program with Windows' hardening (ASLR, DEP). A static PIE
# (STATIC_PIE, where the toolchain makes one) has the dynamic build's
# hardening: it loads at a random address, relocating itself, and asks for
# its relocated data to be made read-only at its start. A target the table
# of targets does not know has no format to check.
#   cmake -DOBJDUMP=... -DREADELF=... -DPROGRAM=... "-DALLOWED=a;b*" [-DFORMAT=elf32-littlearm]
#     [-DFLOAT=hard] -DSTATIC=ON|OFF [-DSTATIC_PIE=ON] -P check_linkage.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -f -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "file format ([^ \t\n]+)" found "${headers}")
set(found "${CMAKE_MATCH_1}")
if(FORMAT AND NOT found STREQUAL FORMAT)
  message(FATAL_ERROR "${PROGRAM} is ${found}; expected ${FORMAT}")
endif()
if(FLOAT)
  execute_process(COMMAND "${READELF}" -h "${PROGRAM}" OUTPUT_VARIABLE elf COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "(soft|hard)-float ABI" abi "${elf}")
  if(NOT abi STREQUAL "${FLOAT}-float ABI")
    message(FATAL_ERROR "${PROGRAM} is for the '${abi}'; expected the ${FLOAT}-float ABI")
  endif()
  string(APPEND found ", ${abi}")
endif()

string(REGEX MATCHALL "(NEEDED|DLL Name:)[ \t]+[^\n]+" needed "${headers}")
foreach(entry ${needed})
  string(REGEX REPLACE "^(NEEDED|DLL Name:)[ \t]+" "" library "${entry}")
  set(allowed OFF)
  foreach(pattern ${ALLOWED})
    string(REPLACE "." "\\." pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    if(library MATCHES "^${pattern}$")
      set(allowed ON)
    endif()
  endforeach()
  if(NOT allowed)
    message(FATAL_ERROR "${PROGRAM} needs ${library}; allowed: ${ALLOWED}")
  endif()
endforeach()
if(STATIC AND headers MATCHES "INTERP")
  message(FATAL_ERROR "${PROGRAM} asks for a dynamic loader, but should be static")
endif()
if(STATIC_PIE)
  execute_process(COMMAND "${READELF}" -h -l -d -W "${PROGRAM}" OUTPUT_VARIABLE elf COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Type:[ \t]+[A-Z]+" type "${elf}")
  foreach(mark "Type:[ \t]+DYN" "\n[ \t]*DYNAMIC[ \t]" "\n[ \t]*GNU_RELRO[ \t]" "\\(FLAGS\\)[^\n]*BIND_NOW"
      "\\(FLAGS_1\\)[^\n]*PIE")
    if(NOT elf MATCHES "${mark}")
      message(FATAL_ERROR "${PROGRAM} is not a static PIE with RELRO and BIND_NOW (${type}): "
        "readelf shows nothing that matches ${mark}")
    endif()
  endforeach()
  string(APPEND found ", static PIE")
endif()
if(headers MATCHES "Subsystem" AND NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "${PROGRAM} is not a console program")
endif()
# Windows' hardening: loaded at a random address, its data not executable,
# and on x64 anywhere in the address space.
if(headers MATCHES "DllCharacteristics")
  set(hardening DYNAMIC_BASE NX_COMPAT)
  if(found STREQUAL "pei-x86-64")
    list(APPEND hardening HIGH_ENTROPY_VA)
  endif()
  foreach(flag ${hardening})
    if(NOT headers MATCHES "[ \t\n]${flag}[ \t\n]")
      message(FATAL_ERROR "${PROGRAM} lacks ${flag} among its DllCharacteristics")
    endif()
  endforeach()
  string(APPEND found ", ${hardening}")
endif()
message(STATUS "${PROGRAM}: ${found}; needs: ${needed}")
