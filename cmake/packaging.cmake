# Installing and packaging. The lister finds the library beside itself or in
# lib/ beside its bin/ folder, so an installed tree works from wherever it
# is put.
#
# Linux: the programs, the library, a manual page and a bash completion for
# each program (made from its option table by quenrix-docgen), the systemd
# service and timer of the nightly import (installed, never enabled), and
# the docs a user of the package reads, as HTML pages whose every link
# points at an installed page. CPack makes the Debian package from it.
#
# Windows: everything in one folder, and CPack zips it for a sysop: the DLL,
# the two programs, the licence, and the lister's manual as one HTML page
# with the sample report's picture it shows. The README, a page for those
# who build the tree, stays out of the zip.

# The Markdown pages as HTML, by lowdown (Debian's lowdown), with links to
# pages that are not installed turned into their text.
find_program(KYV_LOWDOWN lowdown)
if(NOT KYV_LOWDOWN)
  message(STATUS "lowdown not found: the docs are installed without the "
                 "manual's HTML pages")
endif()

# kyv_install_docs(DESTINATION PAGES PAGE... FILES SOURCE=NAME...): renders each
# Markdown PAGE (a path in the tree) as its STEM.html and installs it with the
# FILES it links to, under their installed NAMEs.
function(kyv_install_docs destination)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PAGES;FILES")
  set(map "")
  foreach(page IN LISTS arg_PAGES)
    cmake_path(GET page STEM stem)
    list(APPEND map "${page}=${stem}.html")
  endforeach()
  list(APPEND map ${arg_FILES})
  foreach(pair IN LISTS arg_FILES)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 source)
    list(GET parts 1 name)
    install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${destination}
            RENAME ${name})
  endforeach()
  if(NOT KYV_LOWDOWN)
    return()
  endif()
  set(pages "")
  foreach(page IN LISTS arg_PAGES)
    cmake_path(GET page STEM stem)
    set(out ${CMAKE_BINARY_DIR}/doc/${stem}.html)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DDOC=${page} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}
              -DOUT=${out} "-DINSTALLED=${map}" -DLOWDOWN=${KYV_LOWDOWN}
              -P ${PROJECT_SOURCE_DIR}/cmake/render-doc.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${page}
              ${PROJECT_SOURCE_DIR}/cmake/render-doc.cmake
              ${PROJECT_SOURCE_DIR}/cmake/doc-page.css
      VERBATIM)
    list(APPEND pages ${out})
  endforeach()
  add_custom_target(kyv_doc_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${destination})
endfunction()

if(WIN32)
  install(FILES $<TARGET_FILE:Kyv_Quenrix> DESTINATION .)
  install(PROGRAMS $<TARGET_FILE:quenrix-sessions>
                   $<TARGET_FILE:quenrix-genlog> DESTINATION .)
  kyv_install_docs(. PAGES docs/lister.md
                   FILES LICENSE=LICENSE.txt docs/html-report.png=html-report.png)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  install(PROGRAMS $<TARGET_FILE:quenrix-sessions>
                   $<TARGET_FILE:quenrix-genlog> DESTINATION bin)
  install(FILES $<TARGET_FILE:Kyv_Quenrix> DESTINATION lib)
  # Debian keeps a package's docs in share/doc/PACKAGE, the licence as
  # "copyright" among them.
  set(KYV_DOC_DIR share/doc/kyv-quenrix)
  kyv_install_docs(${KYV_DOC_DIR}
    PAGES README.md docs/lister.md docs/linux-stand-ins.md
          docs/host-integration.md
    FILES LICENSE=copyright docs/html-report.png=html-report.png)

  # The manual pages and completions, from the option tables.
  find_program(KYV_GZIP gzip REQUIRED)
  set(kyv_command_docs "")
  foreach(program quenrix-sessions quenrix-genlog)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    set(completion ${CMAKE_BINARY_DIR}/completions/${program})
    foreach(kind man completion)
      if(kind STREQUAL man)
        set(out ${page})
        set(gzip -DGZIP=${KYV_GZIP})
      else()
        set(out ${completion})
        set(gzip "")
      endif()
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DDOCGEN=$<TARGET_FILE:quenrix-docgen>
                -DKIND=${kind} -DPROGRAM=${program} -DOUT=${out} ${gzip}
                -P ${PROJECT_SOURCE_DIR}/cmake/command-doc.cmake
        DEPENDS quenrix-docgen ${PROJECT_SOURCE_DIR}/cmake/command-doc.cmake
        VERBATIM)
    endforeach()
    list(APPEND kyv_command_docs ${page} ${completion})
    install(FILES ${page} DESTINATION share/man/man1)
    install(FILES ${completion} DESTINATION share/bash-completion/completions)
  endforeach()
  add_custom_target(kyv_command_docs ALL DEPENDS ${kyv_command_docs})

  # The nightly import, off until a sysop enables its timer. The service
  # names the lister where this install puts it, so it is made at install
  # time, when the prefix is known (/usr for the Debian package).
  set(kyv_units ${CMAKE_BINARY_DIR}/systemd)
  install(CODE "
    set(KYV_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
    configure_file(
      \"${PROJECT_SOURCE_DIR}/packaging/quenrix-sessions-import.service.in\"
      \"${kyv_units}/quenrix-sessions-import.service\" @ONLY)")
  install(FILES ${kyv_units}/quenrix-sessions-import.service
                ${PROJECT_SOURCE_DIR}/packaging/quenrix-sessions-import.timer
          DESTINATION lib/systemd/system)

  # The Debian package: the install above under /usr, installed with DESTDIR
  # so that the service names /usr/bin. Nothing is enabled or started by it.
  set(CPACK_GENERATOR DEB)
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME kyv-quenrix)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kyv_Quenrix authors")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary (CPACK_PACKAGE_DESCRIPTION_SUMMARY) and, below it, this.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "The plug-in (Kyv_Quenrix.so) collects sessions from the log of the
dial-up mail program Quenrix; quenrix-sessions lists, adds up and keeps
them in an SQLite history, and quenrix-genlog writes synthetic logs. A
systemd timer, quenrix-sessions-import.timer, imports the log each night
once it is enabled.")
endif()
set(CPACK_PACKAGE_NAME Kyv_Quenrix)
set(CPACK_PACKAGE_VENDOR Kyv)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Quenrix plug-in and its session lister")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
