# `cmake --install` and `cpack -G DEB`: qxdtool in bin, the DOS programs
# where qxdtool looks for them beside itself, the docs and a man page made
# from qxdtool's own help, so the page never drifts from the options.
include(GNUInstallDirs)

install(TARGETS qxdtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DOS_OUTPUT_DIR}/VELLIMAR.EXE ${DOS_OUTPUT_DIR}/QXDEDIT.EXE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vellimar)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})

# help2man reads `qxdtool --help`; the help of run and record, which hold
# most of the options, goes in as sections of their own.
find_program(HELP2MAN help2man REQUIRED)
set(qxdtool_man ${CMAKE_BINARY_DIR}/man/qxdtool.1)
add_custom_command(OUTPUT ${qxdtool_man}
    COMMAND ${CMAKE_COMMAND} -DQXDTOOL=$<TARGET_FILE:qxdtool> -DHELP2MAN=${HELP2MAN} -DVERSION=${PROJECT_VERSION}
        -DOUTPUT=${qxdtool_man} -P ${PROJECT_SOURCE_DIR}/cmake/qxdtool_man.cmake
    DEPENDS qxdtool ${PROJECT_SOURCE_DIR}/cmake/qxdtool_man.cmake
    COMMENT "Man page from qxdtool --help")
add_custom_target(qxdtool_man_page ALL DEPENDS ${qxdtool_man})
install(FILES ${qxdtool_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME vellimar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "regression tests for text-mode DOS programs, played in DOSBox")
set(CPACK_PACKAGE_CONTACT "Vellimar developers <vellimar@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# DOSBox plays every run, on libfaketime's clock.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dosbox, libfaketime")
include(CPack)
