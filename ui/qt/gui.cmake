# The windows' pictures: drawn as SVG, read through Qt's SVG image plugin (libqt6svg6).
qt_add_resources(modemdiag_qt modemdiag_icons
    PREFIX "/icons"
    BASE ${CMAKE_CURRENT_LIST_DIR}/icons
    FILES
        ${CMAKE_CURRENT_LIST_DIR}/icons/modem.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/refresh.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/signal.svg
        ${CMAKE_CURRENT_LIST_DIR}/icons/logo.svg)
