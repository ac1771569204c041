# Debian's hardening flags (dpkg-buildflags with hardening=+all) for the optimised builds that
# are packaged: checked buffer functions, stack protection, read-only relocations bound at start
# (bindnow). The fortified functions need the optimiser, so the debug builds go without.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                        -Werror=format-security)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
