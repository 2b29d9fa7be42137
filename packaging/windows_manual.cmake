# The man page as a Windows text file: its Windows text (-rwindows=1),
# rendered by groff as plain text (no overstrike for bold or underline, no
# escape sequences, no hyphenation, no header or footer), with CR LF line
# ends.
#   cmake -DGROFF=... -DPAGE=now.1 -DOUTPUT=now.txt -P windows_manual.cmake
cmake_minimum_required(VERSION 3.25)
# Without hyphenation: words as Windows users read them.
execute_process(COMMAND "${GROFF}" -man -rwindows=1 -rHY=0 -Tascii -P-c -P-b -P-u -P-o "${PAGE}"
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
# Without a man page's header and footer (NOW(1), User Commands): nothing
# on Windows has manual sections.
string(REGEX REPLACE "^NOW\\(1\\)[^\n]*\n\n*" "" text "${text}")
string(REGEX REPLACE "\n*[^\n]*NOW\\(1\\)\n*$" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
