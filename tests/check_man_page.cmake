# groff finds nothing to warn about in the man page.
#   cmake -DGROFF=... -DPAGE=... -P check_man_page.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${GROFF}" -man -ww -z "${PAGE}"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE}:\n${out}")
endif()
