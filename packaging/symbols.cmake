# Writes the Debian symbols file of the shared library: every symbol it exports, with the
# version that first had it. Run as cmake -DLIBRARY=... -DSONAME=... -DPACKAGE=...
# -DDEVELOPMENT=... -DVERSION=... -DOUTPUT=... -P symbols.cmake once the library is built.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(symbols "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]* [A-Za-z] ([^ ]+)$")
    string(REPLACE "@@" "@" symbol "${CMAKE_MATCH_1}")
    list(APPEND symbols " ${symbol} ${VERSION}")
  endif()
endforeach()
list(SORT symbols)
list(JOIN symbols "\n" body)
file(WRITE ${OUTPUT} "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEVELOPMENT}\n${body}\n")
