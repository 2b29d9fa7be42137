# groff finds nothing to warn about in the man page, as Linux and as Windows
# (-rwindows=1) render it; and the Windows manual, where one is given, holds
# none of the Unix facts: no zone file, no /etc/localtime, no /dev/full.
# Both list every diagnostic that the program's source can print, and show
# the line's format as one piece at any width.
#   cmake -DGROFF=... -DPAGE=... -DSOURCE=now.cpp [-DWINDOWS_MANUAL=now.txt] -P check_man_page.cmake
cmake_minimum_required(VERSION 3.25)

# Each diagnostic's words up to its first argument, as fail("...") gives them.
file(STRINGS "${SOURCE}" calls REGEX "fail\\(\"")
set(diagnostics "")
foreach(call ${calls})
  string(REGEX MATCH "fail\\(\"([^\"%]*)" found "${call}")
  string(STRIP "${CMAKE_MATCH_1}" words)
  list(APPEND diagnostics "now: ${words}")
endforeach()
if(NOT diagnostics)
  message(FATAL_ERROR "found no diagnostic in ${SOURCE}")
endif()
foreach(variant -rwindows=0 -rwindows=1)
  execute_process(COMMAND "${GROFF}" -man -rHY=0 -Tascii -P-c -P-b -P-u -P-o -rLL=1000n ${variant} "${PAGE}"
    OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "[ \t\n]+" " " rendered "${rendered}")
  foreach(diagnostic ${diagnostics})
    string(FIND "${rendered}" "${diagnostic}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${PAGE} (${variant}) does not list the diagnostic '${diagnostic}'")
    endif()
  endforeach()
endforeach()
# The format as one piece, with single blanks, at any width: never
# stretched to fill a line, nor broken across two.
set(format "%a %b %d %H:%M:%S %Z %Y")
foreach(variant -rwindows=0 -rwindows=1)
  foreach(width 60 79)
    execute_process(COMMAND "${GROFF}" -man -rHY=0 -Tascii -P-c -P-b -P-u -P-o -rLL=${width}n ${variant} "${PAGE}"
      OUTPUT_VARIABLE rendered COMMAND_ERROR_IS_FATAL ANY)
    string(FIND "${rendered}" "${format}" at)
    if(at EQUAL -1)
      string(REGEX MATCH "[^\n]*%a[^\n]*\n[^\n]*" shown "${rendered}")
      message(FATAL_ERROR "${PAGE} (${variant}) at ${width} columns does not show '${format}' as one piece: ${shown}")
    endif()
  endforeach()
endforeach()
foreach(variant -rwindows=0 -rwindows=1)
  execute_process(COMMAND "${GROFF}" -man -ww -z ${variant} "${PAGE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed OR NOT out STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${variant} ${PAGE}:\n${out}")
  endif()
endforeach()

if(WINDOWS_MANUAL)
  file(READ "${WINDOWS_MANUAL}" text)
  string(FIND "${text}" "${format}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${WINDOWS_MANUAL} does not show '${format}' as one piece")
  endif()
  # Words as they stand, wherever groff broke the lines.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  # A zone database name is Area/City, as Europe/Paris.
  # Nor a man page's words: sections, strftime(3), the C locale.
  foreach(unix "/etc/localtime" "/dev/full" "zone file" "[A-Z][a-z]+/[A-Z][a-z_]+" "\\$ " "strftime\\(3\\)"
      "User Commands" "NOW\\(1\\)" "C locale")
    if(text MATCHES "${unix}")
      message(FATAL_ERROR "${WINDOWS_MANUAL} says what is true on Unix only: '${CMAKE_MATCH_0}'")
    endif()
  endforeach()
  foreach(windows "Windows settings" "C:\\> now" "now: write error:" "now: cannot convert the line for the console:")
    string(FIND "${text}" "${windows}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${WINDOWS_MANUAL} does not say '${windows}'")
    endif()
  endforeach()
endif()
