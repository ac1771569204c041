# What `cmake --install` lays out: the programs in bin/, the window module in LIBDIR/modemdiag,
# everything the program reads under share/modemdiag, the menu entry, its icon, the manual
# pages, the shell completions and the package's copyright.
install(TARGETS modemdiag modemsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS modemdiag_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/modemdiag)

set(modemdiag_share ${CMAKE_INSTALL_DATADIR}/modemdiag)
# The default command files seed a new per-user home.
install(FILES ${PROJECT_SOURCE_DIR}/data/LogSet/Set0.txt ${PROJECT_SOURCE_DIR}/data/UDSet/UDSet.txt
        DESTINATION ${modemdiag_share})
install(FILES "${PROJECT_BINARY_DIR}/User Guide.pdf" DESTINATION ${modemdiag_share})
# Everything else data/ holds (the demo's stand-ins, the dial-up entry files), as it is laid
# out there; scripts stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${modemdiag_share}
        USE_SOURCE_PERMISSIONS
        PATTERN "LogSet" EXCLUDE
        PATTERN "UDSet" EXCLUDE
        PATTERN "udev" EXCLUDE)
# The ModemManager rule is named so that it does nothing until the administrator enables it.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/udev)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/udev/ DESTINATION lib/udev/rules.d)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/modemdiag.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/qt/icons/modem.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME modemdiag.svg)
# The manual pages' one source is docs/man; the build gives them the project's version.
foreach(page modemdiag.1 modemsim.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# Where bash-completion and zsh look for a command's completion: one file serves both programs.
foreach(program modemdiag modemsim)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/completions/modemdiag.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completions/_modemdiag
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/modemdiag)
