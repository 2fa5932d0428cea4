# Checks the shared library's exports against the Debian symbols file kept in the tree (each
# symbol with the version that first had it), and puts that file where the package takes it.
# A symbol exported but not listed, or listed but no longer exported, fails the build: the
# file is then to be mended by hand, a new symbol with the version that brings it.
# Run as cmake -DLIBRARY=... -DSYMBOLS=... -DOUTPUT=... -P symbols.cmake once the library is built.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]* [A-Za-z] ([^ ]+)$")
    string(REPLACE "@@" "@" symbol "${CMAKE_MATCH_1}")
    list(APPEND exported "${symbol}")
  endif()
endforeach()

file(STRINGS ${SYMBOLS} entries REGEX "^ ")
set(listed "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^ ([^ ]+) [0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "${SYMBOLS}: not a symbol and its first version: '${entry}'")
  endif()
  list(APPEND listed "${CMAKE_MATCH_1}")
endforeach()

set(unlisted ${exported})
list(REMOVE_ITEM unlisted ${listed})
set(gone ${listed})
list(REMOVE_ITEM gone ${exported})
if(unlisted OR gone)
  list(JOIN unlisted "\n  " unlisted)
  list(JOIN gone "\n  " gone)
  message(FATAL_ERROR "${SYMBOLS} does not match ${LIBRARY}\n"
    "exported but not listed (add each with the version that brings it):\n  ${unlisted}\n"
    "listed but not exported (a removed symbol breaks the ABI):\n  ${gone}")
endif()
configure_file(${SYMBOLS} ${OUTPUT} COPYONLY)
