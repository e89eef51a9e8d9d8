# What `cmake --install` puts in place for developers (the library, its
# headers, the DLL with its C header, .def and import libraries, its CMake
# package and pkg-config file, a README, the C++ and DLL pages and the licence),
# and the two release ZIPs: the developer ZIP, which holds just that, and the
# program ZIP, which holds the demo for the people who run it.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package ZorvikOSInfo)
set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package})
set(generated ${PROJECT_BINARY_DIR}/generated)

install(TARGETS zorvik_osinfo EXPORT ${package}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(TARGET zorvik_osinfo_dll)
  # The DLL in bin/, as CMake installs DLLs; its MinGW import library in lib/,
  # beside the one for Microsoft's linker and the .def both are made from.
  install(TARGETS zorvik_osinfo_dll EXPORT ${package}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES ${ZORVIK_DLL_LIB} ${ZORVIK_DLL_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT development)
endif()
install(DIRECTORY include/zorvik DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# The exported target alone is the whole package: it needs no other package.
install(EXPORT ${package} NAMESPACE Zorvik:: FILE ${package}Config.cmake
  DESTINATION ${cmake_dir} COMPONENT development)
# The architecture must match too: an i686 library is no use to an x86_64 program.
write_basic_package_version_file(${generated}/${package}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${generated}/${package}ConfigVersion.cmake DESTINATION ${cmake_dir}
  COMPONENT development)
# Relocatable: every path is found from the file's own place.
configure_file(cmake/zorvik-osinfo.pc.in ${generated}/zorvik-osinfo.pc @ONLY)
install(FILES ${generated}/zorvik-osinfo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# The developer ZIP's README points at the two pages a programmer needs, which it carries
# beside it.
file(WRITE ${generated}/README-library.md.in
  "# ZorvikOSInfo @PROJECT_VERSION@\n\n"
  "The OS information of Zorvik Demo for 32-bit and 64-bit Windows programs: which Windows "
  "family, product, product type, edition and service pack the program runs on, whether the "
  "machine is a server, a Tablet PC or a Media Center PC, whether the process runs under WOW64, "
  "every Windows from 95 to 11 and Server 2025 by the names people use, and until when it gets "
  "security updates. Licence: LICENSE, beside this file.\n\n"
  "- cpp-library.md: the static library for C++ programs (include/, lib/libzorvik-osinfo.a, "
  "the CMake package and the pkg-config file).\n"
  "- dll.md: zorvik-osinfo.dll (bin/) and its C interface (include/zorvik/osinfo.h), for every "
  "language, with whole programs in C, Go and Rust.\n")
configure_file(${generated}/README-library.md.in ${generated}/README.md @ONLY)
# The two pages as the ZIP holds them: a link to a page that it does not hold names that page
# of the source instead.
foreach(page cpp-library.md dll.md)
  file(READ docs/${page} text)
  string(REPLACE "[Back to the README](../README.md)" "" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\(((osinfo|fleets|building|node|proof|secure-boot)\\.md)(#[^)]*)?\\)"
         "\\1 (docs/\\2 in the project's source)" text "${text}")
  file(WRITE ${generated}/${page} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page})
endforeach()
install(FILES ${generated}/README.md LICENSE ${generated}/cpp-library.md ${generated}/dll.md
  DESTINATION ${doc_dir} COMPONENT development)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL development)
set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME
    ${package}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-dev)

if(TARGET ZorvikDemo)
  # Only in the program ZIP: installing the library does not install the demo.
  # Which Windows the ZIP's programs run on, for its README.txt.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    string(CONCAT ZORVIK_README_RUNS_ON
      "Windows 95 through Windows 11, 32-bit and 64-bit, on an Intel 486 or any\n"
      "later processor: Pentium, Pentium MMX, AMD K5 and K6 (K6-2, K6-III),\n"
      "Cyrix 6x86, and everything since. Windows 95 needs msvcrt.dll, which it\n"
      "gets with Internet Explorer 4 or later; Windows 98 and later have it.")
  else()
    string(CONCAT ZORVIK_README_RUNS_ON
      "These are the 64-bit programs, for 64-bit Windows on an x64 processor.\n"
      "For every Windows from 95 on, 32-bit and 64-bit, take the 32-bit ZIP,\n"
      "ZorvikDemo-${PROJECT_VERSION}-win32.zip, whose programs name the machine\n"
      "as these do.")
  endif()
  configure_file(demo/app/README.txt ${generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS ZorvikDemo osinfo RUNTIME DESTINATION . COMPONENT program EXCLUDE_FROM_ALL)
  # And a fleet's Prometheus and Alertmanager, as the rules' folder: the rules, the lifecycle
  # and updates tables that the server keeps, its Secure Boot certificates' rules, the two
  # configurations and the targets they name; the Grafana dashboard and the console pages.
  install(FILES ${generated}/README.txt LICENSE prometheus/zorvik_osinfo.rules.yml
    prometheus/zorvik_lifecycle.rules.yml prometheus/zorvik_updates.rules.yml
    prometheus/zorvik_secure_boot.rules.yml prometheus/zorvik_osinfo.global.rules.yml
    prometheus/prometheus.yml prometheus/prometheus.shard.yml prometheus/prometheus.global.yml
    prometheus/alertmanager.yml prometheus/zorvik_fleet.dashboard.json
    DESTINATION . COMPONENT program EXCLUDE_FROM_ALL)
  install(DIRECTORY prometheus/targets prometheus/consoles DESTINATION . COMPONENT program
    EXCLUDE_FROM_ALL)
  list(APPEND CPACK_COMPONENTS_ALL program)
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME ZorvikDemo-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
endif()
set(CPACK_PACKAGE_NAME ZorvikDemo)
include(CPack)
if(TARGET osinfo)
  include(cmake/Msi.cmake)
endif()
