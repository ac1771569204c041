# The windows' pictures and the PDF viewer of the user guide window.
find_package(Qt6 REQUIRED COMPONENTS PdfWidgets)
target_link_libraries(modemdiag_qt PUBLIC Qt6::PdfWidgets)
qt_add_resources(modemdiag_qt modemdiag_icons
    PREFIX "/icons"
    BASE ${CMAKE_CURRENT_LIST_DIR}/icons
    FILES
        ${CMAKE_CURRENT_LIST_DIR}/icons/modem.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/refresh.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/signal.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/logo.svg)
