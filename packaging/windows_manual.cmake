# The man page as a Windows text file: its Windows text (-rwindows=1),
# rendered by groff as plain text (no overstrike for bold or underline, no
# escape sequences), with CR LF line ends.
#   cmake -DGROFF=... -DPAGE=now.1 -DOUTPUT=now.txt -P windows_manual.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${GROFF}" -man -rwindows=1 -Tascii -P-c -P-b -P-u -P-o "${PAGE}"
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
