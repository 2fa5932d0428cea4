# What a Windows release holds beside the programs and libraries: a version resource in the
# command and the DLL, an import library and a .def of the C API for Visual C++, the manual as
# text, and the texts with CR LF line ends, as Windows' own tools show them.
enable_language(RC)
find_program(LZW12_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
find_program(LZW12_GROFF groff REQUIRED)
set(lzw12_def ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/lzw12.def)
set(lzw12_crlf ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/crlf.cmake)

add_custom_command(OUTPUT lzw12.lib
  COMMAND ${LZW12_DLLTOOL} -d ${lzw12_def} -D liblzw12.dll -l lzw12.lib
  DEPENDS ${lzw12_def}
  COMMENT "Making the Visual C++ import library")

foreach(program lzw12 lzw12z)
  configure_file(man/${program}.1.in ${program}.1 @ONLY)
  add_custom_command(OUTPUT ${program}.txt
    COMMAND ${LZW12_GROFF} -man -Tascii -P-cbou ${CMAKE_CURRENT_BINARY_DIR}/${program}.1
            > ${program}.man.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${program}.man.txt -DOUT=${program}.txt -P ${lzw12_crlf}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${program}.1 ${lzw12_crlf}
    COMMENT "Writing ${program}'s manual as text")
endforeach()

configure_file(packaging/windows/README-Windows.txt.in README-Windows.lf.txt @ONLY)
add_custom_command(OUTPUT README-Windows.txt LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DIN=README-Windows.lf.txt -DOUT=README-Windows.txt -P ${lzw12_crlf}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE -DOUT=LICENSE.txt
          -P ${lzw12_crlf}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.lf.txt ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          ${lzw12_crlf}
  COMMENT "Giving the texts CR LF line ends")
add_custom_target(lzw12_windows_texts ALL DEPENDS lzw12.lib lzw12.txt lzw12z.txt README-Windows.txt
                                                  LICENSE.txt)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lzw12.lib ${lzw12_def}
  DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lzw12.txt ${CMAKE_CURRENT_BINARY_DIR}/lzw12z.txt
  ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt DESTINATION . COMPONENT command)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION . RENAME LICENSE COMPONENT command)
install(FILES README.md DESTINATION . RENAME README.txt COMPONENT command)
# unlzw12 and lzw12cat: lzw12z under other names, which it reads; copies, as a zip keeps no link.
foreach(name unlzw12 lzw12cat)
  install(PROGRAMS $<TARGET_FILE:lzw12z> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name}.exe
    COMPONENT command)
endforeach()

# The version resource of the command and of the DLL.
foreach(target IN ITEMS lzw12 lzw12_shared)
  if(target STREQUAL lzw12)
    set(lzw12_file_name lzw12.exe)
    set(lzw12_file_type VFT_APP)
    set(lzw12_file_description "lzw12: 12-bit LZW compression of one file")
  else()
    set(lzw12_file_name liblzw12.dll)
    set(lzw12_file_type VFT_DLL)
    set(lzw12_file_description "liblzw12: 12-bit LZW compression in memory")
  endif()
  configure_file(packaging/windows/version.rc.in ${lzw12_file_name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${lzw12_file_name}.rc)
endforeach()
