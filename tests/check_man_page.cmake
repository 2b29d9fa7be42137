# groff finds nothing to warn about in the man page, as Linux and as Windows
# (-rwindows=1) render it; and the Windows manual, where one is given, holds
# none of the Unix facts: no zone file, no /etc/localtime, no /dev/full.
#   cmake -DGROFF=... -DPAGE=... [-DWINDOWS_MANUAL=now.txt] -P check_man_page.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variant -rwindows=0 -rwindows=1)
  execute_process(COMMAND "${GROFF}" -man -ww -z ${variant} "${PAGE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed OR NOT out STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${variant} ${PAGE}:\n${out}")
  endif()
endforeach()

if(WINDOWS_MANUAL)
  file(READ "${WINDOWS_MANUAL}" text)
  # Words as they stand, wherever groff broke the lines.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  # A zone database name is Area/City, as Europe/Paris.
  foreach(unix "/etc/localtime" "/dev/full" "zone file" "[A-Z][a-z]+/[A-Z][a-z_]+" "\\$ ")
    if(text MATCHES "${unix}")
      message(FATAL_ERROR "${WINDOWS_MANUAL} says what is true on Unix only: '${CMAKE_MATCH_0}'")
    endif()
  endforeach()
  foreach(windows "Windows settings" "C:\\> now" "now: write error:")
    string(FIND "${text}" "${windows}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${WINDOWS_MANUAL} does not say '${windows}'")
    endif()
  endforeach()
endif()
