# What the installed and packaged build needs before its targets are made.

# Debian's hardening flags (dpkg-buildflags with hardening=+all) for the optimised builds that
# are packaged: checked buffer functions, stack protection, read-only relocations bound at start
# (bindnow). The fortified functions need the optimiser, so the debug builds go without.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                        -Werror=format-security)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# The window module is the program's own, no library for others: it goes in a folder of the
# program's under the multiarch library folder, where no one runs ldconfig for it (CPack adds
# ldconfig calls to the package for anything right under lib/).
set(MODEMDIAG_WINDOW_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
    set(MODEMDIAG_WINDOW_INSTALL_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(MODEMDIAG_WINDOW_INSTALL_DIR ${MODEMDIAG_WINDOW_INSTALL_DIR}/modemdiag)
