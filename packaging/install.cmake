# What `cmake --install` lays out: the programs in bin/, the window module in its own folder,
# everything the program reads under share/modemdiag, the user guide and the examples under
# share/doc/modemdiag, the menu entry, its icon, the AppStream record, the manual
# pages and the shell completions.
# The programs find the system's libraries and the window module by its path: no RUNPATH (Qt's
# project setup gives them $ORIGIN, which would make /usr/bin a library folder).
set_target_properties(modemdiag modemsim modemdiag_window PROPERTIES INSTALL_RPATH "")
install(TARGETS modemdiag modemsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS modemdiag_window LIBRARY DESTINATION ${MODEMDIAG_WINDOW_INSTALL_DIR})

set(modemdiag_share ${CMAKE_INSTALL_DATADIR}/modemdiag)
set(modemdiag_doc ${CMAKE_INSTALL_DATADIR}/doc/modemdiag)
# The default command files seed a new per-user home.
install(FILES ${PROJECT_SOURCE_DIR}/data/LogSet/Set0.txt ${PROJECT_SOURCE_DIR}/data/UDSet/UDSet.txt
        DESTINATION ${modemdiag_share})
# Help > User Guide opens it here (see ShippedFilesOf).
install(FILES "${PROJECT_BINARY_DIR}/User Guide.pdf" DESTINATION ${modemdiag_doc})
# Everything else data/ holds (the demo's stand-ins, the dial-up entry files), as it is laid
# out there; scripts stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${modemdiag_share}
        USE_SOURCE_PERMISSIONS
        PATTERN "LogSet" EXCLUDE
        PATTERN "UDSet" EXCLUDE
        PATTERN "udev" EXCLUDE)
# The ModemManager rule is an example the administrator copies to /etc/udev/rules.d and fills in.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/udev/ DESTINATION ${modemdiag_doc}/examples)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/modemdiag.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/com.zolv.modemdiag.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/ui/qt/icons/modem.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME modemdiag.svg)

# The manual pages' one source is docs/man; the build gives them the project's version. They
# and the changelog are installed compressed, as Debian keeps them; -n leaves out the time, so
# that a rebuild gives the same bytes.
find_program(MODEMDIAG_GZIP gzip REQUIRED)
set(modemdiag_compressed)
foreach(page modemdiag.1 modemsim.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    list(APPEND modemdiag_compressed ${PROJECT_BINARY_DIR}/man/${page})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc/changelog
               COPYONLY)
list(APPEND modemdiag_compressed ${PROJECT_BINARY_DIR}/doc/changelog)
set(modemdiag_gz)
foreach(file ${modemdiag_compressed})
    add_custom_command(OUTPUT ${file}.gz
                       COMMAND ${MODEMDIAG_GZIP} -9 -n -k -f ${file}
                       DEPENDS ${file} VERBATIM)
    list(APPEND modemdiag_gz ${file}.gz)
endforeach()
add_custom_target(modemdiag_compressed_docs ALL DEPENDS ${modemdiag_gz})
install(FILES ${PROJECT_BINARY_DIR}/man/modemdiag.1.gz ${PROJECT_BINARY_DIR}/man/modemsim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${modemdiag_doc}
        RENAME changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${modemdiag_doc})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME modemdiag)
# Where bash-completion and zsh look for a command's completion: one file serves both programs.
foreach(program modemdiag modemsim)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/completions/modemdiag.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completions/_modemdiag
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
