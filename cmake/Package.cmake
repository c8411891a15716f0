# Installation and the Debian package (scripts/package; cpack -G DEB in the
# build folder gives rombexzoz_VERSION_amd64.deb).
include(GNUInstallDirs)
# Packaging takes what the build made (scripts/package builds first): the
# package test must not start a build of everything in the middle of a run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ROMBEX_PROGRAMS)
foreach(program rombexzoz rombexzoz-cli rombexzoz-sim)
  if(TARGET ${program})
    list(APPEND ROMBEX_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${ROMBEX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(ROMBEX_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${ROMBEX_PACKAGING}/rombexzoz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ROMBEX_PACKAGING}/rombexzoz.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${ROMBEX_PACKAGING}/rombexzoz-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rombexzoz-cli)

# Man pages from each program's --help.
set(summary_rombexzoz "the Rombex200ZOZ Programmer Wizard, four-channel HC32 Flash gang programmer")
set(summary_rombexzoz-cli "the Rombex200ZOZ programmer from the command line")
set(summary_rombexzoz-sim "simulated Rombex200ZOZ programmer units on pseudo-terminals")
set(man_pages)
foreach(program ${ROMBEX_PROGRAMS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            "-DSUMMARY=${summary_${program}}" -DVERSION=${PROJECT_VERSION} -DOUT=${page}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rombexzoz)
set(CPACK_PACKAGE_VENDOR "Rombex")
set(CPACK_PACKAGE_CONTACT "Rombex production tools <tools@rombex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rombex200ZOZ Programmer Wizard: four-channel HC32 Flash gang programmer")
set(CPACK_PACKAGE_DESCRIPTION
    "Front-end for four programmer units on USB serial ports: the window (rombexzoz), the command line (rombexzoz-cli) and a unit simulator (rombexzoz-sim). Keeps per-chip records and production statistics.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY rombexzoz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# Libraries found by dpkg-shlibdeps, and what it cannot see: Qt's platform
# plugins, loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, bash-completion")
include(CPack)
