# Writes the Debian copyright file (machine-readable format 1.0) from LICENSE: its
# holder line, and the licence's text from "Permission" on.
# cmake -DLICENSE=path/LICENSE -DOUT=path/copyright -P Copyright.cmake
file(READ ${LICENSE} text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${text}")
set(holder "${CMAKE_MATCH_1}")
file(STRINGS ${LICENSE} lines)
set(body "")
set(started FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Permission")
    set(started TRUE)
  endif()
  if(NOT started)
    continue()
  elseif(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
file(WRITE ${OUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kerblam

Files: *
Copyright: ${holder}
License: Expat
${body}")
