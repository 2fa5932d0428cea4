# Install rules, and the packages: on Windows one zip, laid out as Windows users expect;
# elsewhere Debian packages, split as Debian splits a library:
#   lzw12          the command, its man page (gzipped)
#   liblzw12-1     the shared library, under its SONAME
#   liblzw12-dev   headers, the static library, the unversioned link, CMake and pkg-config files
#   python3-lzw12  the Python module and its type stubs, when LZW12_PYTHON is on
include(CMakePackageConfigHelpers)

set(lzw12_runtime_package liblzw12-${PROJECT_VERSION_MAJOR})
set(lzw12_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lzw12)

install(TARGETS lzw12 lzw12z RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
# A DLL goes beside the program, its import library with the static one.
install(TARGETS lzw12_shared EXPORT lzw12_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS lzw12_static EXPORT lzw12_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY include/lzw12 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT lzw12_targets NAMESPACE lzw12:: FILE lzw12Targets.cmake
  DESTINATION ${lzw12_cmake_dir} COMPONENT development)
configure_package_config_file(packaging/lzw12Config.cmake.in lzw12Config.cmake
  INSTALL_DESTINATION ${lzw12_cmake_dir})
write_basic_package_version_file(lzw12ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lzw12Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/lzw12ConfigVersion.cmake
  DESTINATION ${lzw12_cmake_dir} COMPONENT development)
file(RELATIVE_PATH lzw12_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
# `pkg-config --static`: on Windows the headers then declare the API as the program's own
# rather than imported from the DLL.
set(lzw12_pc_static_cflags "")
if(WIN32)
  set(lzw12_pc_static_cflags -DLZW12_STATIC)
endif()
configure_file(packaging/lzw12.pc.in lzw12.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lzw12.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

set(CPACK_PACKAGE_NAME lzw12)
set(CPACK_PACKAGE_VENDOR "lzw12 developers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(WIN32)
  include(packaging/windows/release.cmake)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lzw12-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# The man page takes its version from the project's, which the C header sets.
configure_file(man/lzw12.1.in lzw12.1 @ONLY)
add_custom_command(OUTPUT lzw12.1.gz
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/lzw12.1 > lzw12.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lzw12.1
  COMMENT "Compressing the man page")
configure_file(man/lzw12z.1.in lzw12z.1 @ONLY)
add_custom_command(OUTPUT lzw12z.1.gz
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/lzw12z.1 > lzw12z.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lzw12z.1
  COMMENT "Compressing lzw12z's man page")
add_custom_target(lzw12_man_page ALL DEPENDS lzw12.1.gz lzw12z.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lzw12.1.gz ${CMAKE_CURRENT_BINARY_DIR}/lzw12z.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
# unlzw12 and lzw12cat: links to lzw12z, which reads its own name, with its man page.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/links)
foreach(link unlzw12 lzw12cat)
  file(CREATE_LINK lzw12z ${CMAKE_CURRENT_BINARY_DIR}/links/${link} SYMBOLIC)
  file(CREATE_LINK lzw12z.1.gz ${CMAKE_CURRENT_BINARY_DIR}/links/${link}.1.gz SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/links/${link} DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT command)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/links/${link}.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
endforeach()

# Debian policy: each package carries the copyright file and the changelog in its own
# documentation folder.
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(lzw12_changelog ALL DEPENDS changelog.gz)
set(lzw12_component_packages command:lzw12 runtime:${lzw12_runtime_package}
                             development:liblzw12-dev)
if(LZW12_PYTHON)
  list(APPEND lzw12_component_packages python:python3-lzw12)
endif()
foreach(component_package IN LISTS lzw12_component_packages)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# The runtime package's control files: shlibs and symbols for the packages that link it, and
# a trigger that runs ldconfig once per dpkg run (no maintainer scripts). The symbols file
# names the C++ symbols as an optimised build for a 64-bit processor exports them (size_t as
# unsigned long; an unoptimised one exports standard-library helpers too), so the package
# build checks the library against it.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs
  "liblzw12 ${PROJECT_VERSION_MAJOR} ${lzw12_runtime_package} (>= ${PROJECT_VERSION})\n")
configure_file(packaging/liblzw12.triggers debian/triggers COPYONLY)
set(lzw12_control_files ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs
  ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers)
option(LZW12_DEBIAN_SYMBOLS "Check the exports against the Debian symbols file, and ship it" OFF)
if(LZW12_DEBIAN_SYMBOLS)
  add_custom_command(TARGET lzw12_shared POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:lzw12_shared>
            -DSYMBOLS=${CMAKE_CURRENT_SOURCE_DIR}/packaging/${lzw12_runtime_package}.symbols
            -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/debian/symbols
            -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/symbols.cmake)
  list(APPEND lzw12_control_files ${CMAKE_CURRENT_BINARY_DIR}/debian/symbols)
endif()

# Empty, so that each package's own description gives its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_CONTACT "lzw12 developers <maintainers@users.noreply.c-seed-39e23d7b.example>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL command runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME lzw12)
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMMAND_DESCRIPTION
  "compress or expand files with fixed 12-bit LZW codes\nThe lzw12 command compresses one file into a stream of 12-bit LZW codes,\nor decompresses such a stream back into exactly the bytes it came from.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${lzw12_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/without_ldconfig_scripts.cmake)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${lzw12_control_files})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "library for the fixed 12-bit LZW compressed format\nliblzw12 compresses and decompresses the 12-bit LZW format in memory, in\nchunks of any size, from C++ and C.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblzw12-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${lzw12_runtime_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "development files of liblzw12, for 12-bit LZW compression\nThe C and C++ headers, the static library, and the CMake and pkg-config\nfiles of liblzw12.")
if(LZW12_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-lzw12)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next_minor})")
  # lzw12.dask and the fsspec compression use them where they are installed.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-fsspec, python3-dask, python3-distributed")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python module for the fixed 12-bit LZW compressed format\nlzw12 compresses and decompresses the 12-bit LZW format from Python, in one\ncall, piece by piece, or through a file object, as zlib, bz2 and lzma do;\nfsspec reads .lzw files, and Dask reads one large stream on many workers.")
endif()
include(CPack)
